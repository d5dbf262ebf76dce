/*
 * Drives a RegularExpression component with Perl syntax switched on and off, and checks what each
 * operation reports. Each case sets options, match options, expression and subject, then runs
 * Search, Grep, Merge, Split, GrepFiles or FindFiles and reads back the matching strings, events
 * or error state. Several checks rely on shared state inside the component: changing the syntax
 * marks a compiled expression stale, and ParseExpression returns true when compiling fails.
 * GetMatchingStrings is read as the whole match, then one entry per group, then three trailing
 * entries, the second to last of which is the text before the match.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// --- What Perl syntax adds, and which options still count under it.

struct PerlSyntaxTestHandlers {
  // Does nothing; it exists only so OnReplacing can be bound and Merge runs with a replacing
  // handler attached.
  void Replace(TObject*, const CPPStringArray&, unsigned, unsigned, std::string&, bool&) {}
};

// One row of the Search table: how to configure the component, and what Search and
// GetMatchingStrings must give back.
struct PerlCase {
  const char* name;
  std::string expression;
  std::string subject;
  std::vector<Custom::Options> added;    // added to the default ExpressionOptions
  std::vector<Custom::Matches> matches;  // added to MatchDefault in MatchOptions
  // Expected result of Search; when false, no other expected field is checked.
  bool found;
  std::string match;                // whole match
  std::string prefix;               // text before it
  std::vector<std::string> groups;  // groups 1..n
};

// Makes gtest print only the case name on failure, not the raw bytes of the struct.
void PrintTo(const PerlCase& c, std::ostream* os) { *os << c.name; }

class PerlSearch : public testing::TestWithParam<PerlCase> {};

TEST_P(PerlSearch, FindsThePerlMatchAndItsGroups) {
  const PerlCase& c = GetParam();
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  // Starts from the component defaults and adds each listed option with <<, so kNone leaves the
  // defaults untouched.
  Custom::OptionSet options = DefaultOptions();
  for (Custom::Options o : c.added) options << o;
  component.SetOptions(options);
  Custom::MatchSet matches = Custom::DefaultMatchOptions();
  for (Custom::Matches m : c.matches) matches << m;
  component.SetMatches(matches);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(c.subject.c_str());
  // Streaming the expression error shows why compiling failed when Search returns false
  // unexpectedly.
  ASSERT_EQ(component.Search(), c.found) << component.GetExpressionError();
  if (!c.found) return;
  const CPPStringArray parts = component.GetMatchingStrings();
  // One entry for the whole match, one per group and three trailing ones; NamedGroups has two
  // groups, so it expects 6 entries.
  ASSERT_EQ(parts.size(), c.groups.size() + 4);
  EXPECT_EQ(parts[0], c.match);
  // Drops the first entry and the last three, which leaves exactly groups 1..n.
  EXPECT_EQ(std::vector<std::string>(parts.begin() + 1, parts.end() - 3), c.groups);
  // The second to last entry holds the text before the match, for example "on " in the NamedGroups
  // row.
  EXPECT_EQ(parts[parts.size() - 2], c.prefix);
}

using O = Custom;
// Empty lists that stand for "nothing added" in the options and match options columns.
const std::vector<Custom::Options> kNone;
const std::vector<Custom::Matches> kDefault;

// The rows stay one case each, as written.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Constructs, PerlSearch,
    testing::Values(
        PerlCase{"LazyRepeat", "a.*?b", "axbyb", kNone, kDefault, true, "axb", "", {}},
        PerlCase{"GreedyRepeat", "a.*b", "axbyb", kNone, kDefault, true, "axbyb", "", {}},
        PerlCase{"LazyInterval", "x{2,}?", "xxxx", kNone, kDefault, true, "xx", "", {}},
        PerlCase{"Lookahead", "foo(?=bar)", "foobaz foobar", kNone, kDefault, true, "foo",
                 "foobaz ", {}},
        PerlCase{"NegativeLookahead", "foo(?!bar)", "foobar foobaz", kNone, kDefault, true,
                 "foo", "foobar ", {}},
        PerlCase{"Lookbehind", "(?<=\\$)[0-9]+", "cost 7 $42", kNone, kDefault, true, "42",
                 "cost 7 $", {}},
        PerlCase{"NegativeLookbehind", "(?<![$0-9])[0-9]+", "$42 and 17", kNone, kDefault, true,
                 "17", "$42 and ", {}},
        PerlCase{"NamedGroups", "(?<year>[0-9]{4})-(?'month'[0-9]{2})", "on 2024-05-17", kNone,
                 kDefault, true, "2024-05", "on ", {"2024", "05"}},
        PerlCase{"NamedBackReference", "(?<q>['\"]).*?\\k<q>", "say 'hi' \"x\"", kNone,
                 kDefault, true, "'hi'", "say ", {"'"}},
        PerlCase{"InlineCaseInsensitive", "(?i)abc", "xABC", kNone, kDefault, true, "ABC", "x",
                 {}},
        PerlCase{"ScopedModifier", "a(?i:b)c", "aBC aBc", kNone, kDefault, true, "aBc", "aBC ",
                 {}},
        PerlCase{"ExtendedModifier", "(?x) a b  # comment\n c", "abc", kNone, kDefault, true,
                 "abc", "", {}},
        PerlCase{"ClassEscapes", "\\d+\\s\\w+", "x 12 ab!", kNone, kDefault, true, "12 ab", "x ",
                 {}},
        PerlCase{"NonCapturingGroup", "(?:ab)+(c)", "ababc", kNone, kDefault, true, "ababc", "",
                 {"c"}},
        PerlCase{"AtomicGroupGivesNothingBack", "(?>a+)ab", "aaab", kNone, kDefault, false, "", "",
                 {}},
        PerlCase{"Conditional", "(<)?a(?(1)>|!)", "a! <a>", kNone, kDefault, true, "a!", "",
                 {""}},
        PerlCase{"BranchResetSharesTheIndex", "(?|(a)|(b))c", "bc", kNone, kDefault, true, "bc",
                 "", {"b"}},
        // Perl takes the first alternative that matches, not the longest.
        PerlCase{"LeftmostFirst", "a|ab", "ab", kNone, kDefault, true, "a", "", {}},
        PerlCase{"LeftmostFirstInGroups", "(a|ab)(b*)", "abb", kNone, kDefault, true, "abb", "",
                 {"a", "bb"}},
        // Options that still count.
        PerlCase{"CaseInsensitiveApplies", "ab(?=c)", "xABC", {O::CaseInsensitive}, kDefault,
                 true, "AB", "x", {}},
        PerlCase{"LiteralsApplies", "a.c(", "abc a.c(", {O::Literals}, kDefault, true, "a.c(",
                 "abc ", {}},
        // Dot and anchors keep the component's defaults; the modifiers change them.
        PerlCase{"DotMatchesNewline", "a.b", "a\nb", kNone, kDefault, true, "a\nb", "", {}},
        PerlCase{"DotAllOff", "(?-s)a.b", "a\nb axb", kNone, kDefault, true, "axb", "a\nb ", {}},
        PerlCase{"AnchorsAtLines", "^b$", "a\nb\nc", kNone, kDefault, true, "b", "a\n", {}},
        PerlCase{"MultiLineOff", "(?-m)^b", "a\nb", kNone, kDefault, false, "", "", {}},
        PerlCase{"MatchNotDotNewlineApplies", "a.b", "a\nb axb", kNone,
                 {O::MatchNotDotNewline}, true, "axb", "a\nb ", {}},
        PerlCase{"MatchNotBeginningOfLineApplies", "^a", "ab\na", kNone,
                 {O::MatchNotBeginningOfLine}, true, "a", "ab\n", {}},
        PerlCase{"MatchNotNullStringApplies", "x*", "ab", kNone, {O::MatchNotNullString},
                 false, "", "", {}},
        // Options that Perl syntax ignores.
        PerlCase{"MatchShortestIgnored", "a+", "aaa", kNone, {O::MatchShortest}, true, "aaa", "",
                 {}},
        PerlCase{"BasicIgnored", "(a)+|x", "aa", {O::Basic}, kDefault, true, "aa", "", {"a"}},
        PerlCase{"ParenthesesNotOperatorsIgnored", "(a)", "a", {O::ParenthesesNotOperators},
                 kDefault, true, "a", "", {"a"}},
        PerlCase{"NewlineAlternationIgnored", "a\nb", "b a\nb", {O::NewlineAsAlternationOperator},
                 kDefault, true, "a\nb", "b ", {}}),
    [](const testing::TestParamInfo<PerlCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(PerlSyntax, ClassicSyntaxKeepsRefusingPerlConstructsAndTheLongestRule) {
  // A named group, a lazy repeat, a lookahead and an inline modifier: each of them compiles only
  // under Perl syntax.
  const char* perlOnly[] = {"(?<year>[0-9]{4})", "a.*?b", "foo(?=bar)", "(?i)abc"};
  for (const char* expression : perlOnly) {
    RegularExpression component(nullptr);
    component.SetExpression(expression);
    component.SetStringToMatch("abc");
    // Under the classic syntax each one fails to compile, so Search returns false and leaves an
    // error message behind.
    EXPECT_FALSE(component.Search()) << expression;
    EXPECT_NE(component.GetExpressionError(), "") << expression;
    component.SetPerlSyntax(true);
    // ParseExpression returns false on success, so this checks that each expression compiles once
    // Perl syntax is on.
    EXPECT_FALSE(component.ParseExpression()) << expression << " compiles under PerlSyntax";
  }
  RegularExpression component(nullptr);
  component.SetExpression("(a|ab)(b*)");
  component.SetStringToMatch("abb");
  ASSERT_TRUE(component.Search());
  // The classic syntax takes the longest alternative, so group 1 is "ab" and b* takes the last
  // "b"; the match covers the whole subject.
  EXPECT_EQ(component.GetMatchingStrings(), (CPPStringArray{"abb", "ab", "b", "", "", ""}))
      << "leftmost-longest without PerlSyntax";
  // The changed syntax forces a recompile on the next Search; Perl takes "a" first, which leaves
  // "bb" for group 2.
  component.SetPerlSyntax(true);
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings(), (CPPStringArray{"abb", "a", "bb", "", "", ""}));
}

TEST(PerlSyntax, ChangingItMarksTheExpressionStaleAndTheSameValueDoesNot) {
  RegularExpression component(nullptr);
  EXPECT_FALSE(component.PerlSyntax());
  component.SetExpression("(a)(b)");
  ASSERT_FALSE(component.ParseExpression());
  // The whole match plus two groups gives 3.
  ASSERT_EQ(component.NumberOfSubexpressions(), 3u);
  // Recorded so the check below can prove that exactly one compile followed.
  const unsigned long compiles = component.CompileCount();
  // Setting the value the component already has must leave the compiled expression in place.
  component.SetPerlSyntax(false);
  EXPECT_EQ(component.NumberOfSubexpressions(), 3u) << "unchanged value, still compiled";
  component.SetPerlSyntax(true);
  // After a real change the component reports no subexpressions until it is compiled again.
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u) << "changed value, stale";
  ASSERT_FALSE(component.ParseExpression());
  // Only the ParseExpression after the real change compiled; the set with an unchanged value added
  // nothing.
  EXPECT_EQ(component.CompileCount(), compiles + 1);
  component.SetPerlSyntax(false);
  EXPECT_EQ(component.NumberOfSubexpressions(), 0u);
}

TEST(PerlSyntax, GrepAndMergeWalkThePerlMatches) {
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  // The lazy +? stops at the first '>', so "<a>", "<b>" and "<c>" are three matches; a greedy +
  // would join "<a><b>" into one.
  component.SetExpression("<.+?>");
  component.SetStringToMatch("<a><b> <c>");
  EventRecorder recorder;
  recorder.Attach(component);
  EXPECT_EQ(component.Grep(), 3u);
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[2].parts[0], "<c>");
  // $& inserts the whole match; with merge copy on, the text between matches (the single space) is
  // copied through, which gives "[<a>][<b>] [<c>]".
  component.SetFormatString("[$&]");
  component.SetMergeCopy(true);
  std::string merged;
  component.Merge(merged);
  EXPECT_EQ(merged, "[<a>][<b>] [<c>]");
}

// Perl expressions the engine refuses or gives up on: every operation,
// the added ones included, reports it as the classic syntax does.
TEST(PerlSyntax, HostileExpressionsGiveAClearOutcome) {
  std::string deep;
  // Wraps the string in 400 nested non-capturing groups, each pass adding "(?:" in front and ")"
  // behind.
  for (int i = 0; i < 400; ++i) deep.insert(0, "(?:").append(")");
  // A recursion, a lookbehind of varying length and the deep nesting are each expected to fail to
  // compile.
  for (const std::string& refused : {std::string("(?R)"), std::string("(?<=a+)b"), deep}) {
    RegularExpression component(nullptr);
    component.SetPerlSyntax(true);
    component.SetExpression(refused.c_str());
    component.SetStringToMatch("aab");
    // True here means compiling failed.
    EXPECT_TRUE(component.ParseExpression()) << refused;
    EXPECT_NE(component.GetExpressionError(), "") << refused;
    // Starts non-empty so the check below shows that Split clears the output even when it cannot
    // run.
    CPPStringArray pieces = {"stale"};
    EXPECT_EQ(component.Split(pieces), 0u);
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(component.GroupNames().empty());
  }

  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  // (a|aa)* can split a run of a's in very many ways, and the subject holds no 'c'; the expression
  // compiles, but each operation below is expected to throw std::runtime_error.
  component.SetExpression("(a|aa)*c");
  component.SetStringToMatch(std::string(40, 'a').c_str());
  ASSERT_FALSE(component.ParseExpression());
  EXPECT_THROW(component.Search(), std::runtime_error);
  CPPStringArray pieces = {"stale"};
  EXPECT_THROW(component.Split(pieces), std::runtime_error);
  EXPECT_TRUE(pieces.empty());
  PerlSyntaxTestHandlers handlers;
  // With a replacing handler bound, Merge must still throw rather than hand a partial result to
  // the handler.
  component.OnReplacing = ReplacingEvent::Bind<&PerlSyntaxTestHandlers::Replace>(&handlers);
  std::string merged = "stale";
  EXPECT_THROW(component.Merge(merged), std::runtime_error);
  // The output is emptied even though Merge throws.
  EXPECT_EQ(merged, "");
}

// Where a broken Perl expression fails, in the caller's text: the engine's
// own offsets, as Perl expressions reach it unrewritten. A front end draws
// its caret there, so an offset that drifts shows the wrong place.
struct PerlErrorCase {
  const char* expression;
  // Position in the expression text where the error is reported; -1 means there is none.
  std::ptrdiff_t offset;
};

class PerlErrorOffset : public testing::TestWithParam<PerlErrorCase> {};

TEST_P(PerlErrorOffset, PointsAtTheFault) {
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression(GetParam().expression);
  // True means compiling failed, which every row expects.
  ASSERT_TRUE(component.ParseExpression()) << "compiled";
  EXPECT_NE(component.GetExpressionError(), "");
  EXPECT_EQ(component.GetExpressionErrorOffset(), GetParam().offset)
      << component.GetExpressionError();
  component.SetPerlSyntax(false);
  // Switching the syntax drops the previous compile's error offset.
  EXPECT_EQ(component.GetExpressionErrorOffset(), -1) << "a change of syntax clears it";
}

// Offsets count from 0 in the caller's text; "a(?=b" has 5 characters, so 5 points just past its
// end.
INSTANTIATE_TEST_SUITE_P(
    PerlSyntax, PerlErrorOffset,
    testing::Values(PerlErrorCase{"abc)", 3},            // the stray ')'
                    PerlErrorCase{"a(?z)b", 1},          // an unknown (?...) starts at '('
                    PerlErrorCase{"a(?=b", 5},           // lookahead never closed: the end
                    PerlErrorCase{"(?<n>a", 6},          // named group never closed
                    PerlErrorCase{"ab(?<n>c{2,1}", 11},  // inside the repeat range
                    PerlErrorCase{"(?<n>a)\\k<m>", 11},  // back reference to no such name
                    PerlErrorCase{"a[b", 3},             // list never closed
                    PerlErrorCase{"a\\", 2},             // escape with nothing after it
                    PerlErrorCase{"(?<=a+)b", 0}));      // lookbehind of no fixed length

TEST(PerlSyntax, ManyNamedGroups) {
  std::string expression;
  // 10000 optional groups named n0 to n9999, each matching "a".
  for (int i = 0; i < 10000; ++i) expression += "(?<n" + std::to_string(i) + ">a)?";
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression(expression.c_str());
  const std::vector<std::string> names = component.GroupNames();
  // Entry 0 stands for the whole match, so 10000 named groups give 10001 names, and n4321 has
  // index 4322.
  ASSERT_EQ(names.size(), 10001u);
  EXPECT_EQ(names[10000], "n9999");
  EXPECT_EQ(component.GroupIndex("n4321"), 4322);
}

// Fixture with a temporary directory: a.txt holds "$12" after a dollar sign, and b.txt holds no
// digits at all.
class PerlFileOperations : public testing::Test, protected TempTree {
 protected:
  void SetUp() override {
    Write("a.txt", "price: $12 and 7\n");
    Write("b.txt", "no price\n");
    // Matches digits that follow '$', which needs a lookbehind.
    component.SetExpression("(?<=\\$)\\d+");
    component.SetFilesToMatch(At("*.txt").c_str());
    component.OnGreppingFiles = GreppingFilesEvent::Bind<&PerlFileOperations::OnGrep>(this);
  }
  // Records the whole match and its offset for each file hit.
  void OnGrep(TObject*, AnsiString, const CPPStringArray& parts, CPPUnsignedArray positions,
              bool&) {
    texts.push_back(parts[0]);
    offsets.push_back(positions[0]);
  }
  RegularExpression component{nullptr};
  std::vector<std::string> texts;
  CPPUnsignedArray offsets;
};

TEST_F(PerlFileOperations, HonourPerlSyntax) {
  // Under the classic syntax the lookbehind does not compile, so neither file operation finds
  // anything.
  EXPECT_EQ(component.GrepFiles(), 0u) << "a lookbehind does not compile in the classic syntax";
  EXPECT_EQ(component.FindFiles(), 0u);
  component.SetPerlSyntax(true);
  EXPECT_EQ(component.GrepFiles(), 1u);
  EXPECT_EQ(texts, std::vector<std::string>{"12"});
  // "price: $" is 8 characters long, so "12" starts at offset 8; b.txt gives no hit.
  EXPECT_EQ(offsets, CPPUnsignedArray{8});
  EXPECT_EQ(component.FindFiles(), 1u);
}

TEST_F(PerlFileOperations, MatchLeftmostFirstAndHonourCaseInsensitive) {
  Write("c.txt", "AB\n");
  // Only c.txt is searched from here on, so the fixture's two files add no hits.
  component.SetFilesToMatch(At("c.txt").c_str());
  component.SetExpression("a|ab");
  component.SetOptions(DefaultOptions() << Custom::CaseInsensitive);
  // Leftmost-longest with case folding matches all of "AB".
  EXPECT_EQ(component.GrepFiles(), 1u);
  component.SetPerlSyntax(true);
  EXPECT_EQ(component.GrepFiles(), 1u);
  // texts collects hits from both GrepFiles calls: "AB" from the classic syntax, then "A" from
  // Perl, which takes the first alternative that matches.
  EXPECT_EQ(texts, (std::vector<std::string>{"AB", "A"}));
}

}  // namespace
}  // namespace RegexComponent
