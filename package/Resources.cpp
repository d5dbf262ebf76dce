#include <RegexComponent/internal/Resources.h>

#include <array>
#include <string>
#include <string_view>

#include <RegexComponent/framework/ResourceEncoding.h>
#include <RegexComponent/internal/OwnUnits.h>

namespace Regularexpressioncomponents {
namespace {

using Framework::ContainedUnit;
using Framework::ResourceBytes;
using Framework::ResourceType;

// --- PACKAGEINFO: a package for both the designer and running applications
// (neither design-only nor run-only), built with C++Builder, never rebuilt.

constexpr std::uint32_t kPackageFlags = Framework::PackageFlags::kPackageModule |
                                        Framework::PackageFlags::kProducerCppBuilder |
                                        Framework::PackageFlags::kNeverBuild;
static_assert(kPackageFlags == 0x48000001);

constexpr std::array<std::string_view, 1> kRequiredPackages = {"VCL40"};

// The framework units this package links in, ahead of its own units.
constexpr std::array<ContainedUnit, 3> kFrameworkUnits = {{
    {0, "Sysinit"},
    {Framework::kWeakUnit, "Windows"},
    {Framework::kWeakUnit, "Messages"},
}};

constexpr auto kContainedUnits = [] {
  std::array<ContainedUnit, kFrameworkUnits.size() + kOwnUnitCount> units{};
  std::size_t i = 0;
  for (const ContainedUnit& unit : kFrameworkUnits) units[i++] = unit;
  for (const OwnUnit& unit : kOwnUnits) units[i++] = {0, unit.name};
  return units;
}();

// The loader of the framework version this package is built for expects the
// block padded to exactly this size.
static_assert(Framework::PackageInfoSize(kRequiredPackages, kContainedUnits) == 156,
              "PACKAGEINFO must stay 156 bytes");

ResourceBytes PackageInfo() {
  return Framework::EncodePackageInfo({kPackageFlags,
                                       {kRequiredPackages.begin(), kRequiredPackages.end()},
                                       {kContainedUnits.begin(), kContainedUnits.end()}});
}

// --- Palette images and the icon, drawn as pixel maps. The bottom-left pixel
// is the background, which the designer paints transparent.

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

ResourceBytes PaletteImage(const PixelMap& map) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < kPaletteImageSide; ++y) {
    for (int x = 0; x < kPaletteImageSide; ++x) pixels.push_back(ColourAt(map, x, y));
  }
  return Framework::EncodeBitmap(kPaletteImageSide, kPaletteImageSide, pixels);
}

// MAINICON: the RegularExpression picture centred on a transparent 32 by 32
// icon; its background shows through too.
constexpr int kIconSide = 32;
constexpr int kIconMargin = (kIconSide - kPaletteImageSide) / 2;
constexpr std::uint16_t kIconImageId = 1;

ResourceBytes IconImage() {
  std::vector<int> pixels;
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      const int mx = x - kIconMargin;
      const int my = y - kIconMargin;
      const bool inside = mx >= 0 && my >= 0 && mx < kPaletteImageSide && my < kPaletteImageSide;
      pixels.push_back(inside && kRegularExpressionMap[my][mx] != ' '
                           ? ColourAt(kRegularExpressionMap, mx, my)
                           : Framework::kTransparent);
    }
  }
  return Framework::EncodeIcon(kIconSide, pixels);
}

// --- Version information: 1.0.0.0, a dynamic library for 32-bit Windows, in
// US English with code page 1252.

constexpr Framework::VersionNumber kVersion = {0x00010000, 0x00000000};
constexpr std::string_view kVersionText = "1.0.0.0";

ResourceBytes VersionInfo() {
  return Framework::EncodeVersionInfo(
      {kVersion,
       kVersion,
       4,  // 32-bit Windows
       2,  // dynamic library
       Framework::kLanguageUsEnglish,
       1252,
       {
           {"CompanyName", "RegexComponent developers"},
           {"FileDescription", "Regular-expression component package"},
           {"FileVersion", kVersionText},
           {"InternalName", "regexcomponent"},
           {"LegalCopyright", ""},
           {"LegalTrademarks", ""},
           {"OriginalFilename", "libregexcomponent.so"},
           {"ProductName", "RegexComponent"},
           {"ProductVersion", kVersionText},
           {"Comments", ""},
       }});
}

// --- The table.

Framework::ResourceTable BuildTable() {
  constexpr std::uint32_t kPackageOptions = 48;
  ResourceBytes icon = IconImage();
  ResourceBytes iconGroup = Framework::EncodeIconGroup(kIconSide, icon.size(), kIconImageId);
  const std::uint16_t neutral = Framework::kLanguageNeutral;
  const std::uint16_t english = Framework::kLanguageUsEnglish;
  Framework::ResourceTable table;
  table.push_back({ResourceType::RawData, "PACKAGEINFO", neutral, PackageInfo()});
  table.push_back(
      {ResourceType::RawData, "DESCRIPTION", neutral,
       Framework::EncodeUtf16Text("Regular-expression components (Boost.Regex engine)")});
  table.push_back(
      {ResourceType::RawData, "PACKAGEOPTIONS", neutral, Framework::EncodeWord32(kPackageOptions)});
  table.push_back(
      {ResourceType::Bitmap, "REGULAREXPRESSION", english, PaletteImage(kRegularExpressionMap)});
  table.push_back({ResourceType::Bitmap, "REGULAREXPRESSIONINTERFACE", english,
                   PaletteImage(kRegularExpressionInterfaceMap)});
  table.push_back({ResourceType::IconGroup, "MAINICON", english, std::move(iconGroup)});
  table.push_back({ResourceType::Icon, std::to_string(kIconImageId), english, std::move(icon)});
  table.push_back({ResourceType::Version, "1", english, VersionInfo()});
  return table;
}

}  // namespace

const Framework::ResourceTable& Resources() {
  static const Framework::ResourceTable table = BuildTable();
  return table;
}

}  // namespace Regularexpressioncomponents
