#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The framework's resource loader: the resources of the loaded package, found
// by type and name. The package builds its table (with the encoders of
// ResourceEncoding.h) and hands it over when it is loaded; the loader knows
// nothing of what the table holds.

namespace Framework {

// Resource types, numbered as the framework's resource loader numbers them.
enum class ResourceType : std::uint16_t {
  Bitmap = 2,      // device-independent bitmap without its file header
  Icon = 3,        // one icon image, referenced from an icon group by number
  RawData = 10,    // bytes the package reads itself
  IconGroup = 14,  // icon directory naming the icon images by number
  Version = 16,    // version information block
};

// Language tags of the resources.
inline constexpr std::uint16_t kLanguageNeutral = 0x0000;
inline constexpr std::uint16_t kLanguageUsEnglish = 0x0409;

// One resource as a package carries it.
struct Resource {
  ResourceType type;
  std::string name;  // upper case; numbered resources use their decimal number
  std::uint16_t language;
  std::vector<std::uint8_t> bytes;
};
using ResourceTable = std::vector<Resource>;

// Read-only bytes of one resource. The bytes belong to the package and stay
// valid while it is loaded; an empty view means "not found".
struct ResourceView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool empty() const { return size == 0; }
  explicit operator bool() const { return !empty(); }
};

// One row of the package's resource directory.
struct ResourceEntry {
  ResourceType type;
  std::string name;
  std::uint16_t language;
  std::size_t size;
};

// Hands the package's resources to the loader: `table` returns them (it may
// build them on its first call) and stays callable until
// UnregisterResources. The package's load hook calls this.
void RegisterResources(const ResourceTable& (*table)());
// Takes the table back; lookups find nothing until the next registration.
// The package's unload hook calls this.
void UnregisterResources();

// Returns the bytes of the resource of `type` named `name`, or an empty view
// (also when no package has handed over its resources). Names compare
// case-insensitively, as the framework's loader compares them.
ResourceView FindResource(ResourceType type, std::string_view name);

// Returns every resource the package carries, in the package's order.
std::vector<ResourceEntry> ListResources();

// Returns `dib` (a Bitmap resource) prefixed with the 14-byte file header
// that makes it a .bmp file, or an empty vector when `dib` does not start
// with a 40-byte bitmap header of at most 8 bits per pixel whose colour table
// and pixels fit in it.
std::vector<std::uint8_t> BitmapFileFromResource(ResourceView dib);

// Writes the palette image named `name` to `file` as a .bmp file. Returns
// false when there is no such bitmap or the file cannot be written.
bool ExportBitmap(std::string_view name, const std::filesystem::path& file);

}  // namespace Framework
