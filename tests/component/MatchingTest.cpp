#include <gtest/gtest.h>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

enum class Op { Match, MatchAll, Search };

struct MatchCase {
  const char* name;
  Op op;
  std::string expression;
  std::string subject;
  bool found;
  CPPStringArray parts;  // of the one event when found
  unsigned lineIndex;
  unsigned startOfLine;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

bool RunOperation(Custom& component, Op op) {
  switch (op) {
    case Op::Match:
      return component.Match();
    case Op::MatchAll:
      return component.MatchAll();
    case Op::Search:
      return component.Search();
  }
  return false;
}

class MatchOperationTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchOperationTest, ReportsResultAndEvent) {
  const MatchCase& c = GetParam();
  Custom component(nullptr);
  EventRecorder recorder;
  recorder.Attach(component);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(AnsiString(c.subject.data(), c.subject.size()));
  EXPECT_EQ(RunOperation(component, c.op), c.found);
  if (!c.found) {
    EXPECT_TRUE(recorder.events.empty());
    return;
  }
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].parts, c.parts);
  EXPECT_EQ(recorder.events[0].lineIndex, c.lineIndex);
  EXPECT_EQ(recorder.events[0].startOfLine, c.startOfLine);
  EXPECT_EQ(component.GetMatchingStrings(), c.parts) << "the results stay readable";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchOperationTest,
    testing::Values(
        MatchCase{"SearchFindsInside", Op::Search, "b", "abc", true, {"b", "", "a", "c"}, 1, 0},
        MatchCase{"MatchNeedsTheStart", Op::Match, "b", "abc", false, {}, 0, 0},
        MatchCase{"MatchAllNeedsTheStart", Op::MatchAll, "b", "abc", false, {}, 0, 0},
        MatchCase{"GroupAndAlwaysEmptyElement",
                  Op::Search,
                  "a(b)c",
                  "xabcx",
                  true,
                  {"abc", "b", "", "x", "x"},
                  1,
                  0},
        MatchCase{
            "GroupThatTookNoPart", Op::Match, "a(x)?b", "abz", true, {"ab", "", "", "", "z"}, 1, 0},
        MatchCase{
            "MatchNeedNotReachTheEnd", Op::Match, "ab", "abc", true, {"ab", "", "", "c"}, 1, 0},
        MatchCase{"MatchAllMustReachTheEnd", Op::MatchAll, "ab", "abc", false, {}, 0, 0},
        MatchCase{"LineAfterLF", Op::Search, "c", "ab\ncd", true, {"c", "", "ab\n", "d"}, 2, 3},
        MatchCase{
            "LineAfterCRLF", Op::Search, "c", "ab\r\ncd", true, {"c", "", "ab\r\n", "d"}, 2, 4},
        MatchCase{"NewlineAtMatchStartIsNotCounted",
                  Op::Search,
                  "\nc",
                  "ab\ncd",
                  true,
                  {"\nc", "", "ab", "d"},
                  1,
                  0},
        MatchCase{"EmptySubjectEmptyMatch", Op::Search, "a*", "", true, {"", "", "", ""}, 1, 0},
        MatchCase{
            "LeftmostLongestAlternative", Op::Search, "a|ab", "ab", true, {"ab", "", "", ""}, 1, 0},
        MatchCase{"MatchAllCoveredOnlyByTheLongest",
                  Op::MatchAll,
                  "a|ab|b",
                  "ab",
                  true,
                  {"ab", "", "", ""},
                  1,
                  0},
        MatchCase{
            "SubjectWithNulByteIsCut", Op::Search, "c", std::string("ab\0c", 4), false, {}, 0, 0}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(Matching, MatchShortestAcceptsTheFirstMatch) {
  Custom component(nullptr);
  component.SetExpression("a|ab");
  component.SetStringToMatch("ab");
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchShortest}));
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings()[0], "a");
  EXPECT_FALSE(component.MatchAll()) << "the first match found does not cover the text";
}

TEST(Matching, MatchOptionsReachTheEngine) {
  Custom component(nullptr);
  component.SetExpression("^a");
  component.SetStringToMatch("a");
  EXPECT_TRUE(component.Search());
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchNotBeginningOfLine}));
  EXPECT_FALSE(component.Search());
}

TEST(Matching, EmptyOrInvalidExpressionKeepsEarlierResults) {
  Custom component(nullptr);
  EventRecorder recorder;
  recorder.Attach(component);
  component.SetExpression("b");
  component.SetStringToMatch("abc");
  ASSERT_TRUE(component.Search());
  const CPPStringArray earlier = component.GetMatchingStrings();
  for (const char* expression : {"", "a(b"}) {
    component.SetExpression(expression);
    EXPECT_FALSE(component.Match());
    EXPECT_FALSE(component.MatchAll());
    EXPECT_FALSE(component.Search());
    EXPECT_EQ(component.GetMatchingStrings(), earlier) << '"' << expression << '"';
  }
  EXPECT_EQ(recorder.events.size(), 1u);
}

TEST(Matching, FailedSearchLeavesEmptyTexts) {
  Custom component(nullptr);
  EXPECT_EQ(component.GetMatchingStrings(), CPPStringArray(4)) << "nothing run yet";
  component.SetExpression("b");
  component.SetStringToMatch("xyz");
  EXPECT_FALSE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings(), CPPStringArray(4));
}

TEST(Matching, ResultsOutliveAReassignedSubject) {
  Custom component(nullptr);
  component.SetExpression("b+");
  component.SetStringToMatch(std::string(100, 'a').append("bbb").c_str());
  ASSERT_TRUE(component.Search());
  component.SetStringToMatch("something else entirely");
  const CPPStringArray parts = component.GetMatchingStrings();
  EXPECT_EQ(parts[0], "bbb") << "the results still describe the text they were made on";
  component.SetFormatString("<$&>");
  std::string formatted;
  component.Format(formatted);
  EXPECT_EQ(formatted, "<bbb>");
}

}  // namespace
}  // namespace RegexComponent
