#include <RegexComponent/internal/Escape.h>

#include <RegexComponent/FlagWords.h>

namespace RegexComponent::internal {

namespace {

using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table

bool Has(unsigned word, unsigned element) { return (word & element) != 0; }

// Whether `c` must be escaped to stand for itself in the component's own
// syntaxes. An operator that an element turns into a literal is left alone:
// under ParenthesesNotOperators a backslash would turn '(' into the operator.
bool IsOperator(char c, unsigned word) {
  const bool plusQuestion =
      !Has(word, kLimitedOperations) && !Has(word, kQuestionmarkPlusNotOperators);
  switch (c) {
    case '\\':
    case '.':
    case '[':
    case '*':
    case '^':
    case '$':
      return true;
    case '(':
    case ')':
      return !Has(word, kParenthesesNotOperators);
    case '+':
    case '?':
      return plusQuestion;
    case '|':
      return !Has(word, kLimitedOperations) && !Has(word, kVerticalbarNotOperator);
    case '{':
    case '}':
      return Has(word, kIntervals) && !Has(word, kBracesNotOperators);
    default:
      return false;
  }
}

// Perl's operators, and what (?x) would drop: '#' and blanks. A backslash
// before any of them stands for the character itself.
bool IsPerlOperator(char c) {
  switch (c) {
    case '\\':
    case '.':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case '*':
    case '+':
    case '?':
    case '|':
    case '^':
    case '$':
    case '#':
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string EscapeForSyntax(const std::string& text, unsigned syntaxWord, bool perlSyntax) {
  if (Has(syntaxWord, kLiterals)) return text;
  const bool newlineIsOperator = !perlSyntax && Has(syntaxWord, kNewlineAsAlternationOperator);
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    if (c == '\0') {
      escaped += "\\x{00}";  // a NUL would end the Expression property's text
    } else if (c == '\n' && newlineIsOperator) {
      escaped += "\\n";
    } else {
      if (perlSyntax ? IsPerlOperator(c) : IsOperator(c, syntaxWord)) escaped += '\\';
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace RegexComponent::internal
