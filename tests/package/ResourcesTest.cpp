/*
 * Checks the package's built-in resources byte by byte through Framework::FindResource,
 * ListResources, ExportBitmap and BitmapFileFromResource. Reader walks a ResourceView as
 * little-endian fields and throws on any overrun, so each test reads a resource in the order its
 * layout stores the fields. The resources covered are the PACKAGEINFO block, the per-class palette
 * bitmaps, the description, options and icon resources, and the nested version blocks, which
 * ParseVersionBlock walks recursively. The export tests write bitmaps into a TempTree directory
 * and compare each file with the resource it came from.
 */
#include <RegexComponent/framework/Resources.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/TempTree.h"

namespace {

using Framework::FindResource;
using Framework::ResourceType;
using Framework::ResourceView;
using Bytes = std::vector<std::uint8_t>;

// Reads little-endian fields from a resource and fails loudly on overrun, so a
// resource shorter than its layout shows up as an error, not as garbage.
class Reader {
 public:
  // The reader does not own the bytes, so the view or pointer must outlive it.
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit Reader(ResourceView view) : Reader(view.data, view.size) {}

  std::uint8_t U8() { return Take(1)[0]; }
  // The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  // Two U16 reads, low half first. The first read is stored before the second call, so evaluation
  // order cannot swap the halves.
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | static_cast<std::uint32_t>(U16()) << 16;
  }
  // Takes bytes up to the first NUL, which is consumed but not stored. If no NUL is found, Take
  // throws at the end of the data.
  std::string CString() {
    std::string text;
    for (char c = static_cast<char>(U8()); c != '\0'; c = static_cast<char>(U8())) text += c;
    return text;
  }
  // Reads UTF-16 units up to and including a NUL; fails on a non-ASCII unit.
  std::string Utf16String() {
    std::string text;
    for (std::uint16_t unit = U16(); unit != 0; unit = U16()) {
      if (unit > 0x7F) throw std::runtime_error("non-ASCII text unit");
      text += static_cast<char>(unit);
    }
    return text;
  }
  // The check compares against size_ - offset_ rather than offset_ + count, so a huge count cannot
  // wrap around. offset_ never exceeds size_, which keeps the subtraction from going below zero.
  const std::uint8_t* Take(std::size_t count) {
    if (count > size_ - offset_) throw std::runtime_error("read past the end of the resource");
    const std::uint8_t* p = data_ + offset_;
    offset_ += count;
    return p;
  }
  // Seeking exactly to size_ is allowed, and the next read then throws.
  void Seek(std::size_t offset) {
    if (offset > size_) throw std::runtime_error("seek past the end of the resource");
    offset_ = offset;
  }
  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return size_ - offset_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// Each char is converted to unsigned char before toupper, because toupper is undefined for
// negative values other than EOF.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// --- PACKAGEINFO

struct UnitInfo {
  // Filled from one flags byte, one hash byte and then a NUL-terminated name, in that order.
  int flags;
  int hash;
  std::string name;
  bool operator==(const UnitInfo& o) const {
    return flags == o.flags && hash == o.hash && name == o.name;
  }
};

// The fields take 155 bytes: 4 for the flags, 4 for the count, 1 for the hash, 6 for "VCL40" with
// its NUL, 4 for the unit count and 136 for the seven unit entries. One zero padding byte then
// makes 156.
TEST(PackageInfoTest, ParsesBackIntoTheLoadersFields) {
  const ResourceView info = FindResource(ResourceType::RawData, "PACKAGEINFO");
  ASSERT_EQ(info.size, 156u);
  Reader in(info);

  const std::uint32_t flags = in.U32();
  EXPECT_EQ(flags, 0x48000001u);
  EXPECT_NE(flags & (1u << 30), 0u) << "module kind must be package";
  EXPECT_EQ((flags >> 26) & 3u, 2u) << "producer code";
  EXPECT_NE(flags & 1u, 0u) << "never-build";
  EXPECT_EQ(flags & 6u, 0u) << "neither design-only nor run-only";

  ASSERT_EQ(in.U32(), 1u) << "required package count";
  EXPECT_EQ(in.U8(), 0) << "required package hash";
  EXPECT_EQ(in.CString(), "VCL40");

  const std::vector<UnitInfo> expected = {
      {0, 0, "Sysinit"},
      {0x0C, 0, "Windows"},
      {0x0C, 0, "Messages"},
      {0, 0, "Regularexpressioncomponents"},
      {0, 0, "Regularexpressioncustom"},
      {0, 0, "Regularexpression"},
      {0, 0, "Regularexpressioninterface"},
  };
  // The count is read before the loop, so a wrong count stops the test instead of misaligning
  // every later field.
  ASSERT_EQ(in.U32(), expected.size()) << "contained unit count";
  std::vector<UnitInfo> units;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Read into locals first, so flags, hash and name come off the stream in that order.
    const int unitFlags = in.U8();
    const int hash = in.U8();
    units.push_back({unitFlags, hash, in.CString()});
  }
  EXPECT_EQ(units, expected);

  // Only the padding to a four-byte boundary may follow, and it is zero.
  EXPECT_LT(in.Remaining(), 4u);
  while (in.Remaining() > 0) EXPECT_EQ(in.U8(), 0);
}

// --- Palette images

constexpr std::size_t kInfoHeaderSize = 40;
// A 40-byte header, plus 256 four-byte palette entries, plus 24 by 24 one-byte pixels: 40 + 1024 +
// 576 = 1640.
constexpr std::size_t kPaletteImageSize = 1640;
constexpr std::size_t kColourTableSize = std::size_t{256} * 4;
constexpr int kSide = 24;

// The framework's 16 standard colours, as blue, green, red in the table.
// clang-format off
constexpr std::array<std::array<std::uint8_t, 3>, 16> kStandardBgr = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}}};
// clang-format on

// Pixels of a 24 by 24 palette image, top row first.
using Pixels = std::array<std::array<std::uint8_t, kSide>, kSide>;

// Rows are stored bottom-up with no padding, because 24 bytes is already a multiple of four.
// Picture row y is stored row 23 − y, so y = 0 copies the last stored row.
Pixels TopDownPixels(ResourceView image) {
  Pixels pixels{};
  // The first stored row, which is the bottom row of the picture.
  const std::uint8_t* bottomRow = image.data + kInfoHeaderSize + kColourTableSize;
  for (int y = 0; y < kSide; ++y) {
    std::copy_n(bottomRow + std::ptrdiff_t{kSide - 1 - y} * kSide, kSide, pixels[y].begin());
  }
  return pixels;
}

// The parameter is the class name in the mixed case the framework registers.
class PaletteImageTest : public testing::TestWithParam<const char*> {};

TEST_P(PaletteImageTest, IsFoundUnderTheUpperCaseClassName) {
  const std::string className = GetParam();
  const ResourceView image = FindResource(ResourceType::Bitmap, Upper(className));
  EXPECT_EQ(image.size, kPaletteImageSize);
  // The framework's loader ignores case, and the type is part of the key.
  EXPECT_EQ(FindResource(ResourceType::Bitmap, className).data, image.data);
  EXPECT_TRUE(FindResource(ResourceType::RawData, Upper(className)).empty());
}

TEST_P(PaletteImageTest, HeaderDescribes24By24BottomUpEightBitUncompressed) {
  const ResourceView image = FindResource(ResourceType::Bitmap, Upper(GetParam()));
  ASSERT_EQ(image.size, kPaletteImageSize);
  Reader in(image);
  EXPECT_EQ(in.U32(), kInfoHeaderSize);
  EXPECT_EQ(static_cast<std::int32_t>(in.U32()), kSide) << "width";
  EXPECT_EQ(static_cast<std::int32_t>(in.U32()), kSide) << "height, positive for bottom-up";
  EXPECT_EQ(in.U16(), 1) << "planes";
  EXPECT_EQ(in.U16(), 8) << "bits per pixel";
  EXPECT_EQ(in.U32(), 0u) << "compression";
  // An uncompressed image may leave the size field at zero. Otherwise it must equal 24 × 24 = 576,
  // since the rows need no padding.
  const std::uint32_t imageSize = in.U32();
  EXPECT_TRUE(imageSize == 0 || imageSize == kSide * kSide) << imageSize;
  in.U32();  // resolution is free
  in.U32();
  // Zero means the full 256 entries at eight bits per pixel, so both accepted values describe the
  // same table.
  const std::uint32_t coloursUsed = in.U32();
  EXPECT_TRUE(coloursUsed == 0 || coloursUsed == 256) << coloursUsed;
  EXPECT_EQ(kInfoHeaderSize + kColourTableSize + std::size_t{kSide} * kSide, kPaletteImageSize);
}

// Each palette entry is blue, green, red and a reserved byte. Only the first 16 entries are
// pinned; the other 240 only need a zero fourth byte.
TEST_P(PaletteImageTest, PaletteStartsWithTheStandardColours) {
  const ResourceView image = FindResource(ResourceType::Bitmap, Upper(GetParam()));
  ASSERT_EQ(image.size, kPaletteImageSize);
  const std::uint8_t* table = image.data + kInfoHeaderSize;
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(table[i * 4 + 3], 0) << "reserved byte of entry " << i;
  }
  for (std::size_t i = 0; i < kStandardBgr.size(); ++i) {
    const std::array<std::uint8_t, 3> bgr = {table[i * 4], table[i * 4 + 1], table[i * 4 + 2]};
    EXPECT_EQ(bgr, kStandardBgr[i]) << "entry " << i;
  }
}

// A drawn picture has a handful of colours, all from the standard ones, a
// background that fills its border, and long runs of one colour; noise has
// none of these.
TEST_P(PaletteImageTest, IsADrawingNotNoise) {
  const ResourceView image = FindResource(ResourceType::Bitmap, Upper(GetParam()));
  ASSERT_EQ(image.size, kPaletteImageSize);
  const Pixels pixels = TopDownPixels(image);

  // The keys are palette indices, so a largest key below 16 means only the first 16 entries are
  // used.
  std::map<int, int> histogram;
  // Only horizontal pairs are counted. Of the 24 × 23 = 552 pairs, at least 276 must match.
  int equalNeighbours = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      ++histogram[pixels[y][x]];
      if (x > 0 && pixels[y][x] == pixels[y][x - 1]) ++equalNeighbours;
    }
  }
  EXPECT_GE(histogram.size(), 3u);
  EXPECT_LE(histogram.size(), 8u);
  EXPECT_LT(histogram.rbegin()->first, 16) << "only standard colours";
  EXPECT_GE(equalNeighbours, kSide * (kSide - 1) / 2);

  // The bottom-left pixel is the transparent colour: it must be the colour of
  // the top row too, or the designer would cut holes into the picture.
  const std::uint8_t background = pixels[kSide - 1][0];
  for (int x = 0; x < kSide; ++x) EXPECT_EQ(pixels[0][x], background) << "top row, x=" << x;
  // ...and it must not be the whole picture.
  EXPECT_LT(histogram[background], kSide * kSide * 3 / 4);
}

// Runs every PaletteImageTest case once for each registered class name.
INSTANTIATE_TEST_SUITE_P(RegisteredClasses, PaletteImageTest,
                         testing::Values("RegularExpression", "RegularExpressionInterface"));

TEST(PaletteImagesTest, EachClassHasItsOwnPicture) {
  const ResourceView a = FindResource(ResourceType::Bitmap, "REGULAREXPRESSION");
  const ResourceView b = FindResource(ResourceType::Bitmap, "REGULAREXPRESSIONINTERFACE");
  ASSERT_EQ(a.size, kPaletteImageSize);
  ASSERT_EQ(b.size, kPaletteImageSize);
  const Pixels pa = TopDownPixels(a);
  const Pixels pb = TopDownPixels(b);
  int differing = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) differing += pa[y][x] != pb[y][x];
  }
  // At least 57 of the 576 pixels must differ (576 / 10, rounded down by integer division).
  EXPECT_GE(differing, kSide * kSide / 10);
}

// The base class has no bitmap, and the empty name must miss rather than match some entry.
TEST(PaletteImagesTest, TheUnregisteredBaseClassHasNone) {
  EXPECT_TRUE(FindResource(ResourceType::Bitmap, "REGULAREXPRESSIONCUSTOM").empty());
  EXPECT_TRUE(FindResource(ResourceType::Bitmap, "").empty());
}

// --- Other resources

TEST(ResourcesTest, DescriptionIsOneNulTerminatedUtf16Line) {
  const ResourceView description = FindResource(ResourceType::RawData, "DESCRIPTION");
  // At least one character plus the NUL, at two bytes each, and an even size because the text is
  // UTF-16.
  ASSERT_GE(description.size, 4u);
  ASSERT_EQ(description.size % 2, 0u);
  Reader in(description);
  const std::string text = in.Utf16String();
  EXPECT_EQ(in.Remaining(), 0u) << "the NUL ends the resource";
  EXPECT_FALSE(text.empty());
  // Utf16String already rejects units above 0x7F. This check also rejects control characters below
  // space, such as line breaks.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= ' '; })) << text;
}

TEST(ResourcesTest, PackageOptionsIsTheWord48) {
  const ResourceView options = FindResource(ResourceType::RawData, "PACKAGEOPTIONS");
  ASSERT_EQ(options.size, 4u);
  EXPECT_EQ(Reader(options).U32(), 48u);
}

TEST(ResourcesTest, MainIconGroupNamesOne32By32SixteenColourIcon) {
  const ResourceView group = FindResource(ResourceType::IconGroup, "MAINICON");
  // A six-byte directory header followed by one fourteen-byte entry.
  ASSERT_EQ(group.size, 6u + 14u);
  Reader dir(group);
  EXPECT_EQ(dir.U16(), 0) << "reserved";
  EXPECT_EQ(dir.U16(), 1) << "type icon";
  ASSERT_EQ(dir.U16(), 1) << "image count";
  EXPECT_EQ(dir.U8(), 32) << "width";
  EXPECT_EQ(dir.U8(), 32) << "height";
  EXPECT_EQ(dir.U8(), 16) << "colours";
  EXPECT_EQ(dir.U8(), 0) << "reserved";
  EXPECT_EQ(dir.U16(), 1) << "planes";
  EXPECT_EQ(dir.U16(), 4) << "bits per pixel";
  // The entry ends with the image size and the id of the Icon resource. The id is then looked up
  // by its decimal text.
  const std::uint32_t bytes = dir.U32();
  const std::uint16_t id = dir.U16();
  EXPECT_EQ(bytes, 744u);

  const ResourceView icon = FindResource(ResourceType::Icon, std::to_string(id));
  ASSERT_EQ(icon.size, 744u);
  Reader in(icon);
  EXPECT_EQ(in.U32(), kInfoHeaderSize);
  EXPECT_EQ(in.U32(), 32u) << "width";
  EXPECT_EQ(in.U32(), 64u) << "height counts colour and transparency masks";
  EXPECT_EQ(in.U16(), 1) << "planes";
  EXPECT_EQ(in.U16(), 4) << "bits per pixel";
  EXPECT_EQ(in.U32(), 0u) << "compression";

  // 40 header + 16 colours + 32 rows of 16 colour bytes + 32 rows of 4 mask bytes.
  constexpr std::size_t kMaskOffset = 40 + 64 + 512;
  const std::uint8_t* mask = icon.data + kMaskOffset;
  const auto transparentBytes = std::count(mask, mask + 128, 0xFF);
  const auto opaqueBytes = std::count(mask, mask + 128, 0x00);
  EXPECT_GT(transparentBytes, 0) << "the corners show through";
  EXPECT_GT(opaqueBytes, 0) << "the picture covers the middle";
}

TEST(ResourcesTest, DirectoryListsEveryResourceWithItsSizeAndLanguage) {
  struct Expected {
    ResourceType type;
    const char* name;
    std::uint16_t language;
    std::size_t size;  // 0: any size
  };
  const std::vector<Expected> expected = {
      {ResourceType::RawData, "PACKAGEINFO", Framework::kLanguageNeutral, 156},
      {ResourceType::RawData, "DESCRIPTION", Framework::kLanguageNeutral, 0},
      {ResourceType::RawData, "PACKAGEOPTIONS", Framework::kLanguageNeutral, 4},
      {ResourceType::Bitmap, "REGULAREXPRESSION", Framework::kLanguageUsEnglish, 1640},
      {ResourceType::Bitmap, "REGULAREXPRESSIONINTERFACE", Framework::kLanguageUsEnglish, 1640},
      {ResourceType::IconGroup, "MAINICON", Framework::kLanguageUsEnglish, 20},
      {ResourceType::Icon, "1", Framework::kLanguageUsEnglish, 744},
      {ResourceType::Version, "1", Framework::kLanguageUsEnglish, 0},
  };
  // The listing is compared entry by entry, so its order matters. Each listed size must also match
  // what FindResource returns for the same type and name.
  const std::vector<Framework::ResourceEntry> listed = Framework::ListResources();
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(listed[i].type, expected[i].type);
    EXPECT_EQ(listed[i].name, expected[i].name);
    EXPECT_EQ(listed[i].language, expected[i].language);
    if (expected[i].size != 0) {
      EXPECT_EQ(listed[i].size, expected[i].size);
    }
    EXPECT_EQ(FindResource(listed[i].type, listed[i].name).size, listed[i].size);
  }
}

// --- Version information

// One block of the version layout: length, value length, type, key, value,
// children, with the value and each child on a four-byte boundary.
struct VersionBlock {
  std::size_t offset = 0;  // from the start of the resource
  std::size_t length = 0;
  std::string key;
  std::uint16_t type = 0;
  // Counted in bytes for binary blocks and in UTF-16 units for text blocks; ParseVersionBlock
  // doubles it for text.
  std::uint16_t valueLength = 0;
  Bytes value;
  std::vector<VersionBlock> children;

  // Returns the first child with that key. If there is none it throws, which fails the test and
  // names the missing key.
  const VersionBlock& Child(const std::string& name) const {
    for (const VersionBlock& child : children) {
      if (child.key == name) return child;
    }
    throw std::runtime_error("no child block " + name);
  }
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t AlignFour(std::size_t offset) { return (offset + 3) / 4 * 4; }

// Parses the block at `offset` of `resource`, which must fit in `limit`
// bytes; throws when a length or a padding rule does not hold. Offsets are
// relative to the resource start, which the loader aligns.
VersionBlock ParseVersionBlock(ResourceView resource, std::size_t offset, std::size_t limit) {
  if (offset % 4 != 0) throw std::runtime_error("block not on a four-byte boundary");
  Reader in(resource);
  in.Seek(offset);
  const std::size_t length = in.U16();
  // A block needs at least its six header bytes, and it must end within its parent.
  if (length < 6 || offset + length > limit) throw std::runtime_error("block length out of range");
  VersionBlock block;
  block.offset = offset;
  block.length = length;
  block.valueLength = in.U16();
  block.type = in.U16();
  if (block.type > 1) throw std::runtime_error("block type neither binary nor text");
  block.key = in.Utf16String();
  // Skips the padding after the key's NUL; the padding bytes themselves are not checked.
  in.Seek(AlignFour(in.Offset()));
  const std::size_t end = offset + length;
  // A text value length of 8 means 16 bytes.
  const std::size_t valueBytes = block.type == 1 ? 2u * block.valueLength : block.valueLength;
  if (in.Offset() + valueBytes > end) throw std::runtime_error("value runs past " + block.key);
  const std::uint8_t* value = in.Take(valueBytes);
  block.value.assign(value, value + valueBytes);
  std::size_t contentEnd = in.Offset();
  // Children follow one another, each starting at the first four-byte boundary after the previous
  // one ends. A child that would overrun the parent throws from its own length check.
  while (contentEnd < end) {
    const std::size_t childStart = AlignFour(contentEnd);
    block.children.push_back(ParseVersionBlock(resource, childStart, end));
    contentEnd = childStart + block.children.back().length;
  }
  if (contentEnd != end) throw std::runtime_error(block.key + ": length is not its contents");
  return block;
}

VersionBlock ParseVersionResource(ResourceView resource) {
  // The root length field must equal the whole resource size, so nothing follows the root.
  if (resource.size < 2 || Reader(resource).U16() != resource.size) {
    throw std::runtime_error("root length is not the resource size");
  }
  return ParseVersionBlock(resource, 0, resource.size);
}

std::string TextValue(const VersionBlock& block) {
  // The value must end exactly at its NUL, so a text block's value length has to count the
  // terminator too.
  if (block.type != 1) throw std::runtime_error(block.key + " is not text");
  Reader in(block.value.data(), block.value.size());
  std::string text = in.Utf16String();
  if (in.Remaining() != 0) throw std::runtime_error(block.key + ": value length beyond its NUL");
  return text;
}

TEST(VersionInfoTest, FixedInfoHoldsVersionOneForA32BitWindowsDll) {
  const VersionBlock root = ParseVersionResource(FindResource(ResourceType::Version, "1"));
  EXPECT_EQ(root.key, "VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  // 52 bytes are thirteen four-byte fields, and the reads below consume exactly thirteen.
  ASSERT_EQ(root.valueLength, 52);
  Reader fixed(root.value.data(), root.value.size());
  EXPECT_EQ(fixed.U32(), 0xFEEF04BDu) << "signature";
  EXPECT_EQ(fixed.U32(), 0x00010000u) << "structure version";
  // Elements of a braced list are evaluated left to right, so the four reads keep their stored
  // order.
  const std::array<std::uint32_t, 4> versions = {fixed.U32(), fixed.U32(), fixed.U32(),
                                                 fixed.U32()};
  EXPECT_EQ(versions, (std::array<std::uint32_t, 4>{0x00010000, 0, 0x00010000, 0}))
      << "file and product version 1.0.0.0";
  fixed.U32();  // flags mask: informational
  EXPECT_EQ(fixed.U32(), 0u) << "file flags";
  EXPECT_EQ(fixed.U32(), 0x00000004u) << "operating system: 32-bit Windows";
  EXPECT_EQ(fixed.U32(), 2u) << "file type: dynamic library";
  EXPECT_EQ(fixed.U32(), 0u) << "subtype";
  EXPECT_EQ(fixed.U32(), 0u) << "date, high";
  EXPECT_EQ(fixed.U32(), 0u) << "date, low";
}

TEST(VersionInfoTest, StringTableHoldsTheTenEntriesInOrder) {
  const VersionBlock root = ParseVersionResource(FindResource(ResourceType::Version, "1"));
  const VersionBlock& stringFileInfo = root.Child("StringFileInfo");
  ASSERT_EQ(stringFileInfo.children.size(), 1u);
  const VersionBlock& table = stringFileInfo.children[0];
  EXPECT_EQ(table.key, "040904E4") << "US English, code page 1252";

  struct Entry {
    const char* key;
    const char* fixedText;  // null: any non-empty text
  };
  const std::vector<Entry> expected = {
      {"CompanyName", nullptr},      {"FileDescription", nullptr},
      {"FileVersion", "1.0.0.0"},    {"InternalName", nullptr},
      {"LegalCopyright", ""},        {"LegalTrademarks", ""},
      {"OriginalFilename", nullptr}, {"ProductName", nullptr},
      {"ProductVersion", "1.0.0.0"}, {"Comments", ""},
  };
  // Ten entries, checked in order. An entry whose fixed text is "" must hold only its NUL.
  ASSERT_EQ(table.children.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const VersionBlock& entry = table.children[i];
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(entry.key, expected[i].key);
    const std::string text = TextValue(entry);
    if (expected[i].fixedText != nullptr) {
      EXPECT_EQ(text, expected[i].fixedText);
    } else {
      EXPECT_FALSE(text.empty());
    }
  }
}

TEST(VersionInfoTest, TranslationIsUsEnglishWithCodePage1252) {
  const VersionBlock root = ParseVersionResource(FindResource(ResourceType::Version, "1"));
  const VersionBlock& varFileInfo = root.Child("VarFileInfo");
  const VersionBlock& translation = varFileInfo.Child("Translation");
  EXPECT_EQ(translation.type, 0);
  ASSERT_EQ(translation.valueLength, 4);
  Reader in(translation.value.data(), translation.value.size());
  EXPECT_EQ(in.U16(), 0x0409);
  EXPECT_EQ(in.U16(), 1252);
}

// The walk above is only worth something if it rejects a broken layout.
TEST(VersionInfoTest, WalkRejectsABlockLengthThatBreaksThePadding) {
  const ResourceView original = FindResource(ResourceType::Version, "1");
  const VersionBlock root = ParseVersionResource(original);
  Bytes broken(original.data, original.data + original.size);
  broken[0] = static_cast<std::uint8_t>(broken[0] + 2);  // root length two bytes too long
  EXPECT_THROW(ParseVersionResource({broken.data(), broken.size()}), std::runtime_error);
  // Restores the root length, so the second change is tested on its own.
  broken[0] = static_cast<std::uint8_t>(broken[0] - 2);
  // The first string entry two bytes longer: its sibling no longer starts where it should.
  const std::size_t firstString = root.Child("StringFileInfo").children.at(0).children.at(0).offset;
  // Only the entry's low length byte changes. The walk then looks for the next sibling at the
  // wrong offset, and one of its checks must throw.
  broken[firstString] = static_cast<std::uint8_t>(broken[firstString] + 2);
  EXPECT_THROW(ParseVersionResource({broken.data(), broken.size()}), std::runtime_error);
}

// --- Export to a .bmp file

Bytes ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ExportBitmapTest, WritesAFileHeaderBeforeTheImage) {
  TempTree dir;
  for (const char* name : {"REGULAREXPRESSION", "REGULAREXPRESSIONINTERFACE"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = dir.path() / (std::string(name) + ".bmp");
    ASSERT_TRUE(Framework::ExportBitmap(name, file));
    const Bytes bytes = ReadFile(file);
    // A 14-byte file header plus the unchanged 1640-byte resource: 1654 bytes.
    ASSERT_EQ(bytes.size(), 14u + kPaletteImageSize);
    Reader in(bytes.data(), bytes.size());
    EXPECT_EQ(in.U8(), 'B');
    EXPECT_EQ(in.U8(), 'M');
    EXPECT_EQ(in.U32(), bytes.size()) << "file size";
    EXPECT_EQ(in.U32(), 0u) << "reserved";
    // The pixels start after the file header, the info header and the colour table: 14 + 40 + 1024
    // = 1078.
    EXPECT_EQ(in.U32(), 14u + kInfoHeaderSize + kColourTableSize) << "pixel offset";
    const ResourceView image = FindResource(ResourceType::Bitmap, name);
    EXPECT_TRUE(std::equal(bytes.begin() + 14, bytes.end(), image.data, image.data + image.size));
  }
}

TEST(ExportBitmapTest, RefusesWhatItCannotWrite) {
  TempTree dir;
  EXPECT_FALSE(Framework::ExportBitmap("NOSUCHIMAGE", dir.path() / "none.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.bmp"));
  // Export also fails when the target's parent directory does not exist.
  EXPECT_FALSE(Framework::ExportBitmap("REGULAREXPRESSION", dir.path() / "missing" / "x.bmp"));
  // Not a bitmap: the package information block has no bitmap header.
  EXPECT_TRUE(Framework::BitmapFileFromResource(FindResource(ResourceType::RawData, "PACKAGEINFO"))
                  .empty());
  // A header that promises more pixels than there are.
  const ResourceView image = FindResource(ResourceType::Bitmap, "REGULAREXPRESSION");
  // The view is one byte shorter than the pixels its header promises, so no file image is built.
  EXPECT_TRUE(Framework::BitmapFileFromResource({image.data, image.size - 1}).empty());
}

}  // namespace
