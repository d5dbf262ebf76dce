/*
 * Tests Grep on Custom. Each match of the expression in the subject raises an event with the match
 * parts and the match's line position, and Grep returns how many matches it walked. Prepare wires
 * an EventRecorder to the component. Later tests change the subject, the expression or the handler
 * from inside the handler. They check that the walk goes on over what it started with, and that
 * the component's results survive a handler that throws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

class GrepTest : public testing::Test {
 protected:
  // Sets the expression and subject, then attaches the recorder; CountsWithoutAHandler skips this
  // and calls the setters itself, so no handler is bound there.
  void Prepare(const char* expression, const char* subject) {
    component.SetExpression(expression);
    component.SetStringToMatch(subject);
    recorder.Attach(component);
  }
  Custom component{nullptr};
  EventRecorder recorder;
};

TEST_F(GrepTest, CountsWithoutAHandler) {
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  // With no handler bound, Grep still counts every match: "abcb" holds "b" at offsets 1 and 3.
  EXPECT_EQ(component.Grep(), 2u);
}

TEST_F(GrepTest, PrefixRunsFromTheEndOfThePreviousMatch) {
  Prepare("b", "abcb");
  EXPECT_EQ(component.Grep(), 2u);
  ASSERT_EQ(recorder.events.size(), 2u);
  // The parts are the match, an empty entry, the text before it and the text after it. The second
  // prefix is "c", the text from the first match's end (offset 2) to the second match, not "abc".
  EXPECT_EQ(recorder.events[0].parts, (CPPStringArray{"b", "", "a", "cb"}));
  EXPECT_EQ(recorder.events[1].parts, (CPPStringArray{"b", "", "c", ""}));
}

TEST_F(GrepTest, HandlerStopsTheWalk) {
  Prepare("b", "abcb");
  recorder.stopAtEvent = 1;
  EXPECT_EQ(component.Grep(), 1u);
  EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(GrepTest, LinesAcrossThreeLines) {
  Prepare("c", "ab\ncd\nc");
  EXPECT_EQ(component.Grep(), 2u);
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].lineIndex, 2u);
  EXPECT_EQ(recorder.events[0].startOfLine, 3u);
  EXPECT_EQ(recorder.events[1].lineIndex, 3u);
  EXPECT_EQ(recorder.events[1].startOfLine, 6u);
}

TEST_F(GrepTest, NewlineInsideAMatchCountsForTheNext) {
  Prepare("x\ny|z", "x\nyz\r\nz");
  EXPECT_EQ(component.Grep(), 3u);
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[1].lineIndex, 2u);
  EXPECT_EQ(recorder.events[1].startOfLine, 2u);
  EXPECT_EQ(recorder.events[2].lineIndex, 3u);
  EXPECT_EQ(recorder.events[2].startOfLine, 6u);
}

TEST_F(GrepTest, EmptySubjectNeitherCompilesNorReports) {
  // An empty subject ends Grep before the expression is compiled: no event, and CompileCount stays
  // 0, though "a*" matches the empty string, as Search shows.
  Prepare("a*", "");
  EXPECT_EQ(component.Grep(), 0u);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(component.CompileCount(), 0u);
  EXPECT_TRUE(component.Search()) << "a search does accept the empty match";
}

TEST_F(GrepTest, EmptyOrInvalidExpressionGivesZero) {
  for (const char* expression : {"", "(b"}) {
    Prepare(expression, "abcb");
    EXPECT_EQ(component.Grep(), 0u) << expression;
  }
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(GrepTest, MatchingStringsFollowTheGrepThenTheStoredResults) {
  Prepare("b", "abcb");
  ASSERT_TRUE(component.Search());
  const CPPStringArray stored = component.GetMatchingStrings();
  std::vector<CPPStringArray> seenInside;
  recorder.inside = [&](Custom& c) { seenInside.push_back(c.GetMatchingStrings()); };
  recorder.events.clear();
  component.OnSearching = MatchingEvent();
  ASSERT_EQ(component.Grep(), 2u);
  ASSERT_EQ(seenInside.size(), 2u);
  // Inside each handler call, GetMatchingStrings gives the parts of the match being reported; once
  // Grep returns, the results of the earlier Search are back.
  EXPECT_EQ(seenInside[0], recorder.events[0].parts);
  EXPECT_EQ(seenInside[1], recorder.events[1].parts);
  EXPECT_EQ(component.GetMatchingStrings(), stored);
}

TEST_F(GrepTest, HandlerReassigningTheSubjectDoesNotChangeTheWalk) {
  Prepare("[0-9]+", "1 22 333");
  // The handler replaces the subject at every event, yet the walk finishes over "1 22 333": three
  // matches, and the last prefix is the space before "333", taken from the walked text.
  recorder.inside = [](Custom& c) { c.SetStringToMatch("changed 4444"); };
  EXPECT_EQ(component.Grep(), 3u);
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[2].parts[0], "333");
  EXPECT_EQ(recorder.events[2].parts[2], " ") << "prefix from the walked text";
}

TEST_F(GrepTest, HandlerRecompilingTheExpressionDoesNotChangeTheWalk) {
  Prepare("[0-9]+", "1 a 22 b 333");
  component.OnSearching = MatchingEvent();
  int searchesFound = 0;
  // Each call sets a new expression and searches with it, finding "a" all three times. The grep
  // keeps the "[0-9]+" it compiled and still reports "333" last.
  recorder.inside = [&searchesFound](Custom& c) {
    c.SetExpression("([a-z]+)");
    searchesFound += c.Search();  // compiles the new expression while the grep still walks
  };
  EXPECT_EQ(component.Grep(), 3u);
  EXPECT_EQ(searchesFound, 3);
  ASSERT_EQ(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events[2].parts[0], "333");
}

TEST_F(GrepTest, ThrowingHandlerLeavesTheComponentUsable) {
  Prepare("b", "abcb");
  component.SetFormatString("[$&]");
  recorder.inside = [](Custom&) { throw std::runtime_error("handler failed"); };
  // The exception passes out of Grep. Afterwards Format yields an empty string and the matching
  // strings are four empty entries, so nothing from the interrupted walk remains.
  EXPECT_THROW(component.Grep(), std::runtime_error);
  std::string formatted = "stale";
  component.Format(formatted);
  EXPECT_EQ(formatted, "") << "no match left behind by the interrupted grep";
  EXPECT_EQ(component.GetMatchingStrings(), CPPStringArray(4));

  // Formatting inside a later Grep shows the results are set per match again; the last call
  // formats the second "b" as "[b]".
  recorder.inside = [&formatted](Custom& c) { c.Format(formatted); };
  recorder.events.clear();
  EXPECT_EQ(component.Grep(), 2u);
  EXPECT_EQ(formatted, "[b]");
}

// --- Handlers given as lambdas rather than bound methods.

TEST(GrepWithALambda, ReceivesEachMatchAndStopsEarly) {
  Custom component(nullptr);
  component.SetExpression("[0-9]+");
  component.SetStringToMatch("a1 b22\nc333 d4444");
  std::vector<std::string> seen;
  // The lambda gets the sender, the parts, the 1-based line, the line start and a continue flag.
  component.OnGrepping = [&seen](TObject*, const CPPStringArray& parts, unsigned line, unsigned,
                                 bool& go) {
    seen.push_back(parts[0] + "@" + std::to_string(line));
    go = seen.size() < 3;
  };
  EXPECT_EQ(component.Grep(), 3u);
  EXPECT_EQ(seen, (std::vector<std::string>{"1@1", "22@1", "333@2"}));
}

// The handler drops itself: without a hold on it, the lambda and what it
// captured would be freed under the running call (ASan sees that read).
TEST(GrepWithALambda, HandlerThatUnassignsItselfRunsToItsEnd) {
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  auto witness = std::make_shared<int>(5);
  std::weak_ptr<int> alive = witness;
  int total = 0;
  // After the move the lambda holds the only shared_ptr to the witness, and alive merely observes
  // it.
  component.OnGrepping = [&total, witness = std::move(witness)](
                             TObject* sender, const CPPStringArray&, unsigned, unsigned, bool&) {
    // Unassigning from inside the call replaces the stored lambda, yet the read of *witness below
    // must still work.
    static_cast<Custom*>(sender)->OnGrepping = nullptr;
    total += *witness;
  };
  EXPECT_EQ(component.Grep(), 2u) << "the walk goes on; only the handler is gone";
  EXPECT_EQ(total, 5) << "raised once: the second match finds no handler";
  EXPECT_FALSE(component.OnGrepping);
  EXPECT_TRUE(alive.expired()) << "released once the handler returned";
}

}  // namespace
}  // namespace RegexComponent
