#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// The formats of the framework's resources: what a package's resource table
// is made of. Each encoder takes the package's own data (names, pixels,
// version numbers and texts) and returns the bytes the framework's loader
// reads; all formats are little-endian.

namespace Framework {

using ResourceBytes = std::vector<std::uint8_t>;

// --- PACKAGEINFO: what the framework's package loader reads to learn which
// packages must be loaded first and which units a package brings.

// Bits of the PACKAGEINFO flag word.
namespace PackageFlags {
inline constexpr std::uint32_t kNeverBuild = 1u << 0;
inline constexpr std::uint32_t kDesignOnly = 1u << 1;
inline constexpr std::uint32_t kRunOnly = 1u << 2;
inline constexpr std::uint32_t kProducerCppBuilder = 2u << 26;
inline constexpr std::uint32_t kPackageModule = 1u << 30;
}  // namespace PackageFlags

// A unit's flags: a unit that the framework's own package exports but a
// package also links in. The loader skips it when the framework package
// already provides it.
inline constexpr std::uint8_t kWeakUnit = 0x04 | 0x08;

struct ContainedUnit {
  std::uint8_t flags;
  std::string_view name;
};

struct PackageInfo {
  std::uint32_t flags;
  std::vector<std::string_view> requiredPackages;
  std::vector<ContainedUnit> containedUnits;
};

// Returns the size of the PACKAGEINFO block for these required packages and
// contained units, padding included; usable in a static_assert.
template <typename Names, typename Units>
constexpr std::size_t PackageInfoSize(const Names& requiredPackages, const Units& containedUnits) {
  std::size_t size = 4 + 4;  // flags, required-package count
  for (std::string_view name : requiredPackages) size += 1 + name.size() + 1;
  size += 4;  // contained-unit count
  for (const ContainedUnit& unit : containedUnits) size += 1 + 1 + unit.name.size() + 1;
  return (size + 3) / 4 * 4;
}

// Returns the PACKAGEINFO block: flags, the required packages (each a hash
// byte 0 and its NUL-terminated name), the contained units (flags, hash byte
// 0, NUL-terminated name), zero bytes to a multiple of four.
ResourceBytes EncodePackageInfo(const PackageInfo& info);

// --- Plain data.

// Returns `text` (ASCII) as UTF-16 code units with a terminating NUL.
ResourceBytes EncodeUtf16Text(std::string_view text);
// Returns one 32-bit word.
ResourceBytes EncodeWord32(std::uint32_t value);

// --- Pictures. Pixels are indices into the framework's 16 standard colours
// (0 black, 7 silver, 15 white, ...), given top row first.

// Returns an uncompressed bottom-up bitmap of 8 bits per pixel without its
// file header: a 40-byte header, a 256-entry colour table (the standard
// colours, then black) and the pixels. `pixels` holds width * height indices.
ResourceBytes EncodeBitmap(int width, int height, const std::vector<std::uint8_t>& pixels);

// A square icon of 16 colours. Pixels are standard-colour indices, or
// kTransparent where the background shows through.
inline constexpr int kTransparent = -1;
// Returns the icon image: a header whose height counts both masks, a
// 16-entry colour table, 4-bit colour pixels and the 1-bit transparency mask,
// bottom-up. `pixels` holds side * side entries.
ResourceBytes EncodeIcon(int side, const std::vector<int>& pixels);
// Returns an icon group naming one 16-colour icon of `side` pixels, `imageSize`
// bytes, stored as the icon resource numbered `iconId`.
ResourceBytes EncodeIconGroup(int side, std::size_t imageSize, std::uint16_t iconId);

// --- Version information.

struct VersionNumber {
  std::uint32_t high;  // major << 16 | minor
  std::uint32_t low;   // release << 16 | build
};

struct VersionInfo {
  VersionNumber fileVersion;
  VersionNumber productVersion;
  std::uint32_t operatingSystem;  // e.g. 4: 32-bit Windows
  std::uint32_t fileType;         // e.g. 2: dynamic library
  std::uint16_t language;
  std::uint16_t codePage;
  // The string table, in order: key, text.
  std::vector<std::pair<std::string_view, std::string_view>> strings;
};

// Returns the version resource: the fixed information (no file flags, every
// flag bit valid), one string table for the language and code page, and their
// translation entry.
ResourceBytes EncodeVersionInfo(const VersionInfo& info);

}  // namespace Framework
