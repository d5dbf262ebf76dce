/*
 * Implements the commands that work on the package as a whole: finding the package library,
 * loading it through a designer PackageHost to list palette pages with each class's published
 * properties, listing the framework's resources and optionally exporting their bitmaps, and
 * starting the designer. Each listing writes either plain text or one JSON object per line, and
 * returns an exit status: 0 when something was listed, 1 when nothing was, 2 on failure.
 */
#include "tools/rxc/PackageOperations.h"

#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <system_error>

#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/internal/Resources.h>
#include "tools/rxc/Json.h"
#include "tools/rxc/designer/Designer.h"
#include "tools/rxc/designer/PackageHost.h"

namespace rxc {
namespace {

namespace fs = std::filesystem;

// Gives the word shown for a resource type; a value outside the listed cases prints as "unknown".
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
  return "unknown";
}

// Used only by the text listing: an empty declared default shows as '' for AnsiString and nil
// otherwise, while JSON carries declaredDefault as it stands.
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
      // The list holds more than "[" only after its first element, so commas fall between elements
      // alone.
      if (list.size() > 1) list += ",";
      list += JsonObject()
                  .Add("name", p.name)
                  .Add("type", p.type)
                  .Add("default", p.declaredDefault)
                  .Text();
    }
    // The properties array is already JSON text, so Raw inserts it as built.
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
    // setw applies to the next field only and must be repeated, while std::left stays set on the
    // stream.
    out << "    " << std::left << std::setw(20) << p.name << ' ' << std::setw(20) << p.type
        << " default " << ShownDefault(p) << '\n';
  }
}

}  // namespace

std::string PackageLibraryPath() {
  std::error_code ec;
  // The running binary is found through /proc/self/exe; if that link cannot be read, the build
  // tree's library is used.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed =
        self.parent_path() / REGEXCOMPONENT_LIBDIR_FROM_BINDIR / REGEXCOMPONENT_LIBRARY_NAME;
    // With an error code, exists reports false on failure, which also falls back to the build
    // tree.
    if (fs::exists(installed, ec)) return installed.lexically_normal().string();
  }
  return REGEXCOMPONENT_BUILD_LIBRARY;
}

int ListPalette(bool json, std::ostream& out, std::ostream& err) {
  const std::string path = PackageLibraryPath();
  std::unique_ptr<designer::PackageHost> package;
  try {
    package = std::make_unique<designer::PackageHost>(path);
  } catch (const designer::PackageError& e) {
    err << "rxc: " << e.what() << '\n';
    // A package that cannot be loaded writes nothing to out.
    return 2;
  }
  if (!json) out << "package " << path << '\n';
  int classes = 0;
  for (const auto& [page, entries] : package->Palette()) {
    if (!json) out << "page " << page << '\n';
    for (Framework::TComponentClass cls : entries) {
      PrintClass(page, *cls, json, out);
      ++classes;
    }
  }
  out << std::flush;
  // A package whose pages hold no classes gives 1.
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
    // A directory that cannot be made is not reported here; it shows up when the first bitmap
    // fails to export.
    fs::create_directories(*line.exportDir, ec);
    for (const Framework::ResourceEntry& r : resources) {
      // Only bitmaps are exported; other types are listed only.
      if (r.type != Framework::ResourceType::Bitmap) continue;
      const fs::path file = fs::path(*line.exportDir) / (r.name + ".bmp");
      if (!Framework::ExportBitmap(r.name, file)) {
        err << "rxc: cannot write " << file.string() << '\n';
        // The export stops at the first failure, and files already written stay.
        return 2;
      }
      if (!line.json) out << "wrote " << file.string() << '\n';
    }
  }
  out << std::flush;
  // An empty resource list gives 1 whether or not an export was asked for.
  return resources.empty() ? 1 : 0;
}

int RunDesigner(const CommandLine& line, std::ostream& out, std::ostream& err) {
  designer::DesignerOptions options;
  options.port = line.port;
  options.form = line.form;
  // The designer loads the same library the palette listing would.
  options.packagePath = PackageLibraryPath();
  return designer::RunDesigner(options, out, err);
}

}  // namespace rxc
