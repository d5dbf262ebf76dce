/*
 * Tests Split, which fills an array with the texts before, between and after the matches of the
 * expression in the subject, and returns how many there are. A table covers empty matches, limits,
 * classic versus Perl alternation, match options and invalid input. A second test builds the
 * expected pieces from Grep's events for every limit. A third checks that Split called inside a
 * running grep disturbs neither Search's stored results nor the grep's current match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// A limit of 0 means no limit; otherwise there are at most limit pieces, with the rest of the text
// in the last. For example, "," on "a,b,c" with limit 2 gives {"a","b,c"}.
struct SplitCase {
  const char* name;
  std::string expression;
  std::string subject;
  unsigned limit;
  CPPStringArray pieces;
  bool perl = false;
  std::vector<Custom::Matches> matches = {};  // added to MatchDefault
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public testing::TestWithParam<SplitCase> {};

// pieces starts as {"stale"} to show Split replaces the array, and the return value must equal the
// piece count. Classic syntax takes the longest alternative and Perl the first, so "a|ab" splits
// "xaby" into {"x","y"} and {"x","by"} respectively. An empty subject, or an invalid or empty
// expression, gives no pieces and returns 0.
TEST_P(SplitTest, GivesTheTextsAroundTheMatches) {
  const SplitCase& c = GetParam();
  RegularExpression component(nullptr);
  EventRecorder recorder;
  recorder.Attach(component);
  component.SetPerlSyntax(c.perl);
  Custom::MatchSet matches = Custom::DefaultMatchOptions();
  for (Custom::Matches m : c.matches) matches << m;
  component.SetMatches(matches);
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(c.subject.c_str());
  CPPStringArray pieces = {"stale"};
  EXPECT_EQ(component.Split(pieces, c.limit), c.pieces.size());
  EXPECT_EQ(pieces, c.pieces);
  EXPECT_TRUE(recorder.events.empty()) << "Split raises no event";
}

// The rows stay one case each, as written.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        SplitCase{"NoMatch", ",", "abc", 0, {"abc"}},
        SplitCase{"BetweenMatches", ",", "a,b,c", 0, {"a", "b", "c"}},
        SplitCase{"MatchesAtBothEnds", ",", ",a,", 0, {"", "a", ""}},
        SplitCase{"AdjacentMatches", ",", "a,,b", 0, {"a", "", "b"}},
        SplitCase{"WholeTextIsTheMatch", "abc", "abc", 0, {"", ""}},
        SplitCase{"SeparatorWithBlanks", "\\s*,\\s*", "a , b,c", 0, {"a", "b", "c"}},
        // Grep reports an empty match at every position, and one right after
        // a non-empty match too.
        SplitCase{"EmptyMatches", "x*", "ab", 0, {"", "a", "b", ""}},
        SplitCase{"EmptyMatchAfterAMatch", "a*", "baac", 0, {"", "b", "", "c", ""}},
        SplitCase{"LimitOneIsTheWholeText", ",", "a,b", 1, {"a,b"}},
        SplitCase{"LimitKeepsTheRestInTheLast", ",", "a,b,c", 2, {"a", "b,c"}},
        SplitCase{"LimitAtTheCount", ",", "a,b,c", 3, {"a", "b", "c"}},
        SplitCase{"LimitAboveTheCount", ",", "a,b", 9, {"a", "b"}},
        SplitCase{"LimitEndsOnAMatchAtTheEnd", ",", "a,", 2, {"a", ""}},
        SplitCase{"LimitWithEmptyMatches", "x*", "ab", 3, {"", "a", "b"}},
        SplitCase{"LongestMatchClassic", "a|ab", "xaby", 0, {"x", "y"}},
        SplitCase{"FirstMatchPerl", "a|ab", "xaby", 0, {"x", "by"}, true},
        SplitCase{"MatchOptionsHonoured", "^a", "a\na", 0, {"a\n", ""}, false,
                  {Custom::MatchNotBeginningOfLine}},
        SplitCase{"EmptySubject", ",", "", 0, {}},
        SplitCase{"InvalidExpression", "(", "a(b", 0, {}},
        SplitCase{"EmptyExpression", "", "abc", 0, {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });
// clang-format on

// The pieces are the prefixes Grep reports (from the end of the match before)
// and the suffix of the last match it reports; a limit of k is a grep stopped
// at its match k - 1.
TEST(Split, AgreesWithGrepForEveryLimit) {
  // The pairs include empty matches, adjacent matches, word and line anchors, and an empty
  // alternative, each run with classic and Perl syntax.
  const std::pair<const char*, const char*> cases[] = {
      {"[0-9]+", "a1b22c333"}, {"x*", "abc"},  {"a*", "baacaa"}, {"\\<", "one two  three"},
      {"$", "l1\nl2\n"},       {"b|", "abba"}, {"(?:)", "ab"},   {"[a-z]*", "ab 12 cd"},
  };
  for (const auto& [expression, subject] : cases) {
    for (const bool perl : {false, true}) {
      RegularExpression component(nullptr);
      component.SetPerlSyntax(perl);
      component.SetExpression(expression);
      component.SetStringToMatch(subject);
      // ParseExpression returns non-zero when it fails, so pairs that do not compile under the
      // current syntax are skipped.
      if (component.ParseExpression()) continue;  // (?:) is Perl only
      CPPStringArray all;
      // The unlimited split gives count pieces. Limits 1 to count are tested as given, and count +
      // 1 stands for unlimited, which is passed as 0.
      const unsigned count = component.Split(all);
      ASSERT_GE(count, 1u);
      for (unsigned limit = 1; limit <= count + 1; ++limit) {
        EventRecorder recorder;
        recorder.Attach(component);
        // The recorder halts the grep after limit - 1 events, as a split with that limit stops
        // after limit - 1 matches.
        recorder.stopAtEvent = limit - 1;
        CPPStringArray expected;
        if (limit == 1) {
          expected.push_back(subject);
        } else {
          component.Grep();
          // For each event, the second-to-last part is the text from the previous match's end to
          // this match. The final event's last part is everything after it. For example, "[0-9]+"
          // on "a1b22c333" with limit 3 gives "a", "b" and "c333".
          for (const auto& event : recorder.events) expected.push_back(event.parts.end()[-2]);
          expected.push_back(recorder.events.back().parts.back());
        }
        const std::size_t pieceCount = expected.size();
        CPPStringArray pieces;
        // Clears the grep handler before Split, so the recorder, destroyed at the end of this
        // iteration, is no longer bound during the call.
        component.OnGrepping = GreppingEvent();
        EXPECT_EQ(component.Split(pieces, limit == count + 1 ? 0 : limit), pieceCount);
        EXPECT_EQ(pieces, expected)
            << expression << " on '" << subject << "', limit " << limit << (perl ? ", Perl" : "");
      }
    }
  }
}

// Search stores "1", then the grep calls Split inside each event. Each event adds two entries to
// inside, so there are 4 for the two matches. Split inside the first event still yields the full
// {"a","b",""}, and GetMatchingStrings afterwards returns the grep's current match. Once the grep
// ends, Search's result is current again.
TEST(Split, LeavesStoredResultsAndARunningGrepAlone) {
  RegularExpression component(nullptr);
  component.SetExpression("[0-9]");
  component.SetStringToMatch("a1b2");
  ASSERT_TRUE(component.Search());
  EventRecorder recorder;
  std::vector<CPPStringArray> inside;
  recorder.inside = [&inside](Custom& c) {
    CPPStringArray pieces;
    c.Split(pieces);
    inside.push_back(pieces);
    inside.push_back(c.GetMatchingStrings());
  };
  recorder.Attach(component);
  component.OnSearching = MatchingEvent();
  EXPECT_EQ(component.Grep(), 2u);
  ASSERT_EQ(inside.size(), 4u);
  EXPECT_EQ(inside[0], (CPPStringArray{"a", "b", ""}));
  EXPECT_EQ(inside[3], recorder.events[1].parts) << "the grep's match is still the current one";
  EXPECT_EQ(component.GetMatchingStrings()[0], "1") << "Search's results are still stored";
}

}  // namespace
}  // namespace RegexComponent
