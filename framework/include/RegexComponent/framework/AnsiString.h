#pragma once

#include <cstddef>
#include <string>

namespace Framework {

// The framework's 8-bit string. It may hold NUL bytes, but everything that
// crosses into a component goes through c_str(), so a NUL ends the text there.
class AnsiString {
 public:
  AnsiString() = default;
  // Copies the NUL-terminated text; a null pointer gives the empty string.
  AnsiString(const char* text)
      : text_(text ? text : "") {}  // NOLINT: implicit like the framework's
  // Copies exactly `length` bytes, embedded NULs included.
  AnsiString(const char* data, std::size_t length) : text_(data, length) {}

  // Returns the text as a NUL-terminated C string owned by this object.
  const char* c_str() const { return text_.c_str(); }
  // Returns the number of bytes held, NULs included.
  std::size_t Length() const { return text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Clear() { text_.clear(); }

  friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.text_ == b.text_; }
  friend bool operator!=(const AnsiString& a, const AnsiString& b) { return !(a == b); }

 private:
  std::string text_;
};

}  // namespace Framework
