/*
 * Drives the Custom regex component through Match, MatchAll, Search and Grep, and checks what each
 * returns, what its events carry, and what GetMatchingStrings and Format give afterwards. A
 * parameterized suite sends MatchCase rows through RunOperation with an EventRecorder attached.
 * Standalone tests cover match options, empty or invalid expressions, failed searches, and results
 * that outlive a reassigned subject. The later tests install handlers that start another operation
 * while an event is still being delivered. They check that each handler keeps reading its own
 * match, and that once everything returns the component holds the innermost operation's results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// Lets one table cover all three single-match operations, with RunOperation choosing which member
// to call.
enum class Op { Match, MatchAll, Search };

// The parts, lineIndex and startOfLine fields are compared only when found is true, so rows that
// expect no match leave them empty and zero.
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

// Without this overload gtest would print the struct's raw bytes in failure messages; with it,
// only the case name is printed.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

// Returns the operation's own result; the trailing false only covers an Op value outside the three
// enumerators, which the switch cannot reach otherwise.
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
  // Builds the subject from data and size rather than from c_str. Any cut at an embedded NUL byte,
  // as in SubjectWithNulByteIsCut, is therefore the component's doing and not the test's.
  component.SetStringToMatch(AnsiString(c.subject.data(), c.subject.size()));
  EXPECT_EQ(RunOperation(component, c.op), c.found);
  // A failed operation must raise no event at all.
  if (!c.found) {
    EXPECT_TRUE(recorder.events.empty());
    return;
  }
  // ASSERT rather than EXPECT stops the test here, so events[0] below is never read from an empty
  // vector.
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].parts, c.parts);
  EXPECT_EQ(recorder.events[0].lineIndex, c.lineIndex);
  EXPECT_EQ(recorder.events[0].startOfLine, c.startOfLine);
  EXPECT_EQ(component.GetMatchingStrings(), c.parts) << "the results stay readable";
}

// Each parts array reads: whole match, one entry per capture group, an always-empty element, then
// the text before and the text after the match. For example, "a(b)c" on "xabcx" gives
// {"abc","b","","x","x"}. The rows also show three rules: Match is anchored at the start but may
// stop short of the end, MatchAll must cover the whole subject, and Search picks the
// leftmost-longest match.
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

// With MatchShortest, Search takes the first alternative that matches ("a") instead of the longest
// ("ab"). MatchAll then fails because "a" leaves the "b" uncovered.
TEST(Matching, MatchShortestAcceptsTheFirstMatch) {
  Custom component(nullptr);
  component.SetExpression("a|ab");
  component.SetStringToMatch("ab");
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchShortest}));
  ASSERT_TRUE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings()[0], "a");
  EXPECT_FALSE(component.MatchAll()) << "the first match found does not cover the text";
}

// Shows that SetMatches reaches the engine. The same "^a" search that succeeds by default fails
// once MatchNotBeginningOfLine declares that the subject does not start a line.
TEST(Matching, MatchOptionsReachTheEngine) {
  Custom component(nullptr);
  component.SetExpression("^a");
  component.SetStringToMatch("a");
  EXPECT_TRUE(component.Search());
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchNotBeginningOfLine}));
  EXPECT_FALSE(component.Search());
}

// Both the empty expression and the unbalanced "a(b" make every operation return false, leave the
// stored results untouched and raise no event. The recorder therefore still holds only the first
// search's event.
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

// Both before any run and after a failed search, the results are four empty strings: the same
// shape as a match without groups.
TEST(Matching, FailedSearchLeavesEmptyTexts) {
  Custom component(nullptr);
  EXPECT_EQ(component.GetMatchingStrings(), CPPStringArray(4)) << "nothing run yet";
  component.SetExpression("b");
  component.SetStringToMatch("xyz");
  EXPECT_FALSE(component.Search());
  EXPECT_EQ(component.GetMatchingStrings(), CPPStringArray(4));
}

// After a successful search, reassigning the subject does not change GetMatchingStrings or Format
// with "$&"; both still report "bbb" from the earlier text.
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

// --- A match operation started inside a handler reports its own match.

// What one handler saw: its Parts, and what GetMatchingStrings and Format gave
// inside it (for a grep event: after the nested operation had returned).
struct Seen {
  // parts is what the event passed in, read is what GetMatchingStrings returned inside the
  // handler, and formatted is Format's output under the component's current format string.
  CPPStringArray parts;
  CPPStringArray read;
  std::string formatted;
};

// Takes all three readings at the same moment, so parts, read and formatted can be compared
// against each other.
Seen Observe(Custom& component, const CPPStringArray& parts) {
  Seen seen{parts, component.GetMatchingStrings(), ""};
  component.Format(seen.formatted);
  return seen;
}

// "[match|prefix|suffix]" of a Parts array, as the format string below writes it.
std::string Bracketed(const CPPStringArray& parts) {
  // Needs at least two elements. Every parts array here ends in prefix and suffix and has four or
  // more entries.
  const std::size_t n = parts.size();
  return "[" + parts[0] + "|" + parts[n - 2] + "|" + parts[n - 1] + "]";
}

// Runs one match operation with its own expression from every OnGrepping
// event, and records what each handler read.
struct NestedRun {
  // op and expression choose the nested operation. grep receives one Seen per OnGrepping event,
  // and nested one per OnMatching or OnSearching event.
  Op op;
  std::string expression;
  std::vector<Seen> grep, nested;

  // Runs the nested operation first and only then observes. The grep entry therefore records what
  // the grep handler reads after the nested operation has returned.
  void OnGrep(TObject* sender, const CPPStringArray& parts, unsigned, unsigned, bool&) {
    Custom& c = *static_cast<Custom*>(sender);
    c.SetExpression(expression.c_str());
    RunOperation(c, op);
    grep.push_back(Observe(c, parts));
  }
  // Bound to both OnMatching and OnSearching, so whichever event the nested operation raises lands
  // here.
  void OnMatch(TObject* sender, const CPPStringArray& parts, unsigned, unsigned) {
    nested.push_back(Observe(*static_cast<Custom*>(sender), parts));
  }
};

struct NestedCase {
  const char* name;
  Op op;
  std::string expression;
  // Also the results expected to remain stored once Grep has returned.
  CPPStringArray parts;  // of the nested operation's event
};

void PrintTo(const NestedCase& c, std::ostream* os) { *os << c.name; }

class NestedEventTest : public testing::TestWithParam<NestedCase> {};

TEST_P(NestedEventTest, InsideAGrepHandlerReadsItsOwnMatchThenTheGrepsAgain) {
  const NestedCase& c = GetParam();
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  component.SetFormatString("[$&|$`|$']");
  // Both vectors start empty, and the handlers append to them in event order.
  NestedRun run{c.op, c.expression, {}, {}};
  component.OnGrepping = GreppingEvent::Bind<&NestedRun::OnGrep>(&run);
  component.OnMatching = MatchingEvent::Bind<&NestedRun::OnMatch>(&run);
  component.OnSearching = MatchingEvent::Bind<&NestedRun::OnMatch>(&run);

  // Grep finds both "b"s in "abcb" and returns that count, even though each grep handler replaced
  // the expression before the second match was found.
  ASSERT_EQ(component.Grep(), 2u);
  ASSERT_EQ(run.nested.size(), 2u);
  ASSERT_EQ(run.grep.size(), 2u);
  // The second grep event's prefix is "c", the text between the first match and this one, not
  // "abc" from the subject start; its suffix is empty because the match ends the subject.
  const std::vector<CPPStringArray> grepParts = {{"b", "", "a", "cb"}, {"b", "", "c", ""}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.nested[i].parts, c.parts) << "the event carries its own match";
    EXPECT_EQ(run.nested[i].read, c.parts);
    EXPECT_EQ(run.nested[i].formatted, Bracketed(c.parts));
    EXPECT_EQ(run.grep[i].parts, grepParts[i]);
    EXPECT_EQ(run.grep[i].read, grepParts[i]) << "back in the grep's handler";
    EXPECT_EQ(run.grep[i].formatted, Bracketed(grepParts[i]));
  }
  // After Grep returns, the stored results are the last nested operation's, not the grep's.
  EXPECT_EQ(component.GetMatchingStrings(), c.parts) << "the nested results stay stored";
}

// Against "abcb", Search "c" finds index 2 with prefix "ab". Match "a" anchors at the start and
// leaves suffix "bcb". MatchAll "a(.*)" covers the whole text with group "bcb".
INSTANTIATE_TEST_SUITE_P(
    Cases, NestedEventTest,
    testing::Values(NestedCase{"Search", Op::Search, "c", {"c", "", "ab", "b"}},
                    NestedCase{"Match", Op::Match, "a", {"a", "", "", "bcb"}},
                    NestedCase{"MatchAll", Op::MatchAll, "a(.*)", {"abcb", "bcb", "", "", ""}}),
    [](const testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

// A handler that gives the component a new subject and searches it: the
// search's Parts and GetMatchingStrings lie in the new text, and copies of
// them keep that text alive after both the grep's and the search's text
// have been dropped (not the grep's text, which the views do not lie in).
TEST(NestedEvent, SearchOverANewSubjectKeepsItsOwnText) {
  Custom component(nullptr);
  component.SetExpression("b+");
  component.SetStringToMatch("abc");
  CPPStringArray eventParts;
  CPPStringArray readParts;
  // Copies are taken here and checked only after the subject and the stored results have been
  // replaced again below.
  component.OnSearching = [&](TObject*, const CPPStringArray& parts, unsigned, unsigned) {
    eventParts = parts;
    readParts = component.GetMatchingStrings();
  };
  component.OnGrepping = [&](TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {
    // 100 'x' then "bbb" then 100 'y', so the expected prefix and suffix are each 100 characters
    // long.
    component.SetStringToMatch((std::string(100, 'x') + "bbb" + std::string(100, 'y')).c_str());
    component.Search();
  };
  // "abc" holds one "b", so there is one grep event; the count holds even though the handler
  // swapped the subject.
  ASSERT_EQ(component.Grep(), 1u);
  // Cleared so the following search cannot overwrite eventParts and readParts.
  component.OnSearching = nullptr;
  component.SetStringToMatch("zzz");
  component.Search();  // replaces the stored results and their text
  const CPPStringArray expected = {"bbb", "", std::string(100, 'x'), std::string(100, 'y')};
  EXPECT_EQ(eventParts, expected);
  EXPECT_EQ(readParts, expected);
}

// The inner Search replaces the stored results while the outer handler still
// runs; the outer handler keeps reading its own match, never freed memory.
TEST(NestedEvents, SearchHandlerStartingAnotherSearchKeepsItsOwnMatch) {
  // depth makes only the outermost call start the inner search. The inner call raises OnSearching
  // again at depth 1 and only observes, so seen receives the inner entry first.
  struct Handler {
    int depth = 0;
    std::vector<Seen> seen;  // inner first, then outer
    void OnSearch(TObject* sender, const CPPStringArray& parts, unsigned, unsigned) {
      Custom& c = *static_cast<Custom*>(sender);
      if (depth++ == 0) {
        c.SetExpression("c+");
        c.SetStringToMatch(std::string(64, 'c').c_str());
        EXPECT_TRUE(c.Search());
      }
      seen.push_back(Observe(c, parts));
    }
  } handler;
  Custom component(nullptr);
  component.SetExpression("(b)");
  component.SetStringToMatch("abcb");
  component.SetFormatString("[$&|$`|$']");
  component.OnSearching = MatchingEvent::Bind<&Handler::OnSearch>(&handler);
  ASSERT_TRUE(component.Search());
  ASSERT_EQ(handler.seen.size(), 2u);
  const CPPStringArray inner = {std::string(64, 'c'), "", "", ""};
  // The outer match of "(b)" in "abcb" carries group "b", prefix "a" and suffix "cb".
  const CPPStringArray outer = {"b", "b", "", "a", "cb"};
  EXPECT_EQ(handler.seen[0].read, inner);
  EXPECT_EQ(handler.seen[1].parts, outer);
  EXPECT_EQ(handler.seen[1].read, outer);
  EXPECT_EQ(handler.seen[1].formatted, "[b|a|cb]");
  // Once both handlers have returned, the component keeps the inner search's results.
  EXPECT_EQ(component.GetMatchingStrings(), inner) << "after both, the stored results";
}

}  // namespace
}  // namespace RegexComponent
