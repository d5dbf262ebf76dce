// The framework's resource encoders on data of their own, apart from the
// package's: what the package's table does not exercise (rows that need
// padding, another language).

#include <RegexComponent/framework/ResourceEncoding.h>
#include <RegexComponent/framework/Resources.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

constexpr std::size_t kHeaderAndColourTable = 40 + 256 * 4;

// A width that is not a multiple of four: each row is padded with zeros, and
// the rows are stored bottom-up.
TEST(ResourceEncoding, BitmapRowsArePaddedAndStoredBottomUp) {
  const Bytes pixels = {1, 2, 3,   // top row
                        4, 5, 6};  // bottom row
  const Bytes dib = Framework::EncodeBitmap(3, 2, pixels);
  ASSERT_EQ(dib.size(), kHeaderAndColourTable + 8) << "two rows of four bytes";
  EXPECT_EQ(U32At(dib, 4), 3u) << "width";
  EXPECT_EQ(U32At(dib, 8), 2u) << "height";
  EXPECT_EQ(U32At(dib, 20), 8u) << "image size counts the padding";
  const Bytes stored(dib.begin() + kHeaderAndColourTable, dib.end());
  EXPECT_EQ(stored, (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
  EXPECT_FALSE(Framework::BitmapFileFromResource({dib.data(), dib.size()}).empty())
      << "the file export accepts what the encoder writes";
}

// An icon side whose rows need padding: a mask row of 8 pixels is 1 byte,
// padded to 4; a colour row of 8 pixels is 4 bytes already.
TEST(ResourceEncoding, IconMasksTheTransparentPixels) {
  constexpr int kSide = 8;
  constexpr std::size_t kRows = kSide;  // one colour row and one mask row of 4 bytes each
  std::vector<int> pixels(kRows * kRows, 12);
  pixels[0] = Framework::kTransparent;                  // top left
  pixels[kRows * kRows - 1] = Framework::kTransparent;  // bottom right
  const Bytes icon = Framework::EncodeIcon(kSide, pixels);
  constexpr std::size_t kColours = 40 + 16 * 4;
  ASSERT_EQ(icon.size(), kColours + kRows * 4 + kRows * 4);
  EXPECT_EQ(U32At(icon, 8), 2u * kSide) << "height counts both masks";
  const std::size_t mask = kColours + kRows * 4;
  EXPECT_EQ(icon[mask], 0x01) << "bottom row first: its last pixel shows through";
  EXPECT_EQ(icon[mask + 4 * (kRows - 1)], 0x80) << "top row: its first pixel shows through";
  EXPECT_EQ(icon[kColours], 0xCC)
      << "two opaque pixels of colour 12 in the bottom row's first byte";
  EXPECT_EQ(Framework::EncodeIconGroup(kSide, icon.size(), 7).size(), 20u);
}

TEST(ResourceEncoding, VersionStringTableIsKeyedByLanguageAndCodePage) {
  const Bytes version = Framework::EncodeVersionInfo(
      {{0x00020001, 0x00030004}, {0x00020001, 0x00030004}, 4, 2, 0x0407, 1252, {{"A", "b"}}});
  std::string text;  // the UTF-16 keys read as ASCII
  for (std::size_t i = 0; i + 1 < version.size(); i += 2) {
    if (version[i + 1] == 0 && version[i] >= ' ' && version[i] < 0x7F)
      text += static_cast<char>(version[i]);
  }
  EXPECT_NE(text.find("040704E4"), std::string::npos) << text;
  EXPECT_EQ(version[0] | version[1] << 8, static_cast<int>(version.size())) << "root length";
}

TEST(ResourceEncoding, PackageInfoSizeMatchesTheEncoding) {
  const std::vector<std::string_view> required = {"VCL40", "RTL"};
  const std::vector<Framework::ContainedUnit> units = {{0, "A"}, {Framework::kWeakUnit, "Bc"}};
  const Bytes info = Framework::EncodePackageInfo({7, required, units});
  EXPECT_EQ(info.size(), Framework::PackageInfoSize(required, units));
  EXPECT_EQ(info.size() % 4, 0u);
  EXPECT_EQ(U32At(info, 0), 7u);
}

}  // namespace
