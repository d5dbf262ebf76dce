#include "component/EngineFlags.h"

#include "component/SyntaxRewrite.h"

namespace RegexComponent {

namespace {

namespace rc = boost::regex_constants;

// The component's syntax word.
constexpr unsigned kEscapeInCharacterSets = 0x0001;
constexpr unsigned kCharacterClasses = 0x0002;
constexpr unsigned kIntervals = 0x0004;
constexpr unsigned kLimitedOperations = 0x0008;
constexpr unsigned kNewlineAsAlternationOperator = 0x0010;
constexpr unsigned kQuestionmarkPlusNotOperators = 0x0020;
constexpr unsigned kBracesNotOperators = 0x0040;
constexpr unsigned kParenthesesNotOperators = 0x0080;
constexpr unsigned kBackReferences = 0x0100;
constexpr unsigned kVerticalbarNotOperator = 0x0200;
constexpr unsigned kLiterals = 0x1000;
constexpr unsigned kCaseInsensitive = 0x2000;
constexpr unsigned kNoLocaleSpecificCollation = 0x4000;

// The component's match word.
constexpr unsigned kMatchShortest = 0x0400;

struct MatchBit {
  unsigned componentBit;
  rc::match_flag_type boostFlag;
};

// Every match element except MatchShortest, which decides the matching rule.
constexpr MatchBit kMatchBits[] = {
    {0x0001, rc::match_not_bol},         {0x0002, rc::match_not_eol},
    {0x0004, rc::match_not_bob},         {0x0008, rc::match_not_eob},
    {0x0010, rc::match_not_bow},         {0x0020, rc::match_not_eow},
    {0x0040, rc::match_not_dot_newline}, {0x0080, rc::match_not_dot_null},
    {0x0800, rc::match_not_null},        {0x1000, rc::match_continuous},
};

bool Has(unsigned word, unsigned element) { return (word & element) != 0; }

SyntaxRules RulesFor(unsigned word) {
  SyntaxRules rules;
  rules.escapesInSets = Has(word, kEscapeInCharacterSets);
  rules.characterClasses = Has(word, kCharacterClasses);
  rules.intervals = Has(word, kIntervals);
  rules.limitedOperations = Has(word, kLimitedOperations);
  rules.backslashPlusQuestion = Has(word, kQuestionmarkPlusNotOperators);
  rules.backslashBraces = Has(word, kBracesNotOperators);
  rules.backslashParentheses = Has(word, kParenthesesNotOperators);
  rules.backReferences = Has(word, kBackReferences);
  rules.backslashVerticalBar = Has(word, kVerticalbarNotOperator);
  return rules;
}

}  // namespace

EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord) {
  const rc::syntax_option_type caseFlag =
      Has(syntaxWord, kCaseInsensitive) ? rc::syntax_option_type(rc::icase) : 0u;
  if (Has(syntaxWord, kLiterals)) return {expression, rc::literal | caseFlag};

  rc::syntax_option_type flags = BoostTargetSyntax() | caseFlag;
  if (Has(syntaxWord, kNewlineAsAlternationOperator)) flags |= boost::regbase::newline_alt;
  if (!Has(syntaxWord, kNoLocaleSpecificCollation)) flags |= rc::collate;
  return {RewriteForBoost(expression, RulesFor(syntaxWord)), flags};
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

}  // namespace RegexComponent
