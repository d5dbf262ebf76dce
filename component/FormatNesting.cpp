#include <RegexComponent/internal/FormatNesting.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace RegexComponent::internal {
namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Characters the escape at `i` (a backslash) takes with it. Every escape takes
// the character after the backslash; `\cX` takes X as well, whatever it is,
// so `\c\(` leaves a real `(`. The engine reads the digits of `\x`, `\xHH`,
// `\x{...}` and octal escapes as well, but none of them is special here.
std::size_t EscapeLength(std::string_view f, std::size_t i) {
  if (i + 1 >= f.size()) return 1;
  if (f[i + 1] == 'c' && i + 2 < f.size()) return 3;
  return 2;
}

// Characters the `$` at `i` takes with it that could otherwise be special:
// `$$` is one dollar, and `$+{...}` takes everything up to the first `}`,
// brackets and backslashes included. The other forms (`$&`, `$1`, `${1}`,
// `$MATCH`, ...) take only letters, digits and braces.
std::size_t DollarLength(std::string_view f, std::size_t i) {
  if (i + 1 < f.size() && f[i + 1] == '$') return 2;
  if (i + 2 < f.size() && f[i + 1] == '+' && f[i + 2] == '{') {
    const std::size_t close = f.find('}', i + 3);
    if (close != std::string_view::npos) return close + 1 - i;
  }
  return 1;
}

// Whether the `?` before `i` starts a conditional. The engine reads up to two
// characters after it as a number through a stream, which also takes a sign
// or a space before one digit; `?{` reads a number or a group name in
// braces. Counting a few literal question marks too only errs upwards.
bool OpensConditional(std::string_view f, std::size_t i) {
  if (i >= f.size()) return false;
  if (IsDigit(f[i]) || f[i] == '{') return true;
  return i + 1 < f.size() && IsDigit(f[i + 1]);
}

// The levels the engine's parser has open while it reads a format string.
class Levels {
 public:
  void OpenGroup() {
    groups_.push_back(0);
    Open();
  }
  // A `)` at `i` closes the innermost group with the conditionals opened in
  // it. Returns false when no group is open: the engine's parse ends there.
  bool CloseGroup(std::size_t i) {
    if (i < nameEnd_) return true;
    if (groups_.empty()) return false;
    depth_ -= groups_.back() + 1;
    groups_.pop_back();
    return true;
  }
  // A conditional at `i` in `f`. `?{name}` names a group when the expression
  // has named groups, and the engine then skips the name, which may hold a
  // `)`: up to its `}` a `)` closes nothing, so that the count never falls
  // below the engine's, whichever way it reads the braces.
  void OpenConditional(std::string_view f, std::size_t i) {
    if (!groups_.empty()) ++groups_.back();
    Open();
    const std::size_t close = f[i + 1] == '{' ? f.find('}', i + 2) : 0;
    if (close != std::string_view::npos) nameEnd_ = std::max(nameEnd_, close);
  }
  std::size_t Deepest() const { return deepest_; }

 private:
  void Open() { deepest_ = std::max(deepest_, ++depth_); }

  // One entry per open group: the conditionals opened inside it.
  std::vector<std::size_t> groups_;
  std::size_t depth_ = 0;
  std::size_t deepest_ = 0;
  std::size_t nameEnd_ = 0;
};

}  // namespace

std::size_t FormatNestingDepth(std::string_view format) {
  Levels levels;
  std::size_t i = 0;
  while (i < format.size()) {
    switch (format[i]) {
      case '\\':
        i += EscapeLength(format, i);
        continue;
      case '$':
        i += DollarLength(format, i);
        continue;
      case '(':
        levels.OpenGroup();
        break;
      case ')':
        if (!levels.CloseGroup(i)) return levels.Deepest();
        break;
      case '?':
        if (OpensConditional(format, i + 1)) levels.OpenConditional(format, i);
        break;
      default:
        break;
    }
    ++i;
  }
  return levels.Deepest();
}

}  // namespace RegexComponent::internal
