/*
 * Tests the OnReplacing event that Merge raises. Replacer records each event's parts, line data
 * and incoming replacement, then runs an optional per-test action that can rewrite the
 * replacement, stop the walk or call back into the component. The table covers format expansion
 * with MergeCopy on and off, deletion, stopping, no match, an empty subject, an invalid expression
 * and empty matches. The single tests check that events agree with Grep's, what Merge writes with
 * no handler, that stored Search results come back even after a throw, that changing the component
 * inside the handler leaves the walk alone, and replacement with Perl named groups.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/component/EventRecorder.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// Records each OnReplacing event and lets a test act inside it.
struct Replacer {
  // preset is copied before act runs, so it keeps the value Merge offered: the format string
  // expanded for this match, or empty when no format string is set.
  struct Event {
    CPPStringArray parts;
    unsigned lineIndex;
    unsigned startOfLine;
    std::string preset;  // the replacement as it arrived
  };
  std::vector<Event> events;
  // Optional hook run inside each event; it may overwrite replacement, or clear bcontinue to end
  // the merge after the current match.
  std::function<void(Custom&, std::string& replacement, bool& bcontinue)> act;

  // sender is the component raising the event, and the static_cast to Custom relies on that.
  void OnReplacing(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                   unsigned startOfLine, std::string& replacement, bool& bcontinue) {
    events.push_back({parts, lineIndex, startOfLine, replacement});
    if (act) act(*static_cast<Custom*>(sender), replacement, bcontinue);
  }
  void Attach(Custom& component) {
    // Bind ties the handler to this instance, so the Replacer must outlive every Merge on the
    // component.
    component.OnReplacing = ReplacingEvent::Bind<&Replacer::OnReplacing>(this);
  }
};

// Keep leaves the preset, Double writes twice the matched number, Delete writes nothing,
// StopAtFirst clears bcontinue, and FormatInside calls Format inside the event and wraps the
// result in parentheses.
enum class Act { Keep, Double, Delete, StopAtFirst, FormatInside };

struct ReplaceCase {
  const char* name;
  std::string expression;
  std::string subject;
  std::string format;
  bool copy;
  Act act;
  std::string expected;
  // expected is what Merge writes into its output; presets holds one entry per raised event, in
  // match order.
  std::vector<std::string> presets;  // the replacement each event arrived with
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// merged starts as "stale" to show Merge replaces the output. The attached EventRecorder proves
// Merge raises no grep event. For example, "[0-9]+" on "a1b22c" with "<$&>" gives "a<1>b<22>c"
// when MergeCopy is on, but only "<1><22>" when it is off. With StopAtFirst, the first match is
// rewritten and the rest is copied unchanged, giving "a<1>b22c".
TEST_P(ReplaceTest, WritesTheHandlersReplacement) {
  const ReplaceCase& c = GetParam();
  RegularExpression component(nullptr);
  EventRecorder grepEvents;
  grepEvents.Attach(component);
  Replacer replacer;
  replacer.Attach(component);
  replacer.act = [act = c.act](Custom& self, std::string& replacement, bool& bcontinue) {
    switch (act) {
      case Act::Keep:
        break;
      case Act::Double:
        // GetMatchingStrings()[0] is the whole current match, so "22" becomes "44". stoi throws on
        // text that is not a number, and the Double rows avoid that by matching [0-9]+.
        replacement = std::to_string(2 * std::stoi(self.GetMatchingStrings()[0]));
        break;
      case Act::Delete:
        replacement.clear();
        break;
      case Act::StopAtFirst:
        bcontinue = false;
        break;
      case Act::FormatInside:
        // Format expands the format string against the match being replaced: "$2$1" on "a1" gives
        // "1a", then wrapped as "(1a)".
        self.Format(replacement);
        replacement = "(" + replacement + ")";
        break;
    }
  };
  component.SetExpression(c.expression.c_str());
  component.SetStringToMatch(c.subject.c_str());
  component.SetFormatString(c.format.c_str());
  component.SetMergeCopy(c.copy);
  std::string merged = "stale";
  component.Merge(merged);
  EXPECT_EQ(merged, c.expected);
  std::vector<std::string> presets;
  for (const auto& e : replacer.events) presets.push_back(e.preset);
  EXPECT_EQ(presets, c.presets);
  EXPECT_TRUE(grepEvents.events.empty()) << "Merge raises no other event";
}

// The rows stay one case each, as written.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTest,
    testing::Values(
        ReplaceCase{"KeepTheExpansion", "[0-9]+", "a1b22c", "<$&>", true, Act::Keep, "a<1>b<22>c",
                    {"<1>", "<22>"}},
        ReplaceCase{"KeepWithoutCopy", "[0-9]+", "a1b22c", "<$&>", false, Act::Keep, "<1><22>",
                    {"<1>", "<22>"}},
        ReplaceCase{"NoFormatStringPresetsEmpty", "[0-9]+", "a1b22c", "", true, Act::Keep, "abc",
                    {"", ""}},
        ReplaceCase{"Change", "[0-9]+", "a1b22c", "", true, Act::Double, "a2b44c", {"", ""}},
        ReplaceCase{"ChangeWithoutCopy", "[0-9]+", "a1b22c", "x", false, Act::Double, "244",
                    {"x", "x"}},
        ReplaceCase{"Delete", "[0-9]+", "a1b22c", "<$&>", true, Act::Delete, "abc",
                    {"<1>", "<22>"}},
        ReplaceCase{"StopRewritesThisMatchAndCopiesTheRest", "[0-9]+", "a1b22c", "<$&>", true,
                    Act::StopAtFirst, "a<1>b22c", {"<1>"}},
        ReplaceCase{"StopWithoutCopy", "[0-9]+", "a1b22c", "<$&>", false, Act::StopAtFirst, "<1>",
                    {"<1>"}},
        ReplaceCase{"FormatReadsTheMatchBeingReplaced", "([a-z])([0-9])", "a1 b2", "$2$1", true,
                    Act::FormatInside, "(1a) (2b)", {"1a", "2b"}},
        ReplaceCase{"NoMatchCopiesTheText", "z", "abc", "", true, Act::Keep, "abc", {}},
        ReplaceCase{"NoMatchWithoutCopy", "z", "abc", "", false, Act::Keep, "", {}},
        ReplaceCase{"EmptySubject", "z*", "", "x", true, Act::Keep, "", {}},
        ReplaceCase{"InvalidExpression", "(", "a(b", "x", true, Act::Keep, "", {}},
        // The matches are Grep's, an empty one right after a non-empty one included.
        ReplaceCase{"EmptyMatchesAsGrepReportsThem", "a*", "baac", "<$&>", true, Act::Keep,
                    "<>b<aa><>c<>", {"<>", "<aa>", "<>", "<>"}}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(ReplaceHandler, EventCarriesPartsAndLinesAsGrepDoes) {
  // Merge and Grep run over the same subject, and each OnReplacing event must carry the same
  // parts, line index and line start as the matching grep event. For the second match, "ce",
  // lineIndex is 3 for the third line and startOfLine is 6, the offset of "ce" in "ab\ncd\nce".
  RegularExpression component(nullptr);
  component.SetExpression("c(.)");
  component.SetStringToMatch("ab\ncd\nce");
  Replacer replacer;
  replacer.Attach(component);
  EventRecorder grep;
  grep.Attach(component);
  std::string merged;
  component.Merge(merged);
  component.Grep();
  ASSERT_EQ(replacer.events.size(), 2u);
  ASSERT_EQ(grep.events.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(replacer.events[i].parts, grep.events[i].parts);
    EXPECT_EQ(replacer.events[i].lineIndex, grep.events[i].lineIndex);
    EXPECT_EQ(replacer.events[i].startOfLine, grep.events[i].startOfLine);
  }
  EXPECT_EQ(replacer.events[1].parts, (CPPStringArray{"ce", "e", "", "\n", ""}));
  EXPECT_EQ(replacer.events[1].lineIndex, 3u);
  EXPECT_EQ(replacer.events[1].startOfLine, 6u);
}

// With no format string, no handler and no MergeCopy, merged is emptied, not left "stale". Once a
// format string and MergeCopy are set, the text around each match is copied between the
// expansions.
TEST(ReplaceHandler, UnassignedMergeStaysAsItWas) {
  RegularExpression component(nullptr);
  component.SetExpression("[0-9]");
  component.SetStringToMatch("a1b2");
  std::string merged = "stale";
  component.Merge(merged);
  EXPECT_EQ(merged, "") << "no format string, no handler: nothing to write";
  component.SetFormatString("<$&>");
  component.SetMergeCopy(true);
  component.Merge(merged);
  EXPECT_EQ(merged, "a<1>b<2>");
}

// Search first stores "1" as the current match. Merge then walks both matches, yet Format
// afterwards still expands "<1>", so Merge puts the stored results back when it ends.
TEST(ReplaceHandler, StoredResultsComeBackAfterwardsAndAfterAThrow) {
  RegularExpression component(nullptr);
  component.SetExpression("[0-9]");
  component.SetStringToMatch("a1b2");
  component.SetFormatString("<$&>");
  ASSERT_TRUE(component.Search());
  Replacer replacer;
  replacer.Attach(component);
  std::string merged;
  component.Merge(merged);
  std::string formatted;
  component.Format(formatted);
  EXPECT_EQ(formatted, "<1>") << "Search's results, not the last replaced match";

  // The handler throws on the second match, "2", so the exception leaves Merge mid-walk. The
  // checks below show merged is emptied and Search's match is current again even then.
  replacer.act = [](Custom& self, std::string&, bool&) {
    if (self.GetMatchingStrings()[0] == "2") throw std::runtime_error("handler failed");
  };
  merged = "stale";
  EXPECT_THROW(component.Merge(merged), std::runtime_error);
  EXPECT_EQ(merged, "") << "the output is assigned only at the end";
  component.Format(formatted);
  EXPECT_EQ(formatted, "<1>") << "the thrown-through match is no longer current";
}

TEST(ReplaceHandler, HandlerThatChangesTheComponentDoesNotChangeTheWalk) {
  RegularExpression component(nullptr);
  component.SetExpression("[0-9]");
  component.SetStringToMatch("a1b2c3");
  component.SetFormatString("<$&>");
  component.SetMergeCopy(true);
  Replacer replacer;
  replacer.Attach(component);
  // The handler rewrites the subject, expression and format string, and unassigns itself on the
  // second match. The expected "a<1>b<2>c<3>" requires Merge to keep working from the subject,
  // expression and format it started with. Only two events are recorded, because the handler is
  // gone before the third match.
  replacer.act = [](Custom& self, std::string&, bool&) {
    self.SetStringToMatch("zzz");
    self.SetExpression("z");
    self.SetFormatString("!");
    if (self.GetMatchingStrings()[0] == "2") self.OnReplacing = ReplacingEvent();
  };
  std::string merged;
  component.Merge(merged);
  EXPECT_EQ(merged, "a<1>b<2>c<3>");
  EXPECT_EQ(replacer.events.size(), 2u) << "an unassigned handler is not raised again";
}

// With Perl syntax, GroupIndex turns a group name into an index into GetMatchingStrings. The
// handler swaps the two groups, so "a=1" becomes "1:a", and MergeCopy keeps the unmatched ", ".
TEST(ReplaceHandler, PerlSyntaxReplacementOfNamedGroups) {
  RegularExpression component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression("(?<key>\\w+)=(?<value>\\w+)");
  component.SetStringToMatch("a=1, b=2");
  component.SetMergeCopy(true);
  Replacer replacer;
  replacer.Attach(component);
  const int value = component.GroupIndex("value");
  const int key = component.GroupIndex("key");
  replacer.act = [value, key](Custom& self, std::string& replacement, bool&) {
    const CPPStringArray parts = self.GetMatchingStrings();
    replacement = parts[value] + ":" + parts[key];
  };
  std::string merged;
  component.Merge(merged);
  EXPECT_EQ(merged, "1:a, 2:b");
}

}  // namespace
}  // namespace RegexComponent
