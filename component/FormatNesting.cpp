#include <RegexComponent/internal/FormatNesting.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace RegexComponent {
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

}  // namespace

std::size_t FormatNestingDepth(std::string_view format) {
  // One entry per open group: the conditionals opened inside it, which its
  // `)` closes together with it.
  std::vector<std::size_t> groups;
  std::size_t depth = 0;
  std::size_t deepest = 0;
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
        groups.push_back(0);
        ++depth;
        break;
      case ')':
        // Outside every group a `)` ends the engine's parse: the rest of the
        // string is never read.
        if (groups.empty()) return deepest;
        depth -= groups.back() + 1;
        groups.pop_back();
        break;
      case '?':
        if (OpensConditional(format, i + 1)) {
          if (!groups.empty()) ++groups.back();
          ++depth;
        }
        break;
      default:
        break;
    }
    deepest = std::max(deepest, depth);
    ++i;
  }
  return deepest;
}

}  // namespace RegexComponent
