#include <RegexComponent/FlagWords.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/regex.hpp>

namespace RegexComponent {

using internal::EngineExpression;
using internal::TranslateMatchFlags;
using internal::TranslateSyntax;
namespace {

namespace rc = boost::regex_constants;

using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table
constexpr unsigned kNoGroup = 0;

const std::string kNoMatch = "<no match>";
const std::string kInvalid = "<invalid>";

// Compiles `expression` the way the component does and returns the first
// match in `subject`, kNoMatch, or kInvalid when Boost rejects the text.
std::string Search(const std::string& expression, const std::string& subject, unsigned syntaxWord,
                   unsigned matchWord = 0) {
  const EngineExpression translated = TranslateSyntax(expression, syntaxWord);
  const boost::regex re(translated.text, translated.flags | rc::no_except);
  if (re.status() != 0) return kInvalid;
  boost::smatch match;
  if (!boost::regex_search(subject, match, re, TranslateMatchFlags(matchWord))) return kNoMatch;
  return match.str();
}

std::string WordName(unsigned word) {
  switch (word) {
    case kNoGroup:
      return "no group";
    case kBasic:
      return "Basic";
    case kExtended:
      return "Extended";
    case kNormal:
      return "Normal";
    default:
      return "word " + std::to_string(word);
  }
}

// --- Each syntax element alone and with each group ---------------------

// `with` is the result under group | element, `without` under the group
// with the element removed (for a member of the group, the group minus it).
struct ElementCase {
  const char* element;
  unsigned bit;
  std::vector<unsigned> groups;
  std::string expression;
  std::string subject;
  std::string with;
  std::string without;
};

void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.element << " " << c.expression; }

const std::vector<unsigned> kAllGroups = {kNoGroup, kNormal, kExtended, kBasic};
const std::vector<unsigned> kNotBasic = {kNoGroup, kNormal, kExtended};

const ElementCase kElementCases[] = {
    {"EscapeInCharacterSets", kEscapeInCharacterSets, kAllGroups, R"([\d])", "d5", "5", "d"},
    // Without escapes the list is [\] and the second ']' is plain text.
    {"EscapeInCharacterSets", kEscapeInCharacterSets, kAllGroups, R"([\]])", R"(\])", "]", R"(\])"},
    {"CharacterClasses", kCharacterClasses, kAllGroups, "[[:digit:]]", "d]5", "5", "d]"},
    {"Intervals", kIntervals, kNotBasic, "a{2}", "a{2} aa", "aa", "a{2}"},
    {"Intervals", kIntervals, {kBasic}, R"(a\{2\})", "a{2} aa", "aa", "a{2}"},
    {"LimitedOperations", kLimitedOperations, kAllGroups, "a+", "aa+", "a+", "aa"},
    {"LimitedOperations", kLimitedOperations, kAllGroups, "a|b", "b a|b", "a|b", "b"},
    {"LimitedOperations", kLimitedOperations, kNotBasic, "a?b", "b a?b", "a?b", "b"},
    {"NewlineAsAlternationOperator", kNewlineAsAlternationOperator, kAllGroups, "a\nb", "b", "b",
     kNoMatch},
    {"QuestionmarkPlusNotOperators", kQuestionmarkPlusNotOperators, kNotBasic, "a+", "aa+", "a+",
     "aa"},
    {"QuestionmarkPlusNotOperators", kQuestionmarkPlusNotOperators, kNotBasic, R"(a\+)", "aa+",
     "aa", "a+"},
    {"QuestionmarkPlusNotOperators", kQuestionmarkPlusNotOperators, kNotBasic, R"(xa\?b)", "xb",
     "xb", kNoMatch},
    {"BracesNotOperators",
     kBracesNotOperators,
     {kNormal, kExtended, kBasic},
     R"(a\{2\})",
     "a{2} aa",
     "aa",
     "a{2}"},
    {"BracesNotOperators",
     kBracesNotOperators,
     {kNormal, kExtended, kBasic},
     "a{2}",
     "a{2} aa",
     "a{2}",
     "aa"},
    {"ParenthesesNotOperators", kParenthesesNotOperators, kAllGroups, "(a)", "(a)", "(a)", "a"},
    {"ParenthesesNotOperators", kParenthesesNotOperators, kAllGroups, R"(\(a\))", "(a)", "a",
     "(a)"},
    {"BackReferences", kBackReferences, kNotBasic, R"((a)\1)", "a1 aa", "aa", "a1"},
    {"BackReferences", kBackReferences, {kBasic}, R"(\(a\)\1)", "a1 aa", "aa", "a1"},
    {"VerticalbarNotOperator", kVerticalbarNotOperator, kNotBasic, "a|b", "b a|b", "a|b", "b"},
    {"VerticalbarNotOperator", kVerticalbarNotOperator, kNotBasic, R"(a\|b)", "b a|b", "b", "a|b"},
    {"Literals", kLiterals, kAllGroups, "a.c", "abc a.c", "a.c", "abc"},
    {"Literals", kLiterals, kAllGroups, "[a", "[a", "[a", kInvalid},
    {"CaseInsensitive", kCaseInsensitive, kAllGroups, "abc", "ABC", "ABC", kNoMatch},
    {"CaseInsensitive", kCaseInsensitive, kAllGroups, "[a-c]", "C", "C", kNoMatch},
};

class ElementTest : public testing::TestWithParam<ElementCase> {};

TEST_P(ElementTest, ChangesTheMatchAloneAndWithEachGroup) {
  const ElementCase& c = GetParam();
  for (unsigned group : c.groups) {
    SCOPED_TRACE(WordName(group));
    EXPECT_EQ(Search(c.expression, c.subject, group | c.bit), c.with);
    EXPECT_EQ(Search(c.expression, c.subject, group & ~c.bit), c.without);
  }
}

INSTANTIATE_TEST_SUITE_P(EngineFlags, ElementTest, testing::ValuesIn(kElementCases),
                         [](const testing::TestParamInfo<ElementCase>& info) {
                           return std::string(info.param.element) + "_" +
                                  std::to_string(info.index);
                         });

// Combinations where one element takes precedence over another, so the
// second has no effect of its own.
struct PrecedenceCase {
  const char* why;
  unsigned word;
  std::string expression;
  std::string subject;
  std::string expected;
};

void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << c.why; }

class PrecedenceTest : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(PrecedenceTest, GivesTheDocumentedResult) {
  const PrecedenceCase& c = GetParam();
  SCOPED_TRACE(c.why);
  EXPECT_EQ(Search(c.expression, c.subject, c.word), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, PrecedenceTest,
    testing::Values(
        // LimitedOperations keeps + ? | ordinary in both spellings.
        PrecedenceCase{"Basic: \\+ stays literal", kBasic | kQuestionmarkPlusNotOperators, R"(a\+)",
                       "aa+", "a+"},
        PrecedenceCase{"Basic: \\? stays literal", kBasic | kQuestionmarkPlusNotOperators,
                       R"(xa\?)", "x xa?", "xa?"},
        PrecedenceCase{"Basic: \\| stays literal", kBasic | kVerticalbarNotOperator, R"(a\|b)",
                       "b a|b", "a|b"},
        // Without Intervals there are no bounded repeats in either spelling.
        PrecedenceCase{"no Intervals: \\{ literal", kBracesNotOperators, R"(a\{2\})", "aa a{2}",
                       "a{2}"},
        PrecedenceCase{"no Intervals: { literal", kBracesNotOperators, "a{2}", "aa a{2}", "a{2}"},
        // The whole text is literal, but case still folds.
        PrecedenceCase{"Literals with CaseInsensitive", kNormal | kLiterals | kCaseInsensitive,
                       "A.B", "axb a.b", "a.b"},
        PrecedenceCase{"Literals ignore the operator elements",
                       kBasic | kLiterals | kQuestionmarkPlusNotOperators, R"(\(a\+\))",
                       R"(x\(a\+\))", R"(\(a\+\))"}));

// Boost has no way to show collation under the C locale (and this machine
// has no other locale whose order differs from byte order for ranges), so
// only the flag choice is observable: collate exactly when the element is
// absent.
TEST(EngineFlags, NoLocaleSpecificCollationDropsCollate) {
  for (unsigned group : kAllGroups) {
    SCOPED_TRACE(WordName(group));
    const rc::syntax_option_type with =
        TranslateSyntax("[a-c]", group | kNoLocaleSpecificCollation).flags;
    const rc::syntax_option_type without =
        TranslateSyntax("[a-c]", group & ~kNoLocaleSpecificCollation).flags;
    EXPECT_EQ(with & rc::collate, 0u);
    EXPECT_NE(without & rc::collate, 0u);
  }
}

TEST(EngineFlags, NeverAddsNoExcept) {
  for (unsigned word : {kNoGroup, kNormal, kExtended, kBasic, kNormal | kLiterals, 0x7FFFu}) {
    EXPECT_EQ(TranslateSyntax("a", word).flags & rc::no_except, 0u) << WordName(word);
  }
}

// --- The usual escapes ---------------------------------------------------

struct EscapeCase {
  std::string expression;
  std::string subject;
  std::string expected;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.expression; }

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WorksUnderEveryGroup) {
  const EscapeCase& c = GetParam();
  for (unsigned group : {kNormal, kExtended, kBasic}) {
    EXPECT_EQ(Search(c.expression, c.subject, group), c.expected) << WordName(group);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, EscapeTest,
    testing::Values(EscapeCase{R"(\w\w*)", " ab_1 ", "ab_1"}, EscapeCase{R"(\d\d*)", "x42", "42"},
                    EscapeCase{R"(a\sb)", "a b", "a b"}, EscapeCase{R"(\bb\w*)", "ab bc", "bc"},
                    EscapeCase{R"(\<b)", "ab b", "b"}, EscapeCase{R"(a\nb)", "a\nb", "a\nb"},
                    EscapeCase{R"(a\tb)", "a\tb", "a\tb"},
                    // Braces of an escape are not repeat braces.
                    EscapeCase{R"(\x{41})", "A", "A"},
                    // \Q...\E is copied, not rewritten.
                    EscapeCase{R"(\Q(a){1}+\E)", "(a){1}+", "(a){1}+"}));

// --- Bracket expressions -------------------------------------------------

struct BracketCase {
  const char* why;
  unsigned word;
  std::string expression;
  std::string subject;
  std::string expected;
};

void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.why; }

class BracketTest : public testing::TestWithParam<BracketCase> {};

TEST_P(BracketTest, IsReadAsOneList) {
  const BracketCase& c = GetParam();
  SCOPED_TRACE(c.why);
  EXPECT_EQ(Search(c.expression, c.subject, c.word), c.expected);
}

// Basic lists have no escapes, so each backslash must reach Boost doubled:
// a misread list end shows as a wrong match or an invalid expression.
INSTANTIATE_TEST_SUITE_P(
    EngineFlags, BracketTest,
    testing::Values(
        BracketCase{"] first is a member", kNormal, "[]a]", "x]", "]"},
        BracketCase{"] after ^ is a member", kNormal, "[^]a]", "]ab", "b"},
        BracketCase{"] first, backslash member", kBasic, R"([]\])", R"(x\)", R"(\)"},
        BracketCase{"] after ^, backslash member", kBasic, R"([^]\])", R"(]\x)", "x"},
        BracketCase{"named class inside a list", kNormal, "[[:alpha:][:digit:]]", "-5", "5"},
        BracketCase{"] in a collating element", kBasic, R"([[.].]\])", R"(x\)", R"(\)"},
        BracketCase{"] in an equivalence class", kBasic, R"([[=]=]\])", R"(x\)", R"(\)"},
        BracketCase{"backslash as range start", kBasic, R"([\-a])", "_", "_"},
        // A range end is one character even when it is a '[' before ':'.
        BracketCase{"range ending in [", kExtended, R"([%-[:x:]\]])", "%]]", "%]]"},
        BracketCase{"escaped ] in Normal", kNormal, R"([\]]x)", "]x", "]x"},
        // \c] is one character, so the list goes on and [: is a member.
        BracketCase{"escape consumes ]", kNormal & ~kCharacterClasses, R"([\c][:a:])", "[", "["},
        BracketCase{"classes off: [ before : is a member", kBasic & ~kCharacterClasses, "[[:]x",
                    "[x", "[x"},
        BracketCase{"operators after a list are rewritten", kBasic, R"([]a]\(b\))", "]b", "]b"},
        BracketCase{"operators inside a list stay members", kBasic, "[(|+{]", "{", "{"}));

// --- Invalid expressions -------------------------------------------------

struct InvalidCase {
  std::string expression;
  unsigned invalidUnder;
  unsigned validUnder;  // a word under which the same text means something
  std::string subject;
  std::string match;  // what it matches in `subject` under validUnder
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.expression; }

class InvalidTest : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidTest, StaysInvalidWithoutThrowing) {
  const InvalidCase& c = GetParam();
  EXPECT_NO_THROW(EXPECT_EQ(Search(c.expression, c.subject, c.invalidUnder), kInvalid)
                  << WordName(c.invalidUnder));
  EXPECT_NO_THROW(EXPECT_EQ(Search(c.expression, c.subject, c.validUnder), c.match)
                  << WordName(c.validUnder));
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, InvalidTest,
    testing::Values(InvalidCase{"(", kNormal, kBasic, "(", "("},
                    InvalidCase{"a)", kNormal, kBasic, "a)", "a)"},
                    InvalidCase{R"(\()", kBasic, kNormal, "(", "("},
                    InvalidCase{"a{2,1}", kNormal, kBasic, "a{2,1}", "a{2,1}"},
                    InvalidCase{"a{2,1}", kExtended, kNoGroup, "a{2,1}", "a{2,1}"},
                    InvalidCase{R"(a\{2,1\})", kBasic, kNormal, "a{2,1}", "a{2,1}"},
                    InvalidCase{"a{x}", kNormal, kBasic, "a{x}", "a{x}"},
                    InvalidCase{"*a", kNormal, kNormal | kLiterals, "*a", "*a"},
                    InvalidCase{"[", kNormal, kNormal | kLiterals, "[", "["},
                    InvalidCase{"[", kBasic, kBasic | kLiterals, "[", "["},
                    InvalidCase{R"([a\])", kNormal, kBasic, R"(\)", R"(\)"},
                    InvalidCase{R"(a\)", kNormal, kNormal | kLiterals, R"(a\)", R"(a\)"},
                    InvalidCase{"[[:nope:]]", kNormal, kNormal & ~kCharacterClasses, "n]", "n]"},
                    InvalidCase{"[[:alpha:]", kNormal, kNormal | kLiterals, "[[:alpha:]",
                                "[[:alpha:]"},
                    InvalidCase{"[[.a]", kBasic, kBasic | kLiterals, "[[.a]", "[[.a]"},
                    InvalidCase{R"([\[:a])", kBasic, kNormal, ":", ":"},
                    InvalidCase{R"((a)\2)", kNormal, kNormal & ~kBackReferences, "a2", "a2"}));

// Every short string over the characters the rewriter treats specially,
// under words that switch each rule on and off: translating and compiling
// must never throw and must never read outside the text (run under the
// sanitizers). Under Normal nothing needs rewriting: Boost gets the text
// unchanged.
TEST(EngineFlags, ShortExpressionsNeverThrow) {
  const std::string alphabet = R"([]\^:-.=(){}|+?1a)";
  std::vector<std::string> expressions = {""};
  for (std::size_t begin = 0, length = 1; length <= 3; ++length) {
    const std::size_t end = expressions.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char c : alphabet) expressions.push_back(expressions[i] + c);
    }
    begin = end;
  }
  const unsigned words[] = {kNoGroup, kNormal, kExtended, kBasic, 0x03FF, 0x0274};
  for (unsigned word : words) {
    for (const std::string& expression : expressions) {
      EngineExpression translated;
      ASSERT_NO_THROW(translated = TranslateSyntax(expression, word)) << expression;
      if (word == kNormal) {
        ASSERT_EQ(translated.text, expression);
      }
      ASSERT_NO_THROW(boost::regex(translated.text, translated.flags | rc::no_except))
          << expression << " under " << WordName(word);
    }
  }
}

// Boost's own POSIX syntaxes read Basic and Extended text the same way the
// component does (Boost's extended lacks back-references, so no digits
// there), which makes them an independent check of the rewriting: every
// expression up to three characters long over the special characters must
// compile, fail, and match alike. Letters other than m and o are left out
// because the component keeps escapes such as \b that Boost's POSIX
// syntaxes lack.
struct OracleCase {
  const char* group;
  unsigned word;
  rc::syntax_option_type boostSyntax;
  std::string alphabet;
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.group; }

std::vector<std::string> AllStrings(const std::string& alphabet, std::size_t maxLength) {
  std::vector<std::string> strings;
  std::vector<std::string> previous = {""};
  for (std::size_t length = 1; length <= maxLength; ++length) {
    std::vector<std::string> current;
    for (const std::string& prefix : previous) {
      for (char c : alphabet) current.push_back(prefix + c);
    }
    strings.insert(strings.end(), current.begin(), current.end());
    previous = std::move(current);
  }
  return strings;
}

class BoostPosixOracleTest : public testing::TestWithParam<OracleCase> {};

TEST_P(BoostPosixOracleTest, AgreesOnEveryShortExpression) {
  const OracleCase& c = GetParam();
  const std::string subjects[] = {"mo", "mmo(m){1}", R"(m\o]+?|1:)", "[m]o1,(", "om1", "m{1,}"};
  const auto describe = [](const boost::regex& re, const std::string& subject,
                           rc::match_flag_type flags) {
    if (re.status() != 0) return kInvalid;
    boost::smatch match;
    return boost::regex_search(subject, match, re, flags) ? match.str() : kNoMatch;
  };
  for (const std::string& expression : AllStrings(c.alphabet, 3)) {
    const EngineExpression translated = TranslateSyntax(expression, c.word);
    const boost::regex ours(translated.text, translated.flags | rc::no_except);
    const boost::regex oracle(expression, c.boostSyntax | rc::no_except);
    for (const std::string& subject : subjects) {
      ASSERT_EQ(describe(ours, subject, TranslateMatchFlags(0)),
                describe(oracle, subject, rc::match_default))
          << expression << " on " << subject << " (rewritten as " << translated.text << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, BoostPosixOracleTest,
    testing::Values(OracleCase{"Basic", kBasic, rc::basic, R"(mo()\{}[]1,+?|:.)"},
                    OracleCase{"Extended", kExtended, rc::extended, R"(mo()\{}[],+?|:.)"}),
    [](const testing::TestParamInfo<OracleCase>& info) { return info.param.group; });

// --- Matching rule -------------------------------------------------------

struct RuleCase {
  unsigned word;
  std::string expression;
  std::string subject;
  std::string longest;
  std::string shortest;  // with MatchShortest: the first match found
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << WordName(c.word) << " " << c.expression;
}

class MatchingRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(MatchingRuleTest, LeftmostLongestUnlessMatchShortest) {
  const RuleCase& c = GetParam();
  SCOPED_TRACE(WordName(c.word));
  EXPECT_EQ(Search(c.expression, c.subject, c.word), c.longest);
  EXPECT_EQ(Search(c.expression, c.subject, c.word, kMatchShortest), c.shortest);
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, MatchingRuleTest,
    testing::Values(RuleCase{kNormal, "a|ab", "ab", "ab", "a"},
                    RuleCase{kExtended, "a|ab", "ab", "ab", "a"},
                    RuleCase{kNoGroup, "a|ab", "ab", "ab", "a"},
                    RuleCase{kNormal | kNewlineAsAlternationOperator, "a\nab", "ab", "ab", "a"},
                    // Boost's match_any also makes repeats lazy: the empty match
                    // at the start is found first.
                    RuleCase{kNormal, "a?(ab)?", "ab", "ab", ""},
                    RuleCase{kBasic, R"(a\{0,1\}\(ab\)\{0,1\})", "ab", "ab", ""},
                    // Only the longest alternative covers the whole subject.
                    RuleCase{kNormal, "Sam|Samwise", "Samwise", "Samwise", "Sam"}));

// The file operations compile in Boost's default (perl) syntax with the
// same match flags: there match_posix gives the same leftmost-longest rule,
// and Perl-only constructs still compile and match without throwing.
TEST(EngineFlags, MatchFlagsGiveTheSameRuleInBoostDefaultSyntax) {
  const auto search = [](const std::string& expression, const std::string& subject,
                         unsigned matchWord) {
    const boost::regex re(expression, rc::icase | rc::no_except);
    boost::smatch match;
    EXPECT_EQ(re.status(), 0) << expression;
    return boost::regex_search(subject, match, re, TranslateMatchFlags(matchWord)) ? match.str()
                                                                                   : kNoMatch;
  };
  EXPECT_EQ(search("a|ab", "AB", 0), "AB");
  EXPECT_EQ(search("a|ab", "AB", kMatchShortest), "A");
  EXPECT_NO_THROW(EXPECT_EQ(search("(?:a+?)(?=b)", "aab", 0), "aa"));
}

// --- Match word ----------------------------------------------------------

struct MatchBitCase {
  const char* element;
  unsigned bit;
  rc::match_flag_type boostFlag;
  std::string expression;
  std::string subject;
  std::string with;
  std::string without;
};

void PrintTo(const MatchBitCase& c, std::ostream* os) { *os << c.element; }

class MatchBitTest : public testing::TestWithParam<MatchBitCase> {};

TEST_P(MatchBitTest, MapsToTheBoostFlagOfTheSameMeaning) {
  const MatchBitCase& c = GetParam();
  EXPECT_NE(TranslateMatchFlags(c.bit) & c.boostFlag, rc::match_default);
  EXPECT_EQ(TranslateMatchFlags(0) & c.boostFlag, rc::match_default);
  EXPECT_EQ(Search(c.expression, c.subject, kNormal, c.bit), c.with);
  EXPECT_EQ(Search(c.expression, c.subject, kNormal, 0), c.without);
}

INSTANTIATE_TEST_SUITE_P(
    EngineFlags, MatchBitTest,
    testing::Values(
        MatchBitCase{"NotBeginningOfLine", 0x0001, rc::match_not_bol, "^a", "a", kNoMatch, "a"},
        MatchBitCase{"NotEndOfLine", 0x0002, rc::match_not_eol, "a$", "a", kNoMatch, "a"},
        MatchBitCase{"NotBeginningOfBuffer", 0x0004, rc::match_not_bob, R"(\`a)", "a", kNoMatch,
                     "a"},
        MatchBitCase{"NotEndOfBuffer", 0x0008, rc::match_not_eob, R"(a\')", "a", kNoMatch, "a"},
        MatchBitCase{"NotBeginningOfWord", 0x0010, rc::match_not_bow, R"(\<a)", "a", kNoMatch, "a"},
        MatchBitCase{"NotEndOfWord", 0x0020, rc::match_not_eow, R"(a\>)", "a", kNoMatch, "a"},
        MatchBitCase{"NotDotNewline", 0x0040, rc::match_not_dot_newline, "a.b", "a\nb", kNoMatch,
                     "a\nb"},
        MatchBitCase{"NotDotNull", 0x0080, rc::match_not_dot_null, "a.b", std::string("a\0b", 3),
                     kNoMatch, std::string("a\0b", 3)},
        MatchBitCase{"Shortest", 0x0400, rc::match_any, "a|ab", "ab", "a", "ab"},
        MatchBitCase{"NotNullString", 0x0800, rc::match_not_null, "x*", "ab", kNoMatch, ""},
        MatchBitCase{"Continuous", 0x1000, rc::match_continuous, "b", "ab", kNoMatch, "b"}),
    [](const testing::TestParamInfo<MatchBitCase>& info) { return info.param.element; });

TEST(EngineFlags, UnusedMatchBitsChangeNothing) {
  EXPECT_EQ(TranslateMatchFlags(0x0300), TranslateMatchFlags(0));
  EXPECT_EQ(TranslateMatchFlags(0xFFFF0000u), TranslateMatchFlags(0));
}

}  // namespace
}  // namespace RegexComponent
