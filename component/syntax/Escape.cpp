#include <RegexComponent/internal/syntax/Escape.h>

#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

std::string EscapeForSyntax(const std::string& text, unsigned syntaxWord, bool perlSyntax) {
  const Dialect dialect = DialectOf(syntaxWord, perlSyntax);
  if (dialect.literal) return text;
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    if (c == '\0') {
      escaped += "\\x{00}";  // a NUL would end the Expression property's text
    } else if (c == '\n' && dialect.newlineAlternates) {
      escaped += "\\n";  // readable, where a backslash before the newline is not
    } else {
      // Only a byte that is syntax unescaped: under ParenthesesNotOperators
      // and the like, a backslash would turn a literal into the operator.
      if (IsSyntaxByte(c, dialect)) escaped += '\\';
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace RegexComponent::internal
