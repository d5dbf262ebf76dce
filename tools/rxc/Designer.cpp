/*
 * Loads the component package as a shared library and lists what a designer host would see, or
 * lists the framework's resources. ListPalette opens the library, runs its Initialize and each
 * function named in kRegisterFunctions, then calls the package's palette registry. It finds that
 * registry under the symbol name that this tool's own linked copy of Framework::RegisteredPalette
 * carries. It prints each class of each page as text or as one JSON object, and Finalize runs on
 * every return once Initialize has run. ListResources prints the framework's resource table and
 * can write its bitmaps to a directory. Both return 2 on failure, 1 when nothing was listed and 0
 * otherwise.
 */
#include "tools/rxc/Designer.h"

#include <dlfcn.h>

#include <filesystem>
#include <iomanip>
#include <ostream>
#include <system_error>

#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/internal/Resources.h>
#include "tools/rxc/Json.h"

namespace rxc {
namespace {

namespace fs = std::filesystem;

// The package's exports that a designer host looks up by name.
constexpr const char* kRegisterFunctions[] = {
    "_ZN17Regularexpression8RegisterEv",           // Regularexpression::Register()
    "_ZN26Regularexpressioninterface8RegisterEv",  // Regularexpressioninterface::Register()
};

// Returns the exported name of the framework's palette registry, as the
// compiler mangled it (the name carries an ABI tag that depends on the
// standard library build).
std::string PaletteFunctionName() {
  // dladdr looks up the symbol that holds the address of this binary's own RegisteredPalette. It
  // returns an empty name when the address has no symbol, and ListPalette then looks up that empty
  // name.
  Dl_info info{};
  auto* function = &Framework::RegisteredPalette;
  if (dladdr(reinterpret_cast<void*>(function), &info) == 0 || info.dli_sname == nullptr) return {};
  return info.dli_sname;
}

// Closes a library handle on every way out.
struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// dlsym's result is cast to the requested function type; it is null when the library exports no
// such name.
template <typename Function>
Function* Lookup(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

// Runs the package's Finalize when the listing is done, as a designer does
// before it unloads a package.
class LoadedPackage {
 public:
  explicit LoadedPackage(void (*finalize)()) : finalize_(finalize) {}
  // The destructor always calls the stored Finalize, so a LoadedPackage is only built after
  // Initialize has run.
  ~LoadedPackage() { finalize_(); }
  LoadedPackage(const LoadedPackage&) = delete;
  LoadedPackage& operator=(const LoadedPackage&) = delete;

 private:
  void (*finalize_)();
};

const char* TypeName(Framework::ResourceType type) {
  switch (type) {
    case Framework::ResourceType::Bitmap:
      return "bitmap";
    case Framework::ResourceType::Icon:
      return "icon";
    case Framework::ResourceType::RawData:
      return "rcdata";
    case Framework::ResourceType::IconGroup:
      return "icon group";
    case Framework::ResourceType::Version:
      return "version";
  }
  // This is reached only for a value outside the five named types.
  return "unknown";
}

// Only the text listing uses this. JSON reports declaredDefault as it is, even when empty, while
// text shows '' for an AnsiString and nil for any other type.
std::string ShownDefault(const Framework::PropertyInfo& p) {
  if (!p.declaredDefault.empty()) return p.declaredDefault;
  return p.type == "AnsiString" ? "''" : "nil";
}

void PrintClass(const std::string& page, const Framework::TMetaClass& cls, bool json,
                std::ostream& out) {
  const std::vector<Framework::PropertyInfo>& properties = cls.publishedProperties();
  if (json) {
    std::string list = "[";
    for (const Framework::PropertyInfo& p : properties) {
      // A size above 1 means an element already follows the opening bracket, so a comma goes
      // first.
      if (list.size() > 1) list += ",";
      list += JsonObject()
                  .Add("name", p.name)
                  .Add("type", p.type)
                  .Add("default", p.declaredDefault)
                  .Text();
    }
    out << JsonObject()
               .Add("page", page)
               .Add("class", cls.className)
               .Add("unit", cls.unitName)
               .Raw("properties", list + "]")
               .Text()
        << '\n';
    return;
  }
  out << "  " << cls.className << " (unit " << cls.unitName << ")\n";
  for (const Framework::PropertyInfo& p : properties) {
    out << "    " << std::left << std::setw(20) << p.name << ' ' << std::setw(20) << p.type
        << " default " << ShownDefault(p) << '\n';
  }
}

}  // namespace

std::string PackageLibraryPath() {
  std::error_code ec;
  // The error_code overloads keep a missing /proc link or a missing file from throwing; either
  // case falls back to the build-tree library path.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed =
        self.parent_path() / REGEXCOMPONENT_LIBDIR_FROM_BINDIR / REGEXCOMPONENT_LIBRARY_NAME;
    if (fs::exists(installed, ec)) return installed.lexically_normal().string();
  }
  return REGEXCOMPONENT_BUILD_LIBRARY;
}

int ListPalette(bool json, std::ostream& out, std::ostream& err) {
  const std::string path = PackageLibraryPath();
  // RTLD_NOW resolves every symbol while loading, so an unresolved one fails here rather than
  // during the listing. A null handle is never passed to LibraryCloser.
  const Library library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library) {
    err << "rxc: cannot load the package: " << dlerror() << '\n';
    return 2;
  }
  auto* initialize = Lookup<void()>(library.get(), "Initialize");
  auto* finalize = Lookup<void()>(library.get(), "Finalize");
  if (initialize == nullptr || finalize == nullptr) {
    err << "rxc: " << path << " is not a package: it lacks Initialize or Finalize\n";
    return 2;
  }
  initialize();
  // loaded is declared after library, so it is destroyed first: Finalize runs before dlclose
  // unloads its code, on each return from here on.
  const LoadedPackage loaded(finalize);
  // Every register function must be present; the first missing one ends the listing with status 2,
  // after Finalize.
  for (const char* name : kRegisterFunctions) {
    auto* registerClasses = Lookup<void()>(library.get(), name);
    if (registerClasses == nullptr) {
      err << "rxc: the package " << path << " does not export " << name << '\n';
      return 2;
    }
    registerClasses();
  }
  auto* palette = Lookup<Framework::Palette()>(library.get(), PaletteFunctionName().c_str());
  if (palette == nullptr) {
    err << "rxc: the package " << path << " has no palette registry\n";
    return 2;
  }
  if (!json) out << "package " << path << '\n';
  int classes = 0;
  for (const auto& [page, entries] : palette()) {
    if (!json) out << "page " << page << '\n';
    for (Framework::TComponentClass cls : entries) {
      PrintClass(page, *cls, json, out);
      ++classes;
    }
  }
  out << std::flush;
  // A package whose palette holds no classes gives 1.
  return classes > 0 ? 0 : 1;
}

int ListResources(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<Framework::ResourceEntry> resources = Framework::ListResources();
  for (const Framework::ResourceEntry& r : resources) {
    if (line.json) {
      out << JsonObject()
                 .Add("type", TypeName(r.type))
                 .Add("name", r.name)
                 .AddNumber("size", r.size)
                 .Text()
          << '\n';
    } else {
      out << std::left << std::setw(12) << TypeName(r.type) << ' ' << std::setw(28) << r.name
          << std::right << std::setw(6) << r.size << " bytes\n";
    }
  }
  if (line.exportDir) {
    std::error_code ec;
    // The error_code form keeps a failure here from throwing; such a failure is not reported by
    // this call.
    fs::create_directories(*line.exportDir, ec);
    for (const Framework::ResourceEntry& r : resources) {
      // Only bitmaps are written. A bitmap named B goes to exportDir/B.bmp.
      if (r.type != Framework::ResourceType::Bitmap) continue;
      const fs::path file = fs::path(*line.exportDir) / (r.name + ".bmp");
      if (!Framework::ExportBitmap(r.name, file)) {
        err << "rxc: cannot write " << file.string() << '\n';
        // The first failed write stops with status 2; files already written stay.
        return 2;
      }
      if (!line.json) out << "wrote " << file.string() << '\n';
    }
  }
  out << std::flush;
  // An empty resource table gives 1, whether or not an export directory was given.
  return resources.empty() ? 1 : 0;
}

}  // namespace rxc
