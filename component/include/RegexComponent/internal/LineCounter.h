#pragma once

#include <cstring>

namespace RegexComponent::internal {

// Line number and line start of a position in a text: 1 plus the newlines
// (code 10) before it, and the offset of the character after the last of them.
// A carriage return is an ordinary character, so CR LF counts once.
struct LinePosition {
  unsigned index = 1;
  unsigned start = 0;
};

// Reports line positions for positions that never move backwards, counting
// only the newlines since the previous call, so a walk over all matches of a
// text stays linear in its length.
class LineCounter {
 public:
  explicit LineCounter(const char* text) : text_(text), counted_(text) {}

  // Returns the line position of `p`; `p` must not precede the previous `p`.
  LinePosition At(const char* p) {
    while (counted_ < p) {
      const void* newline = std::memchr(counted_, '\n', static_cast<std::size_t>(p - counted_));
      if (newline == nullptr) break;
      ++line_.index;
      counted_ = static_cast<const char*>(newline) + 1;
      line_.start = static_cast<unsigned>(counted_ - text_);
    }
    counted_ = p;
    return line_;
  }

 private:
  const char* text_;
  const char* counted_;
  LinePosition line_;
};

}  // namespace RegexComponent::internal
