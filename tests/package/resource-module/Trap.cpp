// Stands in for a language resource module that someone placed beside the
// package: a shared object whose code, if it ever runs, appends a line to the
// file that REGEXCOMPONENT_TRAP_TRACE names.

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveTrace() {
  const char* trace = std::getenv("REGEXCOMPONENT_TRAP_TRACE");
  if (trace == nullptr) return;
  if (std::FILE* file = std::fopen(trace, "a")) {
    std::fputs("the module beside the package ran\n", file);
    std::fclose(file);
  }
}

}  // namespace
