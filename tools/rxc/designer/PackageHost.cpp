#include "tools/rxc/designer/PackageHost.h"

#include <dlfcn.h>

namespace rxc::designer {
namespace {

// The package's exports that a designer host looks up by name.
constexpr const char* kRegisterFunctions[] = {
    "_ZN17Regularexpression8RegisterEv",           // Regularexpression::Register()
    "_ZN26Regularexpressioninterface8RegisterEv",  // Regularexpressioninterface::Register()
};

// Returns the exported name of the framework's palette registry, as the
// compiler mangled it (the name carries an ABI tag that depends on the
// standard library build).
std::string PaletteFunctionName() {
  Dl_info info{};
  auto* function = &Framework::RegisteredPalette;
  if (dladdr(reinterpret_cast<void*>(function), &info) == 0 || info.dli_sname == nullptr) return {};
  return info.dli_sname;
}

template <typename Function>
Function* Lookup(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

}  // namespace

void PackageHost::LibraryCloser::operator()(void* handle) const { dlclose(handle); }

PackageHost::PackageHost(const std::string& path)
    : path_(path), library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) throw PackageError(std::string("cannot load the package: ") + dlerror());
  auto* initialize = Lookup<void()>(library_.get(), "Initialize");
  auto* finalize = Lookup<void()>(library_.get(), "Finalize");
  if (initialize == nullptr || finalize == nullptr) {
    throw PackageError(path + " is not a package: it lacks Initialize or Finalize");
  }
  std::vector<void (*)()> registers;
  for (const char* name : kRegisterFunctions) {
    auto* registerClasses = Lookup<void()>(library_.get(), name);
    if (registerClasses == nullptr) {
      throw PackageError("the package " + path + " does not export " + name);
    }
    registers.push_back(registerClasses);
  }
  auto* palette = Lookup<Framework::Palette()>(library_.get(), PaletteFunctionName().c_str());
  if (palette == nullptr) throw PackageError("the package " + path + " has no palette registry");
  // Every export is there: only now load the package, so that a failure
  // above leaves nothing to finalise.
  initialize();
  finalize_ = finalize;
  for (void (*registerClasses)() : registers) registerClasses();
  palette_ = palette();
}

PackageHost::~PackageHost() {
  if (finalize_ != nullptr) finalize_();
}

}  // namespace rxc::designer
