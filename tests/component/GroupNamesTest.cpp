/*
 * Checks that ScanGroupNames numbers capture groups and reads their names as Boost does. It runs
 * first on listed tricky expressions, then on random ones, with AgreesWithBoost as the judge. It
 * then tests the component's GroupIndex and GroupNames look-ups, which compile on demand and
 * follow later changes to the expression, to PerlSyntax and to the Literals option.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/internal/syntax/GroupNames.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {

using internal::GroupNameTable;
using internal::ScanGroupNames;
namespace {

// Boost keeps a hash per name and can say which indexes carry a name, but
// cannot list the names. Every name the scan reports must be one of Boost's
// names for that index, and the scan must count the groups Boost counted.
::testing::AssertionResult AgreesWithBoost(const std::string& expression) {
  // no_except makes Boost report a bad expression through status() instead of throwing, so a
  // refusal becomes a test failure.
  const boost::regex compiled(expression, boost::regex::perl | boost::regex::no_except);
  if (compiled.status() != 0) return ::testing::AssertionFailure() << "Boost refuses it";
  const GroupNameTable table = ScanGroupNames(expression);
  // Entry 0 stands for the whole match and is always unnamed, so three scanned groups give four
  // entries, one more than Boost's mark_count.
  if (table.byIndex.size() != compiled.mark_count() + 1) {
    return ::testing::AssertionFailure()
           << table.byIndex.size() - 1 << " groups scanned, Boost has " << compiled.mark_count();
  }
  const auto boostNames = compiled.get_named_subs();
  // A name Boost gives to several groups, as under branch reset or a repeated name, passes when
  // any of Boost's entries for it carries the scanned index.
  for (const auto& [name, index] : table.named) {
    const auto range = boostNames->equal_range(name.data(), name.data() + name.size());
    bool found = false;
    for (auto i = range.first; i != range.second; ++i) found = found || i->index == int(index);
    if (!found) {
      return ::testing::AssertionFailure()
             << "Boost does not name group " << index << " '" << name << "'";
    }
  }
  return ::testing::AssertionSuccess();
}

// An expression with its expected byIndex: one entry per group index, empty for an unnamed group
// and for index 0.
struct ScanCase {
  std::string expression;
  std::vector<std::string> byIndex;
};

TEST(ScanGroupNames, ReadsGroupsAsBoostNumbersThem) {
  // Worked branch reset: in "(?|(?<a>x)|(?<b>y)(?<c>z))(?<d>w)" the first branch gives a index 1
  // and the second gives b 1 and c 2, so d is 3. byIndex keeps the first name at a shared index,
  // giving "", a, c, d.
  const ScanCase cases[] = {
      {"(?<year>\\d{4})-(\\d\\d)-(?'day'\\d\\d)", {"", "year", "", "day"}},
      // Parentheses that open no group.
      {"\\((?<a>x)\\)", {"", "a"}},
      {"[(](?<a>x)[)]", {"", "a"}},
      {"[]()](?<a>x)", {"", "a"}},
      {"[^]()](?<a>x)", {"", "a"}},
      {"[[:alpha:](](?<a>x)", {"", "a"}},
      {"[\\](](?<a>x)", {"", "a"}},
      {"[\\x{5D}(](?<a>x)", {"", "a"}},
      {"\\Q(?<no>\\E(?<a>x)", {"", "a"}},
      {"(?<a>\\Qx)\\E)", {"", "a"}},
      {"\\c((?<a>x)", {"", "a"}},
      {"\\x{28}(?<a>x)", {"", "a"}},
      {"(?#(?<no>x)(?<a>y)", {"", "a"}},
      {"(*FAIL)|(?<a>x)", {"", "a"}},
      // Groups that take no index, with captures inside some of them.
      {"(?:(?<a>x))(?=(?<b>y))(?!z)(?<=w)(?<!v)(?>u)", {"", "a", "b"}},
      {"(?i-sx:(?<a>x))(?i)(?<b>y)", {"", "a", "b"}},
      {"(?<a>x)(?&a)(?1)(?+1)(?P>a)(?R)?(?<b>y)", {"", "a", "b"}},
      {"(?<a>q)?(?(<a>)x|y)(?(1)x)(?(R)a|b)(?(R&a)a)(?(DEFINE)(?<b>z))", {"", "a", "b"}},
      {"(?(?=x)(?<a>x)|y)", {"", "a"}},
      // (?x) comments, scoped to their group.
      {"(?x)# (?<no>x)\n(?<a>y)", {"", "a"}},
      {"(?x: # (\n)(?<a>y)", {"", "a"}},
      {"(?x)(?-x:# )(?<a>y)", {"", "a"}},
      {"((?x))#(?<a>y)", {"", "", "a"}},
      // Branch reset: each alternative starts from the same index.
      {"(?|(?<a>x)|(?<b>y)(?<c>z))(?<d>w)", {"", "a", "c", "d"}},
      {"(?|(a)|((b)|(c)))(d)", {"", "", "", "", ""}},
      // Unusual names Boost accepts.
      {"(?<a(b>x)(?<>y)", {"", "a(b", ""}},
      {"(?<a>x)(?<a>y)", {"", "a", "a"}},
      {"(?<a>x)\\k<a>\\k{a}\\g{a}\\g{1}\\g1\\g-1", {"", "a"}},
  };
  // Each case is checked both against its expected table and against Boost, so a wrong expectation
  // fails too.
  for (const ScanCase& c : cases) {
    EXPECT_EQ(ScanGroupNames(c.expression).byIndex, c.byIndex) << c.expression;
    EXPECT_TRUE(AgreesWithBoost(c.expression)) << c.expression;
  }
}

// Random expressions from the pieces that decide group numbers; every one
// Boost compiles must be scanned as Boost numbered it.
TEST(ScanGroupNames, AgreesWithBoostOnRandomExpressions) {
  // Repeated entries are drawn more often. The set mixes group openers, closers, alternation,
  // classes, escapes, quoting, comments, the x flag, conditionals and back references.
  const std::vector<std::string> pieces = {
      "(",       "(",         ")",       ")",     ")",    "(?:",     "(?<n0>", "(?<n1>",
      "(?'n2'",  "(?|",       "|",       "|",     "[",    "]",       "[^",     "\\",
      "\\(",     "(?#",       "(?x)",    "(?-x)", "(?x:", "#",       "\n",     " ",
      "x",       "(?=",       "(?<=x)",  "(?!",   "\\Q",  "\\E",     "(?(1)",  "(?(?=x)",
      "(*FAIL)", "[:alpha:]", "\\x{29}", "(?>",   "(?i)", "\\k<n0>", "*",      "'"};
  // A fixed seed makes every run draw the same expressions.
  std::mt19937 random(20240517);
  int compiled = 0;
  for (int i = 0; i < 60000; ++i) {
    std::string expression;
    int open = 0;
    // Each expression has 2 to 12 pieces.
    const int length = 2 + static_cast<int>(random() % 11);
    for (int k = 0; k < length; ++k) {
      const std::string& piece = pieces[random() % pieces.size()];
      // Any piece starting with '(' counts as an opening and only a lone ")" as a closing, so
      // self-closed pieces like "(?<=x)" still get a ')' appended below.
      open += piece.front() == '(' ? 1 : piece == ")" ? -1 : 0;
      expression += piece;
    }
    // Closing what was opened lets more of them compile.
    for (; open > 0; --open) expression += ')';
    const boost::regex probe(expression, boost::regex::perl | boost::regex::no_except);
    // Only expressions Boost compiles say anything about numbering; the rest are skipped.
    if (probe.status() != 0) continue;
    ++compiled;
    // ASSERT ends the loop at the first disagreement and shows that expression.
    ASSERT_TRUE(AgreesWithBoost(expression)) << expression;
  }
  // At least 2000 of the 60000 drawn expressions must compile for the run to count.
  EXPECT_GT(compiled, 2000) << "too few compiling expressions to say much";
}

// --- The component's look-ups.

struct LookupCase {
  const char* name;
  std::string expression;
  bool perl;
  bool literals;
  std::vector<std::string> names;                  // GroupNames()
  std::vector<std::pair<std::string, int>> index;  // GroupIndex(first) == second
};

// Lets gtest name a failing case by its name field.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class GroupLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(GroupLookup, NamesAndIndexes) {
  const LookupCase& c = GetParam();
  RegularExpression component(nullptr);
  component.SetExpression(c.expression.c_str());
  component.SetPerlSyntax(c.perl);
  // Literals is added to the default options rather than replacing them.
  if (c.literals) component.SetOptions(DefaultOptions() << Custom::Literals);
  // Neither needs an earlier operation: both compile when they must.
  for (const auto& [name, index] : c.index) {
    // GroupIndex gives -1 for any name the compiled expression lacks.
    EXPECT_EQ(component.GroupIndex(name), index) << name;
  }
  EXPECT_EQ(component.GroupNames(), c.names);
  // An expression that does not compile gives no names. Otherwise there is one name entry per
  // subexpression, the whole match included, e.g. 4 for "Named".
  if (!c.names.empty()) {
    EXPECT_EQ(component.NumberOfSubexpressions(), c.names.size());
  }
}

// Look-ups are case-sensitive ("Year" is -1). The classic syntax and Literals give unnamed entries
// only. An unclosed group, the empty expression and the (?P<...>) form give no names and -1. A
// repeated name resolves to its first index.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupLookup,
    testing::Values(
        LookupCase{"Named",
                   "(?<year>\\d+)-(\\d+)-(?'day'\\d+)",
                   true,
                   false,
                   {"", "year", "", "day"},
                   {{"year", 1}, {"day", 3}, {"month", -1}, {"", -1}, {"Year", -1}}},
        LookupCase{"ClassicSyntaxHasNoNames", "(a)(b)", false, false, {"", "", ""}, {{"a", -1}}},
        LookupCase{"LiteralsHaveNoGroups", "(?<a>x)", true, true, {""}, {{"a", -1}}},
        LookupCase{"DoesNotCompile", "(?<a>x", true, false, {}, {{"a", -1}}},
        LookupCase{"EmptyExpression", "", true, false, {}, {{"a", -1}}},
        LookupCase{"PythonFormIsNotBoosts", "(?P<a>x)", true, false, {}, {{"a", -1}}},
        LookupCase{"BranchResetNamesShareAnIndex",
                   "(?|(?<a>x)|(?<b>y))(?<c>z)",
                   true,
                   false,
                   {"", "a", "c"},
                   {{"a", 1}, {"b", 1}, {"c", 2}}},
        LookupCase{"QuoteEndingInABackslashBeforeAName",
                   "\\Qx\\\\E(?<a>y)",
                   true,
                   false,
                   {"", "a"},
                   {{"a", 1}}},
        LookupCase{"PropertyEscapeInsideBracketsIsALetter",
                   "[\\p{]}(?<a>x)]",
                   true,
                   false,
                   {"", "a"},
                   {{"a", 1}}},
        LookupCase{"NamedReferenceHoldingAParenthesis",
                   "(?<a(b>x)\\g<a(b>(?<c>y)\\Q\\\\E(?<d>z)",
                   true,
                   false,
                   {"", "a(b", "c", "d"},
                   {{"c", 2}, {"d", 3}}},
        LookupCase{"RepeatedNameGivesTheFirst",
                   "(?<a>x)|(?<b>y)|(?<a>z)",
                   true,
                   false,
                   {"", "a", "b", "a"},
                   {{"a", 1}, {"b", 2}}}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// Look-ups follow the current settings: a group added before a moves it to index 2, and turning
// PerlSyntax off makes the (?<a>...) form fail, so names are empty.
TEST(GroupLookup, FollowsTheExpressionAndPerlSyntax) {
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression("(?<a>x)");
  EXPECT_EQ(component.GroupIndex("a"), 1);
  component.SetExpression("(y)(?<a>x)");
  EXPECT_EQ(component.GroupIndex("a"), 2);
  component.SetPerlSyntax(false);
  EXPECT_EQ(component.GroupIndex("a"), -1) << "the classic syntax refuses the expression";
  EXPECT_TRUE(component.GroupNames().empty());
}

}  // namespace
}  // namespace RegexComponent
