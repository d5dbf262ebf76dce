#include <RegexComponent/framework/ResourceEncoding.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace Framework {
namespace {

using Bytes = ResourceBytes;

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
// The texts are ASCII, so each byte is one UTF-16 code unit.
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

// --- Pictures.

// The framework's 16 standard colours as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kStandardColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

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

// --- Version information: a tree of blocks, each a length, a value length,
// a type (0 binary, 1 text), a UTF-16 key and a value, with the value and
// every child starting on a four-byte boundary.

struct VersionBlock {
  std::string key;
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
  return {
      std::string(key), 1, static_cast<std::uint16_t>(text.size() + 1), EncodeUtf16Text(text), {}};
}

Bytes FixedFileInfo(const VersionInfo& info) {
  constexpr std::uint32_t kSignature = 0xFEEF04BD;
  constexpr std::uint32_t kStructVersion = 0x00010000;
  constexpr std::uint32_t kFlagsMask = 0x3F;  // every flag the layout defines
  Bytes out;
  for (std::uint32_t word :
       {kSignature, kStructVersion, info.fileVersion.high, info.fileVersion.low,
        info.productVersion.high, info.productVersion.low, kFlagsMask, 0u, info.operatingSystem,
        info.fileType, 0u, 0u, 0u}) {
    PutU32(out, word);
  }
  return out;
}

// The string table's key: language and code page as eight hex digits.
std::string StringTableKey(std::uint16_t language, std::uint16_t codePage) {
  char key[9];
  std::snprintf(key, sizeof key, "%04X%04X", language, codePage);
  return key;
}

}  // namespace

Bytes EncodePackageInfo(const PackageInfo& info) {
  Bytes out;
  PutU32(out, info.flags);
  PutU32(out, static_cast<std::uint32_t>(info.requiredPackages.size()));
  for (std::string_view name : info.requiredPackages) {
    PutU8(out, 0);  // name hash: 0 means "not checked"
    PutCString(out, name);
  }
  PutU32(out, static_cast<std::uint32_t>(info.containedUnits.size()));
  for (const ContainedUnit& unit : info.containedUnits) {
    PutU8(out, unit.flags);
    PutU8(out, 0);
    PutCString(out, unit.name);
  }
  PadToFour(out);
  return out;
}

Bytes EncodeUtf16Text(std::string_view text) {
  Bytes out;
  PutUtf16String(out, text);
  return out;
}

Bytes EncodeWord32(std::uint32_t value) {
  Bytes out;
  PutU32(out, value);
  return out;
}

Bytes EncodeBitmap(int width, int height, const std::vector<std::uint8_t>& pixels) {
  const int rowBytes = (width + 3) / 4 * 4;  // rows padded to four bytes
  Bytes out;
  PutInfoHeader(out, width, height, 8, static_cast<std::uint32_t>(rowBytes * height), 256);
  PutColourTable(out, 256);
  for (int y = height - 1; y >= 0; --y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    out.insert(out.end(), row, row + width);
    out.resize(out.size() + static_cast<std::size_t>(rowBytes - width), 0);
  }
  return out;
}

Bytes EncodeIcon(int side, const std::vector<int>& pixels) {
  const int colourRowBytes = (side / 2 + 3) / 4 * 4;  // two 4-bit pixels a byte
  const int maskRowBytes = (side / 8 + 3) / 4 * 4;    // one bit a pixel
  const auto at = [&](int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                  static_cast<std::size_t>(x)];
  };
  Bytes out;
  // An icon image's height counts the colour mask and the transparency mask.
  PutInfoHeader(out, side, side * 2, 4,
                static_cast<std::uint32_t>(side * (colourRowBytes + maskRowBytes)), 0);
  PutColourTable(out, 16);
  for (int y = side - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < side; x += 2) {
      const int left = std::max(at(x, y), 0);
      const int right = x + 1 < side ? std::max(at(x + 1, y), 0) : 0;
      PutU8(out, static_cast<std::uint8_t>(left << 4 | right));
    }
    out.resize(rowStart + static_cast<std::size_t>(colourRowBytes), 0);
  }
  for (int y = side - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < side; x += 8) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8 && x + bit < side; ++bit) {
        if (at(x + bit, y) == kTransparent) bits |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      PutU8(out, bits);
    }
    out.resize(rowStart + static_cast<std::size_t>(maskRowBytes), 0);
  }
  return out;
}

Bytes EncodeIconGroup(int side, std::size_t imageSize, std::uint16_t iconId) {
  Bytes out;
  PutU16(out, 0);  // reserved
  PutU16(out, 1);  // resource type: icon
  PutU16(out, 1);  // one image
  PutU8(out, static_cast<std::uint8_t>(side));
  PutU8(out, static_cast<std::uint8_t>(side));
  PutU8(out, 16);  // colours
  PutU8(out, 0);   // reserved
  PutU16(out, 1);  // planes
  PutU16(out, 4);  // bits per pixel
  PutU32(out, static_cast<std::uint32_t>(imageSize));
  PutU16(out, iconId);
  return out;
}

Bytes EncodeVersionInfo(const VersionInfo& info) {
  Bytes translation;
  PutU16(translation, info.language);
  PutU16(translation, info.codePage);

  VersionBlock strings{StringTableKey(info.language, info.codePage), 1, 0, {}, {}};
  for (const auto& [key, text] : info.strings) strings.children.push_back(TextEntry(key, text));
  VersionBlock stringFileInfo{"StringFileInfo", 1, 0, {}, {std::move(strings)}};
  VersionBlock varFileInfo{
      "VarFileInfo", 1, 0, {}, {{"Translation", 0, 4, std::move(translation), {}}}};

  Bytes fixed = FixedFileInfo(info);
  const auto fixedSize = static_cast<std::uint16_t>(fixed.size());
  VersionBlock root{"VS_VERSION_INFO", 0, fixedSize, std::move(fixed), {}};
  root.children.push_back(std::move(stringFileInfo));
  root.children.push_back(std::move(varFileInfo));
  Bytes out;
  PutVersionBlock(out, root);
  return out;
}

}  // namespace Framework
