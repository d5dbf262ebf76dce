/*
 * Carries arbitrary bytes in JSON. Well-formed UTF-8 goes through as a plain string, and any other
 * bytes become an object whose single "bytes" member holds padded base64. TextFromJson reverses
 * either form. IsUtf8 walks the input one sequence at a time with SequenceLength, and the base64
 * coder and decoder share one alphabet.
 */
#include "tools/rxc/TextJson.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace rxc {
namespace {

// A character's index here is its 6-bit value; DecodingTable inverts this.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each base64 character, -1 for characters outside the alphabet.
constexpr std::array<int, 256> DecodingTable() {
  std::array<int, 256> table{};
  // Everything starts invalid, '=' included, so padding is only accepted where Base64Decode skips
  // the lookup.
  for (int& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

// Returns the length of the UTF-8 sequence that starts at `bytes[i]`, or 0
// when it is not a well-formed one.
std::size_t SequenceLength(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;   // bounds of the second byte, which rule out
  unsigned char high = 0xBF;  // overlong forms, surrogates and values past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes 80–BF, C0 and C1 (which could only start overlong forms), and F5–FF start
    // no sequence.
    return 0;
  }
  // A sequence cut off by the end of the input is refused before any byte past the end is read.
  if (i + length > bytes.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // Every started group of three bytes yields four characters, e.g. 4 bytes give (4+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // A short final group is filled with zero bytes to make 24 bits.
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n input bytes give n+1 data characters, and the rest of the four are '='; e.g. n = 1 gives
      // two characters then "==".
      out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  static constexpr std::array<int, 256> kValues = DecodingTable();
  // A length that is not a multiple of four is refused; empty text decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding only at the end, one or two characters of it.
    std::size_t padding = 0;
    // For example, a last group "QQ==" has padding 2 and yields one byte. An '=' anywhere else is
    // looked up, gets -1, and fails.
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int value = k < 4 - padding ? kValues[static_cast<unsigned char>(text[i + k])] : 0;
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    for (std::size_t k = 0; k < 3 - padding; ++k) {
      out += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
  }
  return out;
}

Json TextToJson(std::string_view bytes) {
  // The empty text is valid UTF-8 and stays a plain string.
  if (IsUtf8(bytes)) return std::string(bytes);
  Json value = Json::object();
  value["bytes"] = Base64Encode(bytes);
  return value;
}

std::optional<std::string> TextFromJson(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Only an object whose single member is "bytes" counts as the base64 form.
  if (!value.is_object() || value.size() != 1 || !value.contains("bytes")) return std::nullopt;
  const Json& bytes = value["bytes"];
  if (!bytes.is_string()) return std::nullopt;
  return Base64Decode(bytes.get_ref<const std::string&>());
}

}  // namespace rxc
