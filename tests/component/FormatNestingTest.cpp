/*
 * Tests the guard against format strings nested too deeply for the engine's format parser.
 * FormatNestingDepth predicts how many levels the parser would go through groups and conditionals,
 * following its rules for escapes, names and closing brackets, and must count depths of a hundred
 * thousand. Format and Merge then run on a thread with a 256 KiB stack. At
 * Custom::MaxFormatNesting they work; above it they give empty text and a format error, also
 * inside a Grep handler and before any Replacing event. A later shallow format string clears the
 * error.
 */
#include <pthread.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/internal/FormatNesting.h>
#include "tests/component/TestSets.h"

namespace RegexComponent::internal {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  // Reserving the whole size once avoids repeated growth when building strings of a hundred
  // thousand pieces.
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// --- How deep the engine's format parser would go.

struct DepthCase {
  const char* name;
  std::string format;
  std::size_t depth;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class FormatDepthTest : public testing::TestWithParam<DepthCase> {};

TEST_P(FormatDepthTest, CountsTheLevelsTheEngineWouldRecurse) {
  EXPECT_EQ(FormatNestingDepth(GetParam().format), GetParam().depth);
}

// In BracketClosesItsConditionals, the group and three conditionals reach 4, the `)` drops back to
// 0, and ?4 reaches only 1. StreamReadsSignAndSpace counts 2 because the group number is read with
// its sign and leading white space. In DoubleDollarIsOneDollar, $$ is a literal dollar, so the `)`
// closes a group at depth 2 and the last two brackets reach 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDepthTest,
    testing::Values(DepthCase{"Empty", "", 0}, DepthCase{"Plain", "text $& $1 ${2} $`", 0},
                    DepthCase{"GroupsSideBySide", "(a)(b)(c)", 1},
                    DepthCase{"GroupsInGroups", "((a)(b))", 2},
                    DepthCase{"EscapedBrackets", "\\(\\(\\(", 0},
                    // \c takes the next character whatever it is, so the bracket is real.
                    DepthCase{"ControlEscapeTakesTheBackslash", "\\c\\(\\c\\(", 2},
                    DepthCase{"TrailingBackslash", "(\\", 1},
                    DepthCase{"Conditional", "?1yes:no", 1},
                    DepthCase{"ConditionalInBraces", "?{1}x", 1},
                    // The else part runs to the end of the scope, so the next conditional
                    // is parsed inside it.
                    DepthCase{"ConditionalsInARow", "?1a:b?2c:d?3e", 3},
                    DepthCase{"ConditionalsInGroups", "(?1a:b)(?2c:d)", 2},
                    // A `)` closes the conditionals opened since its group, and the group.
                    DepthCase{"BracketClosesItsConditionals", "(?1?2?3x)?4", 4},
                    DepthCase{"StreamReadsSignAndSpace", "?+1?\t2", 2},
                    DepthCase{"LiteralQuestionMarks", "why? ?x ?", 0},
                    // Outside every group a `)` ends the engine's parse.
                    DepthCase{"CloseOutsideAGroupEndsTheParse", "a)((((", 0},
                    // $+{...} takes everything up to `}` as a group name.
                    DepthCase{"NamedGroupTakesABracket", "(($+{)}((", 4},
                    DepthCase{"DoubleDollarIsOneDollar", "(($$+{)}((", 3},
                    // Read as a conditional on a group named `)`, the bracket is part of
                    // the name; read as text it would close a group. The count takes
                    // the deeper reading.
                    DepthCase{"ConditionalNameMayHoldABracket", "((?{)}((", 5},
                    DepthCase{"UnclosedBraceNamesNothing", "(?{)(?{)", 2},
                    DepthCase{"HundredThousandGroups", Repeat("(", 100000), 100000},
                    DepthCase{"HundredThousandConditionals", Repeat("?1", 100000), 100000}),
    [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// --- Format and Merge on a small stack.

// Runs `work` on a new thread with a stack of `bytes` and waits for it.
void RunOnStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // Only the stack size is set; the other thread attributes keep their defaults.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  // A lambda with no captures converts to the plain function pointer that pthread_create takes.
  // work travels as the void* argument, hence the const_cast.
  const int created = pthread_create(
      &thread, &attributes,
      [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&work));
  // The attributes are not needed once creation has been tried, so they are freed before the
  // result is checked.
  pthread_attr_destroy(&attributes);
  // A failing ASSERT returns from this function, so the join below runs only for a thread that was
  // created.
  ASSERT_EQ(created, 0);
  // Joining keeps work, and everything it captures by reference, alive until the thread is done.
  pthread_join(thread, nullptr);
}

// Every deep-format test runs on this stack of 256 * 1024 = 262144 bytes.
constexpr std::size_t kSmallStack = std::size_t{256} * 1024;

struct DeepFormatCase {
  const char* name;
  std::string format;
  bool accepted;
  std::string formatted;  // Format over the match "b" when accepted
};

void PrintTo(const DeepFormatCase& c, std::ostream* os) { *os << c.name; }

class DeepFormatTest : public testing::TestWithParam<DeepFormatCase> {};

// Both the whole match and group 1 are "b" in "abc", so with MergeCopy an accepted format gives
// "a", its text, then "c".
TEST_P(DeepFormatTest, RefusedAboveTheLimitOnA256KiBStack) {
  const DeepFormatCase& c = GetParam();
  Custom component(nullptr);
  component.SetExpression("(b)");
  component.SetStringToMatch("abc");
  component.SetMergeCopy(true);
  component.SetFormatString(c.format.c_str());
  ASSERT_TRUE(component.Search());
  std::string formatted = "stale";
  std::string merged = "stale";
  // The lambda captures by reference, which stays valid because RunOnStack joins before returning.
  RunOnStack(kSmallStack, [&] {
    component.Format(formatted);
    component.Merge(merged);
  });
  if (c.accepted) {
    EXPECT_EQ(component.GetFormatError(), "");
    EXPECT_EQ(formatted, c.formatted);
    EXPECT_EQ(merged, "a" + c.formatted + "c");
  } else {
    // A refused format sets the error and gives nothing, not even the copied subject text.
    EXPECT_NE(component.GetFormatError().find("nested too deeply"), std::string::npos)
        << component.GetFormatError();
    EXPECT_EQ(formatted, "");
    EXPECT_EQ(merged, "") << "not even the copied text";
  }

  // A shallow format string works again on the same component.
  component.SetFormatString("<$1>");
  // Setting a new format string clears the earlier error.
  EXPECT_EQ(component.GetFormatError(), "");
  component.Format(formatted);
  EXPECT_EQ(formatted, "<b>");
}

const std::size_t kLimit = Custom::MaxFormatNesting;

// At the limit, each "?1" takes its yes part, since group 1 matched "b", down to the final "y".
// One level more is refused. Balanced brackets do not help, as the closed hundred-thousand case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepFormatTest,
    testing::Values(DeepFormatCase{"GroupsAtTheLimit",
                                   Repeat("(", kLimit) + "$&" + Repeat(")", kLimit), true, "b"},
                    DeepFormatCase{"ConditionalsAtTheLimit", Repeat("?1", kLimit) + "y", true, "y"},
                    DeepFormatCase{"GroupsOverTheLimit", Repeat("(", kLimit + 1) + "$&", false, ""},
                    DeepFormatCase{"ConditionalsOverTheLimit", Repeat("?1", kLimit + 1), false, ""},
                    DeepFormatCase{"HundredThousandGroups", Repeat("(", 100000), false, ""},
                    DeepFormatCase{"HundredThousandConditionals", Repeat("?1", 100000), false, ""},
                    DeepFormatCase{"HundredThousandGroupsClosed",
                                   Repeat("(", 100000) + "$&" + Repeat(")", 100000), false, ""}),
    [](const testing::TestParamInfo<DeepFormatCase>& info) {
      return std::string(info.param.name);
    });

// A format refused inside a Grep handler yields empty text for each match but does not stop the
// Grep, which still counts both "b"s.
TEST(DeepFormat, InsideAGrepHandlerFormatGivesNothing) {
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  component.SetFormatString(Repeat("?0", 100000).c_str());
  struct Handler {
    std::vector<std::string> formatted;
    void OnGrep(TObject* sender, const CPPStringArray&, unsigned, unsigned, bool&) {
      std::string text = "stale";
      static_cast<Custom*>(sender)->Format(text);
      formatted.push_back(text);
    }
  } handler;
  component.OnGrepping = GreppingEvent::Bind<&Handler::OnGrep>(&handler);
  unsigned count = 0;
  RunOnStack(kSmallStack, [&] { count = component.Grep(); });
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(handler.formatted, (std::vector<std::string>{"", ""}));
}

// The deep format is refused before the Replacing handler is called even once, so the handler
// never runs and not even copied text is written.
TEST(DeepFormat, MergeWithAReplaceHandlerRefusesItBeforeAnyEvent) {
  struct Handler {
    int events = 0;
    void OnReplace(TObject*, const CPPStringArray&, unsigned, unsigned, std::string& replacement,
                   bool&) {
      ++events;
      replacement = "<handler>";
    }
  } handler;
  Custom component(nullptr);
  component.SetExpression("b");
  component.SetStringToMatch("abcb");
  component.SetMergeCopy(true);
  component.SetFormatString(Repeat("(", 100000).c_str());
  component.OnReplacing = ReplacingEvent::Bind<&Handler::OnReplace>(&handler);
  std::string merged = "stale";
  RunOnStack(kSmallStack, [&] { component.Merge(merged); });
  EXPECT_EQ(merged, "");
  EXPECT_EQ(handler.events, 0);
  EXPECT_NE(component.GetFormatError(), "");

  // With an empty format string the handler supplies each replacement, and MergeCopy keeps "a" and
  // "c" around them. This differs from MergeTest's empty-format case, which has no handler and
  // gives nothing.
  component.SetFormatString("");
  component.Merge(merged);
  EXPECT_EQ(merged, "a<handler>c<handler>") << "without a format string the handler writes";
}

}  // namespace
}  // namespace RegexComponent::internal
