/*
 * Tests how Format turns the current match into text through a format string, and how Merge
 * rewrites every match in the subject. Format reads the match being reported while a Search or
 * Grep event is raised, and reads the stored Search results otherwise. Grep puts the stored
 * results back when it ends. Merge is checked against a table of worked cases and against a result
 * rebuilt from Grep's own events over thousands of random expressions, subjects and match options.
 * Merge must also leave the stored results and the recorded events untouched.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

class FormatTest : public testing::Test {
 protected:
  // "(\w)(\d)" first fits at "a1" in "x a1 b2", since the "x" is followed by a space, so "$2$1"
  // swaps the two groups into "1a".
  void SetUp() override {
    component.SetExpression("(\\w)(\\d)");
    component.SetStringToMatch("x a1 b2");
    component.SetFormatString("$2$1");
    recorder.Attach(component);
  }
  // Starting from "stale" lets a test tell that Format overwrites its argument rather than
  // appending to it, even when Format has nothing to give.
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

// Grep counts its two matches, "a1" and "b2", but leaves no stored results for Format to use
// afterwards.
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
  // The recorder runs this callback while the Search event is raised, so Format sees the match
  // that is about to be reported.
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
  // Clearing drops the events raised by Search, so only those raised by Grep remain.
  recorder.events.clear();
  EXPECT_EQ(component.Grep(), 2u);
  EXPECT_EQ(inside, (std::vector<std::string>{"1a", "2b"}));
  EXPECT_EQ(Formatted(), "1a") << "after the grep the stored results are back";
}

TEST_F(FormatTest, ConditionalFormatParts) {
  component.SetExpression("(a)|(b)");
  component.SetStringToMatch("b");
  // The expression fits "b" only through the second alternative, so group 1 took part in nothing
  // and the else part is chosen.
  component.SetFormatString("(?1first:second)");
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(Formatted(), "second");
}

// copy sets MergeCopy, which keeps the text between matches in the output, and matches holds the
// match options.
struct MergeCase {
  const char* name;
  std::string expression;
  std::string subject;
  std::string format;
  bool copy;
  Custom::MatchSet matches;
  std::string expected;
};

// gtest prints a parameter through this overload, so a failing case is shown by its name rather
// than as raw bytes.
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
  // "stale" shows that Merge replaces the string, also in the cases that expect nothing.
  std::string merged = "stale";
  component.Merge(merged);
  EXPECT_EQ(merged, c.expected);
  EXPECT_TRUE(recorder.events.empty()) << "merge raises no event";
}

const Custom::MatchSet kDefaultMatch = Matches({Custom::MatchDefault});

// In PrefixAndSuffixOfEachMatch, $` is the text since the end of the previous match, so for "2" it
// gives "b" rather than "a1b", while $' runs to the end. In MatchOptionsHonoured, ^ may not fit at
// the start, so nothing matches and copying returns "aaa". CopyWithEmptyFormat shows that an empty
// format empties the result even when text would be copied.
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
                  kDefaultMatch, "one two\nthree"},
        // Grep reports an empty match right after a non-empty one (before c,
        // before d); Boost's own merge dropped those two.
        MergeCase{"EmptyMatchesAfterAMatchWithCopy", "b*", "abbcbd", "<$&>", true, kDefaultMatch,
                  "<>a<bb><>c<b><>d<>"},
        MergeCase{"EmptyMatchesAfterAMatchWithoutCopy", "b*", "abbcbd", "<$&>", false,
                  kDefaultMatch, "<><bb><><b><><>"},
        // Under MatchShortest the grep finds the empty match first, then the
        // non-empty one at the same place.
        MergeCase{"EmptyMatchesWithMatchShortest", "b*", "abbcbd", "<$&>", true,
                  Matches({Custom::MatchDefault, Custom::MatchShortest}),
                  "<>a<><b><><b><>c<><b><>d<>"},
        MergeCase{"PrefixAndSuffixOfEachMatch", "[0-9]", "a1b2c", "[$`|$']", false, kDefaultMatch,
                  "[a|b2c][b|c]"}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// --- Merge rewrites exactly the matches Grep reports.

// Returns what Merge with the format "<$&>" and MergeCopy must give, built from
// Grep's events: the whole match and the suffix of each fix where it lies.
std::string MergeFromGrep(Custom& component, bool copy) {
  // Each match is found from the lengths alone: the first part is the whole match and the last
  // part is the text after it. For "1" in "a1b2c", the suffix "b2c" gives end 5 - 3 = 2 and start
  // 2 - 1 = 1.
  struct Collector {
    std::vector<std::pair<std::string, std::size_t>> matches;  // text, start
    std::size_t size = 0;
    void OnGrep(TObject*, const CPPStringArray& parts, unsigned, unsigned, bool&) {
      const std::size_t end = size - parts.back().size();
      matches.emplace_back(parts[0], end - parts[0].size());
    }
  } collector;
  const std::string subject = component.GetStringToMatch().c_str();
  collector.size = subject.size();
  // The component's own handler is saved and then restored, so the collector receives events only
  // during this Grep.
  const GreppingEvent saved = component.OnGrepping;
  component.OnGrepping = GreppingEvent::Bind<&Collector::OnGrep>(&collector);
  component.Grep();
  component.OnGrepping = saved;
  std::string expected;
  std::size_t copied = 0;
  // copied is the end of the last match written. With copy, the gap from there to the next start
  // goes in first. An empty match followed by a non-empty one at the same place gives a gap of
  // zero.
  for (const auto& [text, start] : collector.matches) {
    if (copy) expected += subject.substr(copied, start - copied);
    expected += "<" + text + ">";
    copied = start + text.size();
  }
  if (copy) expected += subject.substr(copied);
  return expected;
}

// Random expressions from pieces that make empty matches, anchors, word
// boundaries and alternatives, over random short subjects, under random
// match options.
TEST(MergeAgreesWithGrep, OverRandomCases) {
  const std::vector<std::string> pieces = {"a", "b",   "a*", "b*",    "(a|b)", "[ab]*", "^",
                                           "$", "\\b", "a?", "(ab)*", ".",     "x*",    "\n"};
  const std::vector<Custom::Matches> flags = {
      Custom::MatchNotBeginningOfLine, Custom::MatchNotEndOfLine,  Custom::MatchNotBeginningOfWord,
      Custom::MatchShortest,           Custom::MatchNotNullString, Custom::MatchContinuous,
      Custom::MatchNotDotNewline};
  // The fixed seed makes every run draw the same 3000 cases, so a failure can be reproduced.
  std::mt19937 random(20240611);
  // Draws uniformly from 0 to n - 1; n is never zero at any call here.
  auto pick = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int disagreements = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string expression;
    for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) expression += pieces[pick(pieces.size())];
    std::string subject;
    for (std::size_t i = 0, n = 1 + pick(10); i < n; ++i) subject += "ab \nx"[pick(5)];
    Custom::MatchSet matches = Matches({Custom::MatchDefault});
    // Half the cases swap the default options for one or two random flags, which may be the same
    // flag twice.
    if (pick(2) == 0) {
      matches = Custom::MatchSet();
      for (std::size_t i = 0, n = 1 + pick(2); i < n; ++i) matches << flags[pick(flags.size())];
    }
    const bool copy = pick(2) == 0;

    Custom component(nullptr);
    component.SetExpression(expression.c_str());
    component.SetStringToMatch(subject.c_str());
    component.SetMatches(matches);
    component.SetFormatString("<$&>");
    component.SetMergeCopy(copy);
    std::string merged;
    component.Merge(merged);
    const std::string expected = MergeFromGrep(component, copy);
    // Only the first five disagreements are reported in detail to keep the output short. The count
    // checked below still covers every round.
    if (merged != expected && ++disagreements <= 5) {
      ADD_FAILURE() << "expression '" << expression << "' subject '" << subject << "' copy " << copy
                    << " match bits " << matches.Bits() << "\n  merged   " << merged
                    << "\n  from grep " << expected;
    }
  }
  EXPECT_EQ(disagreements, 0);
}

TEST(Merge, LeavesStoredResultsAlone) {
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  component.SetFormatString("X");
  ASSERT_TRUE(component.Search());
  // Search stores the first "b". Merge rewrites both "b"s to "X" and, with MergeCopy unset, gives
  // "XX". The stored strings must still compare equal afterwards.
  const CPPStringArray stored = component.GetMatchingStrings();
  std::string merged;
  component.Merge(merged);
  EXPECT_EQ(merged, "XX");
  EXPECT_EQ(component.GetMatchingStrings(), stored);
}

}  // namespace
}  // namespace RegexComponent
