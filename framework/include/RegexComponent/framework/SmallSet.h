#pragma once

#include <cstdint>

namespace Framework {

// The framework's small set over an enumeration: element n is bit n of a
// 16-bit mask (bit n mod 8 of byte n div 8 in memory, little-endian).
// Adding or removing an element that is already present or absent is a no-op.
template <typename Enum, Enum Low, Enum High>
class Set {
  static_assert(static_cast<int>(Low) >= 0 && static_cast<int>(High) < 16,
                "a small set holds at most 16 elements");

 public:
  Set() = default;

  // Builds a set from its 16-bit mask, as stored in a form file or a flag word.
  static Set FromBits(std::uint16_t bits) {
    Set s;
    s.bits_ = bits;
    return s;
  }
  std::uint16_t Bits() const { return bits_; }

  Set& operator<<(Enum e) {
    bits_ = static_cast<std::uint16_t>(bits_ | Mask(e));
    return *this;
  }
  Set& operator>>(Enum e) {
    bits_ = static_cast<std::uint16_t>(bits_ & ~Mask(e));
    return *this;
  }
  bool Contains(Enum e) const { return (bits_ & Mask(e)) != 0; }
  bool Empty() const { return bits_ == 0; }
  void Clear() { bits_ = 0; }

  // Equality covers all 16 bits, also those outside Low..High.
  friend bool operator==(Set a, Set b) { return a.bits_ == b.bits_; }
  friend bool operator!=(Set a, Set b) { return a.bits_ != b.bits_; }

 private:
  static std::uint16_t Mask(Enum e) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(e));
  }

  std::uint16_t bits_ = 0;
};

}  // namespace Framework
