/*
 * Checks how SetOptions and SetMatches rewrite the set they are given before storing it, and which
 * flag word each stored set produces. In OptionWriterTest, Basic, Extended and Normal act as
 * groups: writing or removing one carries its member elements along, and a set that completes a
 * group's members gains that group. MatchWriterTest writes twice, first to reach a known stored
 * set, and shows MatchDefault and the restriction elements replacing each other. A final test
 * checks how ConvertREXResult turns result codes into bool.
 */
#include <gtest/gtest.h>

#include <functional>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;

// start is written first; change then receives the set as stored after that write, not start
// itself, so any rewriting by the first write carries into the second.
struct OptionCase {
  const char* name;
  OptionSet start;
  std::function<OptionSet(OptionSet)> change;  // the set written, built from the start set
  OptionSet expected;
  // Compared with GetFlagOptions after the second write; the rows give these words as fixed
  // values.
  unsigned expectedWord;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionWriterTest : public testing::TestWithParam<OptionCase> {};

// Compares Bits() so a mismatch prints the two sets as numbers.
TEST_P(OptionWriterTest, AppliesGroupRulesAndBuildsFlagWord) {
  const OptionCase& c = GetParam();
  Custom component(nullptr);
  component.SetOptions(c.start);
  component.SetOptions(c.change(component.GetExpressionOptions()));
  EXPECT_EQ(component.GetExpressionOptions().Bits(), c.expected.Bits());
  EXPECT_EQ(component.GetFlagOptions(), c.expectedWord);
}

// Built once at static initialization. The Unchanged row shows that writing it back stores it
// unchanged.
const OptionSet kDefaults = DefaultOptions();

// The rows show the group rules from both sides. For example, AddBasic expects Normal,
// EscapeInCharacterSets and NoLocaleSpecificCollation to be dropped and Basic's members
// LimitedOperations, BracesNotOperators and ParenthesesNotOperators to be added.
// RemoveCollationDemotesNormalPromotesExtended shows that dropping one Normal member leaves a set
// that becomes Extended.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, OptionWriterTest,
    testing::Values(
        OptionCase{"Unchanged", kDefaults, [](OptionSet s) { return s; }, kDefaults, 0x4107},
        OptionCase{"AddCaseInsensitive", kDefaults,
                   [](OptionSet s) { return s << Custom::CaseInsensitive; },
                   DefaultOptions() << Custom::CaseInsensitive, 0x6107},
        OptionCase{"AddLiterals", kDefaults, [](OptionSet s) { return s << Custom::Literals; },
                   DefaultOptions() << Custom::Literals, 0x5107},
        OptionCase{"RemoveNormalEmptiesTheSet", kDefaults,
                   [](OptionSet s) { return s >> Custom::Normal; }, OptionSet(), 0},
        OptionCase{"AddBasic", kDefaults, [](OptionSet s) { return s << Custom::Basic; },
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::LimitedOperations, Custom::BracesNotOperators,
                            Custom::ParenthesesNotOperators, Custom::Basic}),
                   0x01CE},
        OptionCase{"AddExtended", kDefaults, [](OptionSet s) { return s << Custom::Extended; },
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Extended}),
                   0x0106},
        OptionCase{"RemoveCollationDemotesNormalPromotesExtended", kDefaults,
                   [](OptionSet s) { return s >> Custom::NoLocaleSpecificCollation; },
                   Options({Custom::EscapeInCharacterSets, Custom::CharacterClasses,
                            Custom::Intervals, Custom::BackReferences, Custom::Extended}),
                   0x0107},
        OptionCase{"AddCollationBackPromotesNormal",
                   Options({Custom::EscapeInCharacterSets, Custom::CharacterClasses,
                            Custom::Intervals, Custom::BackReferences, Custom::Extended}),
                   [](OptionSet s) { return s << Custom::NoLocaleSpecificCollation; }, kDefaults,
                   0x4107},
        OptionCase{"RemoveCharacterClassesLeavesNoGroup", kDefaults,
                   [](OptionSet s) { return s >> Custom::CharacterClasses; },
                   Options({Custom::EscapeInCharacterSets, Custom::Intervals,
                            Custom::BackReferences, Custom::NoLocaleSpecificCollation}),
                   0x4105},
        OptionCase{"RemoveNormalAndAddExtendedInOneWrite", kDefaults,
                   [](OptionSet s) { return s >> Custom::Normal << Custom::Extended; },
                   Options({Custom::EscapeInCharacterSets, Custom::NoLocaleSpecificCollation,
                            Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Extended}),
                   0x4107},
        OptionCase{"RemoveExtendedDropsItsMembers",
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Extended, Custom::CaseInsensitive}),
                   [](OptionSet s) { return s >> Custom::Extended; },
                   Options({Custom::CaseInsensitive}), 0x2000},
        OptionCase{"RemoveBasicDropsItsMembers",
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::LimitedOperations, Custom::BracesNotOperators,
                            Custom::ParenthesesNotOperators, Custom::Basic}),
                   [](OptionSet s) { return s >> Custom::Basic; }, OptionSet(), 0},
        OptionCase{
            "CompletingBasicMembersPromotesBasic",
            Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                     Custom::LimitedOperations, Custom::BracesNotOperators, Custom::Extended}),
            [](OptionSet s) { return s << Custom::ParenthesesNotOperators; },
            Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                     Custom::LimitedOperations, Custom::BracesNotOperators,
                     Custom::ParenthesesNotOperators, Custom::Basic}),
            0x01CE},
        // Writes that add several group elements at once follow the first row
        // that fires and nothing else, even when that leaves two group
        // elements (these cases used to expect at most one group).
        OptionCase{"AddBasicExtendedNormalFromTheDefaults", kDefaults,
                   [](OptionSet) {
                     // Ignores the stored set and writes the three group elements with none of
                     // their members. The expected set keeps Basic and Extended together with
                     // CharacterClasses, Intervals and BackReferences, which the AddBasic and
                     // AddExtended rows show are members of both.
                     return Options({Custom::Basic, Custom::Extended, Custom::Normal});
                   },
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Basic, Custom::Extended}),
                   0x01CE},
        OptionCase{"AddExtendedAndBasicInOneWrite", kDefaults,
                   [](OptionSet s) { return s << Custom::Extended << Custom::Basic; },
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Basic, Custom::Extended}),
                   0x01CE},
        OptionCase{"AddNormalAndBasicOverExtended",
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Extended}),
                   [](OptionSet s) { return s << Custom::Normal << Custom::Basic; },
                   DefaultOptions() << Custom::Extended, 0x4107},
        OptionCase{
            "AddEveryElementInOneWrite", kDefaults,
            [](OptionSet) { return OptionSet::FromBits(0xFFFF); },
            Options({Custom::CharacterClasses, Custom::Intervals, Custom::LimitedOperations,
                     Custom::NewlineAsAlternationOperator, Custom::QuestionmarkPlusNotOperators,
                     Custom::BracesNotOperators, Custom::ParenthesesNotOperators,
                     Custom::BackReferences, Custom::VerticalbarNotOperator, Custom::Literals,
                     Custom::CaseInsensitive, Custom::Basic, Custom::Extended}),
            0x33FE},
        // A group left without its members stays through a later write of a
        // single element: the rows only look at the first group present.
        OptionCase{"TwoGroupsStayWhenASingleElementChanges",
                   Options({Custom::Basic, Custom::Extended, Custom::Normal}),
                   [](OptionSet s) { return s << Custom::Literals; },
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::Basic, Custom::Extended, Custom::Literals}),
                   0x11CE},
        OptionCase{"AddNormalToBasicDropsBasicOnlyMembers",
                   Options({Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
                            Custom::LimitedOperations, Custom::BracesNotOperators,
                            Custom::ParenthesesNotOperators, Custom::Basic}),
                   [](OptionSet s) { return s << Custom::Normal; }, kDefaults, 0x4107}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// firstWrite goes through SetMatches to reach before, which is asserted, so a row whose first
// write is itself rewritten fails there rather than in the second comparison.
struct MatchCase {
  const char* name;
  MatchSet firstWrite;  // brings the stored set to `before` through the writer
  MatchSet before;
  MatchSet written;
  MatchSet expected;
  unsigned expectedWord;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchWriterTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchWriterTest, KeepsMatchDefaultConsistent) {
  const MatchCase& c = GetParam();
  Custom component(nullptr);
  // Reaches the starting state through the writer, not by assigning a raw set, so before is a set
  // the writer can actually store.
  component.SetMatches(c.firstWrite);
  ASSERT_EQ(component.GetMatchOptions().Bits(), c.before.Bits());
  component.SetMatches(c.written);
  EXPECT_EQ(component.GetMatchOptions().Bits(), c.expected.Bits());
  EXPECT_EQ(component.GetMatchFlags(), c.expectedWord);
}

// The eight restriction elements. Writing an empty set over a stored MatchDefault stores all
// eight, which the first row checks.
const MatchSet kRestrictions = Matches(
    {Custom::MatchNotBeginningOfLine, Custom::MatchNotEndOfLine, Custom::MatchNotBeginningOfBuffer,
     Custom::MatchNotEndOfBuffer, Custom::MatchNotBeginningOfWord, Custom::MatchNotEndOfWord,
     Custom::MatchNotDotNewline, Custom::MatchNotDotNullCharacter});

// An empty write depends on what is already stored. Over {MatchDefault} it yields every
// restriction, but over {MatchNotEndOfLine} it restores MatchDefault alone. MatchShortest and the
// other standalone elements pass through unchanged alongside either.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MatchWriterTest,
    testing::Values(
        MatchCase{"RemoveDefaultGivesAllRestrictions", Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault}), MatchSet(), kRestrictions, 0x00FF},
        MatchCase{"AddRestrictionDropsDefault", Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine}),
                  Matches({Custom::MatchNotEndOfLine}), 0x0002},
        MatchCase{"RemoveLastRestrictionRestoresDefault",
                  Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine}),
                  Matches({Custom::MatchNotEndOfLine}), MatchSet(), Matches({Custom::MatchDefault}),
                  0},
        MatchCase{"AddDefaultDropsRestrictionsKeepsShortest",
                  Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine, Custom::MatchShortest}),
                  Matches({Custom::MatchNotEndOfLine, Custom::MatchShortest}),
                  Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine, Custom::MatchShortest}),
                  Matches({Custom::MatchDefault, Custom::MatchShortest}), 0x0400},
        MatchCase{"EmptyOverDefaultAndShortest",
                  Matches({Custom::MatchDefault, Custom::MatchShortest}),
                  Matches({Custom::MatchDefault, Custom::MatchShortest}), MatchSet(), kRestrictions,
                  0x00FF},
        // Bits 12 to 15 name no element and are never stored.
        MatchCase{"BitsAboveTheElementsAreCleared", Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault}),
                  MatchSet::FromBits(0xF000) << Custom::MatchDefault << Custom::MatchShortest,
                  Matches({Custom::MatchDefault, Custom::MatchShortest}), 0x0400},
        MatchCase{"BitsAboveTheElementsDoNotCountAsRestrictions",
                  Matches({Custom::MatchDefault, Custom::MatchNotEndOfLine}),
                  Matches({Custom::MatchNotEndOfLine}), MatchSet::FromBits(0x1000),
                  Matches({Custom::MatchDefault}), 0},
        MatchCase{"StandaloneElementsMapToTheirWords", Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault}),
                  Matches({Custom::MatchDefault, Custom::MatchShortest, Custom::MatchNotNullString,
                           Custom::MatchContinuous}),
                  Matches({Custom::MatchDefault, Custom::MatchShortest, Custom::MatchNotNullString,
                           Custom::MatchContinuous}),
                  0x1C00}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Only zero converts to false; any nonzero code does not, including one with only the top bit set.
TEST(OptionWriterTest, ConvertREXResultIsTrueForAnyNonZeroCode) {
  EXPECT_FALSE(Custom::ConvertREXResult(0));
  EXPECT_TRUE(Custom::ConvertREXResult(1));
  EXPECT_TRUE(Custom::ConvertREXResult(0x80000000u));
}

}  // namespace
}  // namespace RegexComponent
