#include <RegexComponent/internal/SyntaxRewrite.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace RegexComponent::internal {

boost::regex_constants::syntax_option_type BoostTargetSyntax() {
  // Perl syntax is the only Boost syntax that has every operator unescaped
  // and \w \d \s \b \< \> \n \t; no_perl_ex drops (?...), lazy repeats and
  // \g, which the component's syntax does not have, and makes Boost report
  // most malformed braces instead of reading them as text. Escapes inside
  // bracket expressions stay on: the rewriter relies on them to write a
  // literal '\' or a '[' before ':'.
  return boost::regbase::perl_syntax_group | boost::regbase::no_perl_ex;
}

namespace {

// Walks an expression once, left to right, and writes the Boost text.
// Characters the rules leave alone are copied unchanged.
class Rewriter {
 public:
  Rewriter(const std::string& in, const SyntaxRules& rules, std::vector<std::size_t>* origins)
      : in_(in), rules_(rules), origins_(origins) {
    out_.reserve(in.size() + in.size() / 4);
  }

  std::string Run() {
    while (pos_ < in_.size()) RewriteOne();
    return std::move(out_);
  }

 private:
  bool At(std::size_t i, char c) const { return i < in_.size() && in_[i] == c; }

  // Writes `c` for the input character at pos_.
  void Put(char c) {
    out_ += c;
    if (origins_ != nullptr) origins_->push_back(pos_);
  }

  // Writes `c` as an operator or, escaped, as a literal character.
  void Emit(char c, bool isOperator) {
    if (!isOperator) Put('\\');
    Put(c);
  }

  void Copy(std::size_t count) {
    count = std::min(count, in_.size() - pos_);
    out_.append(in_, pos_, count);
    if (origins_ != nullptr) {
      for (std::size_t i = 0; i < count; ++i) origins_->push_back(pos_ + i);
    }
    pos_ += count;
  }

  bool PlusQuestionOperators(bool escaped) const {
    return !rules_.limitedOperations && escaped == rules_.backslashPlusQuestion;
  }
  bool VerticalBarOperator(bool escaped) const {
    return !rules_.limitedOperations && escaped == rules_.backslashVerticalBar;
  }
  bool BraceOperators(bool escaped) const {
    return rules_.intervals && escaped == rules_.backslashBraces;
  }
  bool ParenthesisOperators(bool escaped) const { return escaped == rules_.backslashParentheses; }

  void RewriteOne() {
    const char c = in_[pos_];
    switch (c) {
      case '\\':
        RewriteEscape();
        return;
      case '[':
        RewriteBracketExpression();
        return;
      case '(':
      case ')':
        Emit(c, ParenthesisOperators(false));
        break;
      case '+':
      case '?':
        Emit(c, PlusQuestionOperators(false));
        break;
      case '|':
        Emit(c, VerticalBarOperator(false));
        break;
      case '{':
      case '}':
        Emit(c, BraceOperators(false));
        break;
      default:
        Put(c);
        break;
    }
    ++pos_;
  }

  // Length of the escape sequence at pos_ as Boost reads it, so that a
  // character it consumes (as in \c( or \x{7B}) is not taken for syntax.
  std::size_t EscapeLength(bool inBracket) const {
    const std::size_t next = pos_ + 1;
    if (next >= in_.size()) return 1;
    const char c = in_[next];
    if (c == 'c') return 3;
    const bool bracedArgument = c == 'x' || c == 'N' || (!inBracket && (c == 'p' || c == 'P'));
    if (bracedArgument && At(next + 1, '{')) {
      const std::size_t close = in_.find('}', next + 2);
      return close == std::string::npos ? in_.size() - pos_ : close - pos_ + 1;
    }
    return 2;
  }

  void RewriteEscape() {
    if (pos_ + 1 >= in_.size()) {  // a trailing backslash: Boost rejects it
      Copy(1);
      return;
    }
    const char c = in_[pos_ + 1];
    switch (c) {
      case '(':
      case ')':
        Emit(c, ParenthesisOperators(true));
        break;
      case '+':
      case '?':
        Emit(c, PlusQuestionOperators(true));
        break;
      case '|':
        Emit(c, VerticalBarOperator(true));
        break;
      case '{':
      case '}':
        Emit(c, BraceOperators(true));
        break;
      case 'Q':
        CopyQuotedSequence();
        return;
      default:
        if (c >= '1' && c <= '9' && !rules_.backReferences) {
          Put(c);  // without back-references \N stands for the digit
          break;
        }
        Copy(EscapeLength(false));
        return;
    }
    pos_ += 2;
  }

  // \Q...\E is literal text in Boost; copying it whole keeps the rewriter
  // from escaping characters inside it. Ends as Boost ends it: at the first
  // \E, skipping the character after every other backslash.
  void CopyQuotedSequence() {
    std::size_t i = pos_ + 2;
    for (;;) {
      const std::size_t slash = in_.find('\\', i);
      if (slash == std::string::npos || slash + 1 >= in_.size()) {
        Copy(in_.size() - pos_);
        return;
      }
      if (in_[slash + 1] == 'E') {
        Copy(slash + 2 - pos_);
        return;
      }
      i = slash + 1;
    }
  }

  // A bracket expression follows Boost's own reading of one: ']' right
  // after '[' or '[^' is a member, [:name:] [=x=] [.x.] are single items,
  // and an item may be followed by '-' and a range end. Only two things
  // change: a backslash that the rules make literal is doubled, and a '['
  // before ':' is escaped when named classes are off.
  void RewriteBracketExpression() {
    Copy(1);
    if (At(pos_, '^')) Copy(1);
    const std::size_t firstItem = pos_;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == ']' && pos_ != firstItem) {
        Copy(1);
        return;
      }
      const bool namedItem =
          c == '[' && (At(pos_ + 1, '=') || (At(pos_ + 1, ':') && rules_.characterClasses));
      if (namedItem) {
        CopyNamedItem();
        continue;
      }
      RewriteBracketAtom();
      if (At(pos_, '-') && pos_ + 1 < in_.size() && in_[pos_ + 1] != ']') {
        Copy(1);
        RewriteBracketAtom();
      }
    }
    // Unterminated: Boost sees the same unterminated list and reports it.
  }

  // One member of a bracket expression, or one end of a range.
  void RewriteBracketAtom() {
    const char c = in_[pos_];
    if (c == '\\') {
      if (rules_.escapesInSets) {
        Copy(EscapeLength(true));
      } else {
        Put('\\');
        Put('\\');
        ++pos_;
      }
    } else if (c == '[' && At(pos_ + 1, '.')) {
      CopyNamedItem();
    } else if (c == '[' && At(pos_ + 1, ':') && !rules_.characterClasses) {
      Emit('[', false);
      ++pos_;
    } else {
      Copy(1);
    }
  }

  // Copies [:name:], [=x=] or [.x.] at pos_. Like Boost, the name has at
  // least one character and ends at the next delimiter, which must be
  // followed by ']'. A malformed item is copied with the rest of the text,
  // so Boost stops on the same item.
  void CopyNamedItem() {
    const char delimiter = in_[pos_ + 1];
    const std::size_t nameStart = pos_ + 2;
    const std::size_t close =
        nameStart < in_.size() ? in_.find(delimiter, nameStart + 1) : std::string::npos;
    if (close == std::string::npos || !At(close + 1, ']')) {
      Copy(in_.size() - pos_);
      return;
    }
    Copy(close + 2 - pos_);
  }

  const std::string& in_;
  const SyntaxRules& rules_;
  std::vector<std::size_t>* origins_;  // null when nobody asks where a character came from
  std::string out_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string RewriteForBoost(const std::string& expression, const SyntaxRules& rules,
                            std::vector<std::size_t>* origins) {
  if (origins != nullptr) origins->clear();
  return Rewriter(expression, rules, origins).Run();
}

}  // namespace RegexComponent::internal
