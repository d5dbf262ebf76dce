#include <RegexComponent/internal/syntax/EngineFlags.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/internal/syntax/SyntaxRewrite.h>
#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

namespace {

namespace rc = boost::regex_constants;

using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table

struct MatchBit {
  unsigned componentBit;
  rc::match_flag_type boostFlag;
};

// Every match element except MatchShortest, which decides the matching rule.
constexpr MatchBit kMatchBits[] = {
    {kMatchNotBeginningOfLine, rc::match_not_bol},
    {kMatchNotEndOfLine, rc::match_not_eol},
    {kMatchNotBeginningOfBuffer, rc::match_not_bob},
    {kMatchNotEndOfBuffer, rc::match_not_eob},
    {kMatchNotBeginningOfWord, rc::match_not_bow},
    {kMatchNotEndOfWord, rc::match_not_eow},
    {kMatchNotDotNewline, rc::match_not_dot_newline},
    {kMatchNotDotNullCharacter, rc::match_not_dot_null},
    {kMatchNotNullString, rc::match_not_null},
    {kMatchContinuous, rc::match_continuous},
};

bool Has(unsigned word, unsigned element) { return (word & element) != 0; }

// Boost 1.74 never returns from compiling a possessive repeat followed by a
// (?#...) comment and then anything but a '(' or a repeat (a++(?#c)b): its
// look past the comments after a possessive repeat loops without moving on.
// A comment matches nothing, so such comments are left out of the text the
// engine sees; `origins` (when not null) maps each byte kept to its offset.
std::string WithoutCommentsAfterPossessives(const std::string& expression,
                                            std::vector<std::size_t>* origins) {
  using Kind = ExpressionToken::Kind;
  // The (?#...) comments to leave out, as [offset, end) spans in order.
  std::vector<std::pair<std::size_t, std::size_t>> dropped;
  if (expression.find("(?#") != std::string::npos) {
    Dialect perl;
    perl.perl = true;
    bool afterPossessive = false;
    for (const ExpressionToken& token : Tokenize(expression, perl)) {
      const bool comment = token.kind == Kind::Comment;
      if (afterPossessive && comment && expression.compare(token.offset, 3, "(?#") == 0) {
        dropped.emplace_back(token.offset, token.offset + token.length);
      }
      if (!comment) afterPossessive = token.kind == Kind::Quantifier && token.possessive;
    }
  }
  std::string kept;
  std::size_t from = 0;
  const auto keep = [&](std::size_t to) {
    kept.append(expression, from, to - from);
    for (std::size_t i = from; origins != nullptr && i < to; ++i) origins->push_back(i);
  };
  for (const auto& [offset, end] : dropped) {
    keep(offset);
    from = end;
  }
  keep(expression.size());
  return kept;
}

}  // namespace

EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord) {
  const rc::syntax_option_type caseFlag =
      Has(syntaxWord, kCaseInsensitive) ? rc::syntax_option_type(rc::icase) : 0u;
  if (Has(syntaxWord, kLiterals)) return {expression, rc::literal | caseFlag};

  rc::syntax_option_type flags = BoostTargetSyntax() | caseFlag;
  if (Has(syntaxWord, kNewlineAsAlternationOperator)) flags |= boost::regbase::newline_alt;
  if (!Has(syntaxWord, kNoLocaleSpecificCollation)) flags |= rc::collate;
  return {RewriteForBoost(expression, DialectOf(syntaxWord, false)), flags};
}

std::size_t CallerOffset(const std::string& expression, unsigned syntaxWord, bool perlSyntax,
                         std::size_t engineOffset) {
  // Literal text goes to the engine unchanged.
  if (Has(syntaxWord, kLiterals)) return std::min(engineOffset, expression.size());
  std::vector<std::size_t> origins;
  if (perlSyntax) {
    WithoutCommentsAfterPossessives(expression, &origins);
  } else {
    RewriteForBoost(expression, DialectOf(syntaxWord, false), &origins);
  }
  return engineOffset < origins.size() ? origins[engineOffset] : expression.size();
}

rc::match_flag_type TranslateMatchFlags(unsigned matchWord) {
  rc::match_flag_type flags = rc::match_default;
  for (const MatchBit& bit : kMatchBits) {
    if (Has(matchWord, bit.componentBit)) flags |= bit.boostFlag;
  }
  // The component promises the leftmost-longest match. match_posix asks
  // for it whatever syntax the expression was compiled with (the file
  // operations compile in Boost's default perl syntax); MatchShortest takes
  // the first match found instead.
  flags |= Has(matchWord, kMatchShortest) ? rc::match_any : rc::match_posix;
  return flags;
}

EngineExpression TranslatePerlSyntax(const std::string& expression, unsigned syntaxWord) {
  const rc::syntax_option_type caseFlag =
      Has(syntaxWord, kCaseInsensitive) ? rc::syntax_option_type(rc::icase) : 0u;
  if (Has(syntaxWord, kLiterals)) return {expression, rc::literal | caseFlag};
  rc::syntax_option_type flags = rc::perl | caseFlag;
  if (!Has(syntaxWord, kNoLocaleSpecificCollation)) flags |= rc::collate;
  return {WithoutCommentsAfterPossessives(expression, nullptr), flags};
}

rc::match_flag_type TranslatePerlMatchFlags(unsigned matchWord) {
  // MatchShortest is left out: Perl's rule already takes the first match in
  // its search order, and Boost's match_any would instead stop every greedy
  // repeat at its first success (a+ would match one 'a').
  rc::match_flag_type flags = TranslateMatchFlags(matchWord & ~kMatchShortest);
  flags &= ~rc::match_posix;
  return flags | rc::match_perl;
}

EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord,
                                 bool perlSyntax) {
  return perlSyntax ? TranslatePerlSyntax(expression, syntaxWord)
                    : TranslateSyntax(expression, syntaxWord);
}

rc::match_flag_type TranslateMatchFlags(unsigned matchWord, bool perlSyntax) {
  return perlSyntax ? TranslatePerlMatchFlags(matchWord) : TranslateMatchFlags(matchWord);
}

}  // namespace RegexComponent::internal
