/*
 * Finds resources in the table of the package that registered one, and falls back to an empty
 * table when none has. Matches are by type and by name without regard to case.
 * BitmapFileFromResource checks a device-independent bitmap's header against its size and prefixes
 * a 14-byte file header to it, and ExportBitmap writes the result to disk.
 */
#include <RegexComponent/framework/Resources.h>

#include <atomic>
#include <fstream>

#include <boost/algorithm/string/predicate.hpp>

namespace Framework {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The loaded package's table, as it handed it over; null when there is none.
std::atomic<const ResourceTable& (*)()> gTable{nullptr};

// With no table registered, iteration sees an empty static table.
const ResourceTable& Table() {
  static const ResourceTable none;
  const auto table = gTable.load();
  return table != nullptr ? table() : none;
}

std::uint32_t GetU32(const std::uint8_t* p) {
  // p[3] is widened before the 24-bit shift so it cannot overflow a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void PutU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

void RegisterResources(const ResourceTable& (*table)()) { gTable.store(table); }

void UnregisterResources() { gTable.store(nullptr); }

ResourceView FindResource(ResourceType type, std::string_view name) {
  for (const Resource& resource : Table()) {
    // The first match wins, and no match gives an empty view.
    if (resource.type == type && boost::algorithm::iequals(resource.name, name)) {
      return {resource.bytes.data(), resource.bytes.size()};
    }
  }
  return {};
}

std::vector<ResourceEntry> ListResources() {
  std::vector<ResourceEntry> entries;
  for (const Resource& resource : Table()) {
    entries.push_back({resource.type, resource.name, resource.language, resource.bytes.size()});
  }
  return entries;
}

std::vector<std::uint8_t> BitmapFileFromResource(ResourceView dib) {
  constexpr std::size_t kInfoHeaderSize = 40;
  constexpr std::size_t kFileHeaderSize = 14;
  // Only the 40-byte info header layout is accepted.
  if (dib.size < kInfoHeaderSize || GetU32(dib.data) != kInfoHeaderSize) return {};
  const auto width = static_cast<std::int32_t>(GetU32(dib.data + 4));
  const auto height = static_cast<std::int32_t>(GetU32(dib.data + 8));
  const std::uint16_t bitsPerPixel = GetU16(dib.data + 14);
  const std::uint32_t coloursUsed = GetU32(dib.data + 32);
  // A negative height marks top-down rows, so only its magnitude is checked.
  if (width <= 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || height < -0xFFFF) return {};
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return {};
  // A used-colour count of zero means the full table for the depth.
  if (coloursUsed > (1u << bitsPerPixel)) return {};
  const std::size_t colours = coloursUsed != 0 ? coloursUsed : (1u << bitsPerPixel);
  // Rows are padded to 32 bits: a width of 10 at 4 bits per pixel gives (40 + 31) / 32 * 4 = 8
  // bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  // At 8 bits per pixel with a used-colour count of zero, the pixels start at 40 + 4 * 256 = 1064.
  const std::size_t pixelOffset = kInfoHeaderSize + 4 * colours;
  if (pixelOffset + rowBytes * rows > dib.size) return {};

  Bytes file;
  file.push_back('B');
  file.push_back('M');
  PutU32(file, static_cast<std::uint32_t>(kFileHeaderSize + dib.size));
  PutU32(file, 0);  // two reserved words
  // The pixel offset is counted from the start of the file, so it includes the file header.
  PutU32(file, static_cast<std::uint32_t>(kFileHeaderSize + pixelOffset));
  file.insert(file.end(), dib.data, dib.data + dib.size);
  return file;
}

bool ExportBitmap(std::string_view name, const std::filesystem::path& file) {
  const Bytes bytes = BitmapFileFromResource(FindResource(ResourceType::Bitmap, name));
  // Returns false for a missing or rejected resource, or when the file cannot be opened or
  // written.
  if (bytes.empty()) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace Framework
