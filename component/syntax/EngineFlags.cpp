#include <RegexComponent/internal/syntax/EngineFlags.h>

#include <algorithm>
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

// The Perl text Boost 1.74 is given, token by token the caller's but for
// two constructs the engine cannot take as they are written:
// - A (?#...) comment right after a possessive repeat is left out: compiling
//   a++(?#c)b never returns (the engine's look past the comments after a
//   possessive repeat loops without moving on), and a comment matches nothing.
// - In a long text, a '{' that starts no interval, which Perl reads as the
//   character, is written \{: the engine compiles each bare one in time that
//   grows with the text before it (a megabyte of "{1" took over a minute).
// `origins` (when not null) maps each byte written to the caller's offset.
std::string PerlTextForBoost(const std::string& expression, std::vector<std::size_t>* origins) {
  using Kind = ExpressionToken::Kind;
  std::string text;
  std::size_t copied = 0;  // the caller's bytes before this are written
  const auto copyTo = [&](std::size_t to) {
    text.append(expression, copied, to - copied);
    for (std::size_t i = copied; origins != nullptr && i < to; ++i) origins->push_back(i);
    copied = to;
  };
  // Reading the tokens costs more than compiling a short expression, so it
  // is done only where one of the two can occur: the brace's cost grows with
  // the square of the text, and below kLongPerlText it stays under a few
  // milliseconds.
  constexpr std::size_t kLongPerlText = 4096;
  const bool comments = expression.find("(?#") != std::string::npos;
  const bool braces =
      expression.size() > kLongPerlText && expression.find('{') != std::string::npos;
  std::vector<ExpressionToken> tokens;
  if (comments || braces) tokens = Tokenize(expression, DialectOf(0, true));
  bool afterPossessive = false;
  for (const ExpressionToken& token : tokens) {
    const bool comment = token.kind == Kind::Comment;
    if (afterPossessive && comment && expression.compare(token.offset, 3, "(?#") == 0) {
      copyTo(token.offset);
      copied = token.offset + token.length;
    } else if (braces && token.kind == Kind::Literal && token.length == 1 && token.text == "{") {
      copyTo(token.offset);
      text += '\\';
      if (origins != nullptr) origins->push_back(token.offset);
    }
    if (!comment) afterPossessive = token.kind == Kind::Quantifier && token.possessive;
  }
  copyTo(expression.size());
  return text;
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
    PerlTextForBoost(expression, &origins);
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
  return {PerlTextForBoost(expression, nullptr), flags};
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
