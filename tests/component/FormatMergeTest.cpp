#include <gtest/gtest.h>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

class FormatTest : public testing::Test {
 protected:
  void SetUp() override {
    component.SetExpression("(\\w)(\\d)");
    component.SetStringToMatch("x a1 b2");
    component.SetFormatString("$2$1");
    recorder.Attach(component);
  }
  std::string Formatted() {
    std::string text = "stale";
    component.Format(text);
    return text;
  }
  Custom component{nullptr};
  EventRecorder recorder;
};

TEST_F(FormatTest, EmptyFormatStringEmptiesTheResult) {
  ASSERT_TRUE(component.Search());
  component.SetFormatString("");
  EXPECT_EQ(Formatted(), "");
  std::string merged = "stale";
  component.Merge(merged);
  EXPECT_EQ(merged, "");
}

TEST_F(FormatTest, NothingToFormatBeforeAMatchOrAfterAGrep) {
  EXPECT_EQ(Formatted(), "");
  EXPECT_EQ(component.Grep(), 2u);
  EXPECT_EQ(Formatted(), "");
}

TEST_F(FormatTest, FormatsTheStoredResults) {
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(Formatted(), "1a");
}

TEST_F(FormatTest, InsideOnSearchingFormatsTheMatchBeingReported) {
  std::string inside;
  recorder.inside = [&inside](Custom& c) { c.Format(inside); };
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(inside, "1a");
}

TEST_F(FormatTest, InsideOnGreppingTheGrepMatchWins) {
  ASSERT_TRUE(component.Search());  // stored results for "a1"
  std::vector<std::string> inside;
  recorder.inside = [&inside](Custom& c) {
    std::string text;
    c.Format(text);
    inside.push_back(text);
  };
  recorder.events.clear();
  EXPECT_EQ(component.Grep(), 2u);
  EXPECT_EQ(inside, (std::vector<std::string>{"1a", "2b"}));
  EXPECT_EQ(Formatted(), "1a") << "after the grep the stored results are back";
}

TEST_F(FormatTest, ConditionalFormatParts) {
  component.SetExpression("(a)|(b)");
  component.SetStringToMatch("b");
  component.SetFormatString("(?1first:second)");
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(Formatted(), "second");
}

struct MergeCase {
  const char* name;
  std::string expression;
  std::string subject;
  std::string format;
  bool copy;
  Custom::MatchSet matches;
  std::string expected;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, RewritesEveryMatch) {
  const MergeCase& c = GetParam();
  Custom component(nullptr);
  EventRecorder recorder;
  recorder.Attach(component);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(c.subject.c_str());
  component.SetFormatString(c.format.c_str());
  component.SetMergeCopy(c.copy);
  component.SetMatches(c.matches);
  std::string merged = "stale";
  component.Merge(merged);
  EXPECT_EQ(merged, c.expected);
  EXPECT_TRUE(recorder.events.empty()) << "merge raises no event";
}

const Custom::MatchSet kDefaultMatch = Matches({Custom::MatchDefault});

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    testing::Values(
        MergeCase{"WithoutCopy", "[0-9]", "a1b2c", "<$&>", false, kDefaultMatch, "<1><2>"},
        MergeCase{"WithCopy", "[0-9]", "a1b2c", "<$&>", true, kDefaultMatch, "a<1>b<2>c"},
        MergeCase{"NoMatchWithoutCopy", "z", "abc", "<$&>", false, kDefaultMatch, ""},
        MergeCase{"NoMatchWithCopy", "z", "abc", "<$&>", true, kDefaultMatch, "abc"},
        MergeCase{"CopyWithEmptyFormat", "b", "abc", "", true, kDefaultMatch, ""},
        MergeCase{"EmptySubject", "z*", "", "x", true, kDefaultMatch, ""},
        MergeCase{"InvalidExpression", "(", "abc", "x", true, kDefaultMatch, ""},
        MergeCase{"MatchOptionsHonoured", "^a", "aaa", "X", true,
                  Matches({Custom::MatchDefault, Custom::MatchNotBeginningOfLine}), "aaa"},
        MergeCase{"SameSubjectBackWithWholeMatch", "[a-z]+", "one two\nthree", "$&", true,
                  kDefaultMatch, "one two\nthree"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(Merge, LeavesStoredResultsAlone) {
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  component.SetFormatString("X");
  ASSERT_TRUE(component.Search());
  const CPPStringArray stored = component.GetMatchingStrings();
  std::string merged;
  component.Merge(merged);
  EXPECT_EQ(merged, "XX");
  EXPECT_EQ(component.GetMatchingStrings(), stored);
}

}  // namespace
}  // namespace RegexComponent
