#include <RegexComponent/internal/syntax/SyntaxRewrite.h>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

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

using Kind = ExpressionToken::Kind;

// The characters whose meaning the classic words choose by escaping.
bool IsSwitchable(char c) { return std::string_view("(){}|+?").find(c) != std::string_view::npos; }

// Writes the Boost text token by token. A token keeps its text unless the
// dialect reads one of ( ) { } | + ? differently from Boost: an operator is
// then written bare and a literal escaped.
class Rewriter {
 public:
  Rewriter(const std::string& in, const Dialect& dialect, std::vector<std::size_t>* origins)
      : in_(in), dialect_(dialect), origins_(origins) {
    out_.reserve(in.size() + in.size() / 4);
  }

  std::string Run() {
    for (const ExpressionToken& token : Tokenize(in_, dialect_)) Rewrite(token);
    return std::move(out_);
  }

 private:
  void Put(char c, std::size_t origin) {
    out_ += c;
    if (origins_ != nullptr) origins_->push_back(origin);
  }
  void Copy(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) Put(in_[i], i);
  }

  void Rewrite(const ExpressionToken& token) {
    const std::size_t from = token.offset;
    const std::size_t to = token.offset + token.length;
    if (token.kind == Kind::Bracket || (token.kind == Kind::Error && in_[from] == '[')) {
      RewriteBracket(from, to);
    } else if (token.kind == Kind::Literal && token.length <= 2 && IsSwitchable(in_[to - 1])) {
      Put('\\', from);  // a literal here, an operator to Boost
      Put(in_[to - 1], from);
    } else if (token.kind == Kind::Literal && token.length == 2 && in_[from + 1] >= '1' &&
               in_[from + 1] <= '9') {
      Put(in_[from + 1], from + 1);  // without back-references \N stands for the digit
    } else if (token.kind == Kind::Literal ||
               (token.kind == Kind::Alternation && in_[from] == '\n')) {
      Copy(from, to);
    } else {
      CopyOperator(from, to);
    }
  }

  // An operator: a backslash that made one of ( ) { } | + ? an operator is
  // dropped, since Boost reads them bare; the operator stands where the
  // caller's escape began.
  void CopyOperator(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (in_[i] == '\\' && i + 1 < to) {
        const bool operatorEscape = IsSwitchable(in_[i + 1]);
        if (!operatorEscape) Put('\\', i);  // an escape of anything else is kept whole
        Put(in_[i + 1], operatorEscape ? i : i + 1);
        ++i;
      } else {
        Put(in_[i], i);
      }
    }
  }

  // Members keep their text, but two: a backslash that the dialect makes a
  // member is doubled, and a '[' before ':' is escaped where named classes
  // are off.
  void RewriteBracket(std::size_t from, std::size_t to) {
    std::size_t written = from;
    for (const BracketMember& member : BracketMembers(in_, from, dialect_)) {
      Copy(written, member.offset);
      const std::size_t i = member.offset;
      if (in_[i] == '\\' && !dialect_.rules.escapesInSets) {
        Put('\\', i);
        Put('\\', i);
      } else if (in_[i] == '[' && member.end == i + 1 && !dialect_.rules.characterClasses &&
                 i + 1 < in_.size() && in_[i + 1] == ':') {
        Put('\\', i);
        Put('[', i);
      } else {
        Copy(i, member.end);
      }
      written = member.end;
    }
    Copy(written, to);
  }

  const std::string& in_;
  const Dialect& dialect_;
  std::vector<std::size_t>* origins_;  // null when nobody asks where a character came from
  std::string out_;
};

// Whether the rules are Boost's target syntax itself (the Normal word's):
// then every token keeps its text, and compiling needs no tokens at all.
bool RulesOfTheTarget(const SyntaxRules& r) {
  const SyntaxRules target;
  const auto fields = [](const SyntaxRules& x) {
    return std::tie(x.escapesInSets, x.characterClasses, x.intervals, x.limitedOperations,
                    x.backslashPlusQuestion, x.backslashBraces, x.backslashParentheses,
                    x.backReferences, x.backslashVerticalBar);
  };
  return fields(r) == fields(target);
}

}  // namespace

std::string RewriteForBoost(const std::string& expression, const Dialect& dialect,
                            std::vector<std::size_t>* origins) {
  if (origins != nullptr) origins->clear();
  if (RulesOfTheTarget(dialect.rules)) {
    for (std::size_t i = 0; origins != nullptr && i < expression.size(); ++i) {
      origins->push_back(i);
    }
    return expression;
  }
  return Rewriter(expression, dialect, origins).Run();
}

}  // namespace RegexComponent::internal
