// Loads the shared object named by its argument the way an application loads
// the package (its load hook runs), then unloads it (its unload hook runs).
// Exits 0 when the object loaded, 1 with the loader's message when it did not.

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <shared object>\n", argv[0]);
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  dlclose(handle);
  return 0;
}
