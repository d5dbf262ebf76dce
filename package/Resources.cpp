#include <RegexComponent/internal/Resources.h>

#include <algorithm>
#include <array>
#include <fstream>

#include <boost/algorithm/string/predicate.hpp>

#include <RegexComponent/internal/Package.h>

namespace Framework {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian writers: every resource format here is little-endian.
void PutU8(Bytes& out, std::uint8_t value) { out.push_back(value); }
void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}
void PutCString(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}
// All texts of the package are ASCII, so each byte is one UTF-16 code unit.
void PutUtf16String(Bytes& out, std::string_view text) {
  for (char c : text) PutU16(out, static_cast<unsigned char>(c));
  PutU16(out, 0);
}
void PadToFour(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
void OverwriteU16(Bytes& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
std::uint32_t GetU32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// --- PACKAGEINFO: what the framework's package loader reads to learn which
// packages must be loaded first and which units this package brings.

constexpr std::uint32_t kNeverBuild = 1u << 0;
constexpr std::uint32_t kProducerCppBuilder = 2u << 26;
constexpr std::uint32_t kPackageModule = 1u << 30;
constexpr std::uint32_t kPackageFlags = kPackageModule | kProducerCppBuilder | kNeverBuild;
static_assert(kPackageFlags == 0x48000001);

// Units the framework package exports but this package also links in; the
// loader skips them when the framework package already provides them.
constexpr std::uint8_t kWeakUnit = 0x04 | 0x08;

struct ContainedUnit {
  std::uint8_t flags;
  std::string_view name;
};

constexpr std::array<std::string_view, 1> kRequiredPackages = {"VCL40"};
constexpr std::array<ContainedUnit, 7> kContainedUnits = {{
    {0, "Sysinit"},
    {kWeakUnit, "Windows"},
    {kWeakUnit, "Messages"},
    {0, Regularexpressioncomponents::kUnitName},
    {0, "Regularexpressioncustom"},
    {0, "Regularexpression"},
    {0, "Regularexpressioninterface"},
}};

constexpr std::size_t PackageInfoSize() {
  std::size_t size = 4 + 4;  // flags, required-package count
  for (std::string_view name : kRequiredPackages) size += 1 + name.size() + 1;
  size += 4;  // contained-unit count
  for (const ContainedUnit& unit : kContainedUnits) size += 1 + 1 + unit.name.size() + 1;
  return (size + 3) / 4 * 4;
}
// The loader of the framework version this package is built for expects the
// block padded to exactly this size.
static_assert(PackageInfoSize() == 156, "PACKAGEINFO must stay 156 bytes");

Bytes BuildPackageInfo() {
  Bytes out;
  PutU32(out, kPackageFlags);
  PutU32(out, kRequiredPackages.size());
  for (std::string_view name : kRequiredPackages) {
    PutU8(out, 0);  // name hash: 0 means "not checked"
    PutCString(out, name);
  }
  PutU32(out, kContainedUnits.size());
  for (const ContainedUnit& unit : kContainedUnits) {
    PutU8(out, unit.flags);
    PutU8(out, 0);
    PutCString(out, unit.name);
  }
  PadToFour(out);
  return out;
}

// --- Palette images and the icon, drawn as pixel maps. The bottom-left pixel
// is the background, which the designer paints transparent.

// The framework's 16 standard colours as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Pixel-map characters and the standard colour each one stands for.
constexpr std::string_view kLegendChars = " =K#YWOB";
constexpr std::array<std::uint8_t, 8> kLegendColours = {
    7,   // ' ' background: silver, the button face
    8,   // '=' chip pins: grey
    0,   // 'K' chip outline: black
    4,   // '#' chip body: navy
    11,  // 'Y' the ".*" drawn on the chip: yellow
    15,  // 'W' pin-one mark and lollipop face: white
    9,   // 'O' lollipop ring: red
    0,   // 'B' lollipop stick: black
};
static_assert(kLegendChars.size() == kLegendColours.size());

constexpr int kPaletteImageSide = 24;
using PixelMap = std::array<std::string_view, kPaletteImageSide>;

// RegularExpression: a chip with ".*" on it.
constexpr PixelMap kRegularExpressionMap = {
    "                        ",  //
    "    =  =  =  =  =  =    ",  //
    "    =  =  =  =  =  =    ",  //
    "  KKKKKKKKKKKKKKKKKKKK  ",  //
    "  K##################K  ",  //
    "  K#W################K  ",  //
    "==K##################K==",  //
    "  K##################K  ",  //
    "  K########Y##Y##Y###K  ",  //
    "==K#########Y#Y#Y####K==",  //
    "  K##########YYY#####K  ",  //
    "  K########YYYYYYY###K  ",  //
    "  K##########YYY#####K  ",  //
    "  K#########Y#Y#Y####K  ",  //
    "==K########Y##Y##Y###K==",  //
    "  K##################K  ",  //
    "  K##YYY#############K  ",  //
    "==K##YYY#############K==",  //
    "  K##YYY#############K  ",  //
    "  K##################K  ",  //
    "  KKKKKKKKKKKKKKKKKKKK  ",  //
    "    =  =  =  =  =  =    ",  //
    "    =  =  =  =  =  =    ",  //
    "                        ",  //
};

// RegularExpressionInterface: a smaller ".*" chip with an interface
// lollipop plugged into its right side.
constexpr PixelMap kRegularExpressionInterfaceMap = {
    "                        ",  //
    "                        ",  //
    "    =  =  =  =          ",  //
    "    =  =  =  =          ",  //
    "  KKKKKKKKKKKKKK        ",  //
    "  K############K        ",  //
    "  K#W##########K        ",  //
    "==K######Y#Y#Y#K        ",  //
    "  K#######YYY##K        ",  //
    "  K######YYYYY#K   OOOO ",  //
    "==K#######YYY##K  OWWWWO",  //
    "  K######Y#Y#Y#KBBOWWWWO",  //
    "  K############KBBOWWWWO",  //
    "==K############K  OWWWWO",  //
    "  K##YY########K   OOOO ",  //
    "  K##YY########K        ",  //
    "==K############K        ",  //
    "  K############K        ",  //
    "  K############K        ",  //
    "  KKKKKKKKKKKKKK        ",  //
    "    =  =  =  =          ",  //
    "    =  =  =  =          ",  //
    "                        ",  //
    "                        ",  //
};

constexpr bool IsDrawable(const PixelMap& map) {
  for (std::string_view row : map) {
    if (row.size() != kPaletteImageSide) return false;
    for (char c : row) {
      if (kLegendChars.find(c) == std::string_view::npos) return false;
    }
  }
  return true;
}
static_assert(IsDrawable(kRegularExpressionMap));
static_assert(IsDrawable(kRegularExpressionInterfaceMap));

std::uint8_t ColourAt(const PixelMap& map, int x, int y) {
  return kLegendColours[kLegendChars.find(map[y][x])];
}

void PutInfoHeader(Bytes& out, int width, int height, int bitsPerPixel, std::uint32_t imageSize,
                   std::uint32_t coloursUsed) {
  PutU32(out, 40);  // header size
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(height));  // positive: rows stored bottom-up
  PutU16(out, 1);                                   // planes
  PutU16(out, static_cast<std::uint16_t>(bitsPerPixel));
  PutU32(out, 0);  // uncompressed
  PutU32(out, imageSize);
  PutU32(out, 0);  // horizontal resolution: unspecified
  PutU32(out, 0);  // vertical resolution: unspecified
  PutU32(out, coloursUsed);
  PutU32(out, 0);  // all colours important
}

// Writes `entries` colour-table entries: the standard colours, then black.
void PutColourTable(Bytes& out, std::size_t entries) {
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t rgb = i < kStandardColours.size() ? kStandardColours[i] : 0;
    PutU32(out, rgb);  // stored as blue, green, red, reserved: 0x00RRGGBB little-endian
  }
}

Bytes BuildPaletteImage(const PixelMap& map) {
  constexpr int kSide = kPaletteImageSide;  // 24 bytes a row: already a multiple of four
  Bytes out;
  PutInfoHeader(out, kSide, kSide, 8, kSide * kSide, 256);
  PutColourTable(out, 256);
  for (int y = kSide - 1; y >= 0; --y) {
    for (int x = 0; x < kSide; ++x) PutU8(out, ColourAt(map, x, y));
  }
  return out;
}

// MAINICON: the RegularExpression picture centred on a transparent 32 by 32
// icon with 16 colours.
constexpr int kIconSide = 32;
constexpr int kIconMargin = (kIconSide - kPaletteImageSide) / 2;
constexpr std::uint16_t kIconImageId = 1;

// Returns the colour index at icon pixel (x, y), or -1 where the icon is
// transparent (outside the picture or on its background).
int IconPixel(int x, int y) {
  const int mx = x - kIconMargin;
  const int my = y - kIconMargin;
  if (mx < 0 || my < 0 || mx >= kPaletteImageSide || my >= kPaletteImageSide) return -1;
  if (kRegularExpressionMap[my][mx] == ' ') return -1;
  return ColourAt(kRegularExpressionMap, mx, my);
}

Bytes BuildIconImage() {
  constexpr int kXorRowBytes = kIconSide / 2;  // two 4-bit pixels a byte
  constexpr int kAndRowBytes = kIconSide / 8;  // one bit a pixel, already a multiple of four
  Bytes out;
  // An icon image's height counts the colour mask and the transparency mask.
  PutInfoHeader(out, kIconSide, kIconSide * 2, 4, kIconSide * (kXorRowBytes + kAndRowBytes), 0);
  PutColourTable(out, 16);
  for (int y = kIconSide - 1; y >= 0; --y) {
    for (int x = 0; x < kIconSide; x += 2) {
      const int left = std::max(IconPixel(x, y), 0);
      const int right = std::max(IconPixel(x + 1, y), 0);
      PutU8(out, static_cast<std::uint8_t>(left << 4 | right));
    }
  }
  for (int y = kIconSide - 1; y >= 0; --y) {
    for (int byte = 0; byte < kAndRowBytes; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (IconPixel(byte * 8 + bit, y) < 0) bits |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      PutU8(out, bits);
    }
  }
  return out;
}

Bytes BuildIconGroup(std::size_t iconImageSize) {
  Bytes out;
  PutU16(out, 0);  // reserved
  PutU16(out, 1);  // resource type: icon
  PutU16(out, 1);  // one image
  PutU8(out, kIconSide);
  PutU8(out, kIconSide);
  PutU8(out, 16);  // colours
  PutU8(out, 0);   // reserved
  PutU16(out, 1);  // planes
  PutU16(out, 4);  // bits per pixel
  PutU32(out, static_cast<std::uint32_t>(iconImageSize));
  PutU16(out, kIconImageId);
  return out;
}

// --- Version information: a tree of blocks, each a length, a value length,
// a type (0 binary, 1 text), a UTF-16 key and a value, with the value and
// every child starting on a four-byte boundary.

struct VersionBlock {
  std::string_view key;
  std::uint16_t type;
  std::uint16_t valueLength;  // bytes for binary values, UTF-16 units for text
  Bytes value;
  std::vector<VersionBlock> children;
};

void PutVersionBlock(Bytes& out, const VersionBlock& block) {
  PadToFour(out);
  const std::size_t start = out.size();
  PutU16(out, 0);  // length, known once the children are written
  PutU16(out, block.valueLength);
  PutU16(out, block.type);
  PutUtf16String(out, block.key);
  PadToFour(out);
  out.insert(out.end(), block.value.begin(), block.value.end());
  for (const VersionBlock& child : block.children) PutVersionBlock(out, child);
  OverwriteU16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

VersionBlock TextEntry(std::string_view key, std::string_view text) {
  Bytes value;
  PutUtf16String(value, text);
  return {key, 1, static_cast<std::uint16_t>(text.size() + 1), std::move(value), {}};
}

constexpr std::uint32_t kVersionMs = 0x00010000;  // 1.0
constexpr std::uint32_t kVersionLs = 0x00000000;  // .0.0
constexpr std::string_view kVersionText = "1.0.0.0";

Bytes FixedFileInfo() {
  constexpr std::uint32_t kSignature = 0xFEEF04BD;
  constexpr std::uint32_t kStructVersion = 0x00010000;
  constexpr std::uint32_t kFlagsMask = 0x3F;  // every flag the layout defines
  constexpr std::uint32_t kOsWindows32 = 0x00000004;
  constexpr std::uint32_t kFileTypeDll = 2;
  Bytes out;
  for (std::uint32_t word : {kSignature, kStructVersion, kVersionMs, kVersionLs, kVersionMs,
                             kVersionLs, kFlagsMask, 0u, kOsWindows32, kFileTypeDll, 0u, 0u, 0u}) {
    PutU32(out, word);
  }
  return out;
}

Bytes BuildVersionInfo() {
  constexpr std::uint16_t kCodePage = 1252;
  Bytes translation;
  PutU16(translation, kLanguageUsEnglish);
  PutU16(translation, kCodePage);

  VersionBlock strings{"040904E4", 1, 0, {}, {}};
  strings.children = {
      TextEntry("CompanyName", "RegexComponent developers"),
      TextEntry("FileDescription", "Regular-expression component package"),
      TextEntry("FileVersion", kVersionText),
      TextEntry("InternalName", "regexcomponent"),
      TextEntry("LegalCopyright", ""),
      TextEntry("LegalTrademarks", ""),
      TextEntry("OriginalFilename", "libregexcomponent.so"),
      TextEntry("ProductName", "RegexComponent"),
      TextEntry("ProductVersion", kVersionText),
      TextEntry("Comments", ""),
  };
  VersionBlock stringFileInfo{"StringFileInfo", 1, 0, {}, {std::move(strings)}};
  VersionBlock varFileInfo{
      "VarFileInfo", 1, 0, {}, {{"Translation", 0, 4, std::move(translation), {}}}};

  Bytes fixed = FixedFileInfo();
  const auto fixedSize = static_cast<std::uint16_t>(fixed.size());
  VersionBlock root{"VS_VERSION_INFO", 0, fixedSize, std::move(fixed), {}};
  root.children.push_back(std::move(stringFileInfo));
  root.children.push_back(std::move(varFileInfo));
  Bytes out;
  PutVersionBlock(out, root);
  return out;
}

// --- The directory.

struct StoredResource {
  ResourceType type;
  std::string name;
  std::uint16_t language;
  Bytes bytes;
};

Bytes Utf16Line(std::string_view text) {
  Bytes out;
  PutUtf16String(out, text);
  return out;
}

Bytes Word32(std::uint32_t value) {
  Bytes out;
  PutU32(out, value);
  return out;
}

std::vector<StoredResource> BuildTable() {
  constexpr std::uint32_t kPackageOptions = 48;
  Bytes icon = BuildIconImage();
  Bytes iconGroup = BuildIconGroup(icon.size());
  std::vector<StoredResource> table;
  table.push_back({ResourceType::RawData, "PACKAGEINFO", kLanguageNeutral, BuildPackageInfo()});
  table.push_back({ResourceType::RawData, "DESCRIPTION", kLanguageNeutral,
                   Utf16Line("Regular-expression components (Boost.Regex engine)")});
  table.push_back(
      {ResourceType::RawData, "PACKAGEOPTIONS", kLanguageNeutral, Word32(kPackageOptions)});
  table.push_back({ResourceType::Bitmap, "REGULAREXPRESSION", kLanguageUsEnglish,
                   BuildPaletteImage(kRegularExpressionMap)});
  table.push_back({ResourceType::Bitmap, "REGULAREXPRESSIONINTERFACE", kLanguageUsEnglish,
                   BuildPaletteImage(kRegularExpressionInterfaceMap)});
  table.push_back({ResourceType::IconGroup, "MAINICON", kLanguageUsEnglish, std::move(iconGroup)});
  table.push_back(
      {ResourceType::Icon, std::to_string(kIconImageId), kLanguageUsEnglish, std::move(icon)});
  table.push_back({ResourceType::Version, "1", kLanguageUsEnglish, BuildVersionInfo()});
  return table;
}

// Built once, on first use, from the compact data above; never freed.
const std::vector<StoredResource>& Table() {
  static const std::vector<StoredResource> table = BuildTable();
  return table;
}

}  // namespace

ResourceView FindResource(ResourceType type, std::string_view name) {
  for (const StoredResource& resource : Table()) {
    if (resource.type == type && boost::algorithm::iequals(resource.name, name)) {
      return {resource.bytes.data(), resource.bytes.size()};
    }
  }
  return {};
}

std::vector<ResourceEntry> ListResources() {
  std::vector<ResourceEntry> entries;
  for (const StoredResource& resource : Table()) {
    entries.push_back({resource.type, resource.name, resource.language, resource.bytes.size()});
  }
  return entries;
}

std::vector<std::uint8_t> BitmapFileFromResource(ResourceView dib) {
  constexpr std::size_t kInfoHeaderSize = 40;
  constexpr std::size_t kFileHeaderSize = 14;
  if (dib.size < kInfoHeaderSize || GetU32(dib.data) != kInfoHeaderSize) return {};
  const auto width = static_cast<std::int32_t>(GetU32(dib.data + 4));
  const auto height = static_cast<std::int32_t>(GetU32(dib.data + 8));
  const std::uint16_t bitsPerPixel = GetU16(dib.data + 14);
  const std::uint32_t coloursUsed = GetU32(dib.data + 32);
  if (width <= 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || height < -0xFFFF) return {};
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return {};
  if (coloursUsed > (1u << bitsPerPixel)) return {};
  const std::size_t colours = coloursUsed != 0 ? coloursUsed : (1u << bitsPerPixel);
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  const std::size_t pixelOffset = kInfoHeaderSize + 4 * colours;
  if (pixelOffset + rowBytes * rows > dib.size) return {};

  Bytes file;
  file.push_back('B');
  file.push_back('M');
  PutU32(file, static_cast<std::uint32_t>(kFileHeaderSize + dib.size));
  PutU32(file, 0);  // two reserved words
  PutU32(file, static_cast<std::uint32_t>(kFileHeaderSize + pixelOffset));
  file.insert(file.end(), dib.data, dib.data + dib.size);
  return file;
}

bool ExportBitmap(std::string_view name, const std::filesystem::path& file) {
  const Bytes bytes = BitmapFileFromResource(FindResource(ResourceType::Bitmap, name));
  if (bytes.empty()) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace Framework
