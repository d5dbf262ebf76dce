/*
 * Checks the literal prefilter: the literal it extracts from a compiled expression that every
 * match must hold, its byte search, and whether it may skip whole stretches of lines. The
 * Prefiltered* wrappers are compared call by call with plain boost calls on generated logs, and
 * the component and its file operations are compared with the prefilter switched on and off.
 * Per-thread PrefilterCounters are read before and after each run, so the differences prove that
 * text was actually skipped. SetPrefilterEnabled is a switch the code flips and sets back to true
 * before moving on. The committed fuzz corpus is replayed through the differential helpers as
 * well.
 */
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/RegularExpressionCustom.h>
#include "fuzz/PrefilterDifferential.h"
#include "tests/TempTree.h"
#include "tests/component/TestSets.h"

namespace RegexComponent::internal {
namespace {

namespace fs = std::filesystem;
using Results = boost::match_results<const char*>;

// The prefilter of `expression` as the component compiles it under `options`.
std::shared_ptr<const LiteralPrefilter> FilterFor(const std::string& expression,
                                                  Custom::OptionSet options = DefaultOptions()) {
  // A component is built only to turn the options into the flag word that TranslateSyntax expects.
  Custom component(nullptr);
  component.SetOptions(options);
  const EngineExpression engine = TranslateSyntax(expression, component.GetFlagOptions());
  boost::regex compiled;
  // no_except keeps a bad expression from throwing here; Analyse then receives the uncompiled
  // regex.
  compiled.assign(engine.text, engine.flags | boost::regex_constants::no_except);
  // Returns null when no literal is certain to appear in every match.
  return LiteralPrefilter::Analyse(engine, compiled);
}

struct LiteralCase {
  const char* name;
  std::string expression;
  Custom::OptionSet options;
  // Expected literal, in the same spelling as the expression, for example "colo" for "colou?r",
  // because the u is optional and the r comes after it.
  const char* literal;  // null: none is certain
  bool stretches;       // lines may be skipped under the default match options
};

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class PrefilterLiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(PrefilterLiteralTest, FindsOnlyWhatEveryMatchHolds) {
  const LiteralCase& c = GetParam();
  const auto filter = FilterFor(c.expression, c.options);
  if (c.literal == nullptr) {
    // gtest builds this message only when the check fails, that is when a filter exists, so
    // Literal() is never called on null.
    EXPECT_EQ(filter, nullptr) << filter->Literal();
    return;
  }
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->Literal(), c.literal);
  // Whether the filter may skip lines is judged under the default match flags.
  EXPECT_EQ(filter->SkipsStretches(TranslateMatchFlags(FlagWords::kMatchDefault)), c.stretches);
}

// The default options with exactly one option added.
Custom::OptionSet With(Custom::Options element) {
  Custom::OptionSet options = DefaultOptions();
  options << element;
  return options;
}

// The longest required piece wins: in "user=[a-z]+ took 9[0-9]ms", " took 9" has 7 characters and
// beats "user=" with 5. stretches is false wherever a piece of the match may hold a newline (\s,
// [^x], a range that covers \n, a dot, or \n itself) or \A ties the match to the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefilterLiteralTest,
    testing::Values(
        LiteralCase{"WholeLiteral", "needle", DefaultOptions(), "needle", true},
        LiteralCase{"LongestRequiredPiece", "user=[a-z]+ took 9[0-9]ms", DefaultOptions(),
                    " took 9", true},
        LiteralCase{"OptionalGroupIsNotRequired", "(abc)?def", DefaultOptions(), "def", true},
        LiteralCase{"OptionalLetter", "colou?r", DefaultOptions(), "colo", true},
        LiteralCase{"AlternativesShareAPrefix", "abc|abd", DefaultOptions(), "ab", true},
        LiteralCase{"AlternativesShareNothing", "a|b", DefaultOptions(), nullptr, false},
        LiteralCase{"StarMayMatchNothing", "x*", DefaultOptions(), nullptr, false},
        LiteralCase{"PlusNeedsOne", "x+y?", DefaultOptions(), "x", true},
        LiteralCase{"IntervalRepeats", "a{3}b", DefaultOptions(), "aaab", true},
        LiteralCase{"IntervalFromZero", "a{0,3}b", DefaultOptions(), "b", true},
        LiteralCase{"BackReferenceRepeatsAGroup", "(ab)\\1x", DefaultOptions(), "ab", true},
        LiteralCase{"QuotedRepeatTakesLastByte", "a\\Qbc\\E{2}", DefaultOptions(), "abcc", true},
        LiteralCase{"QuotedOptionalLastByte", "\\Qxyz\\E?", DefaultOptions(), "xy", true},
        LiteralCase{"EmptyQuoteLeavesRepeatToTheByteBefore", "zz\\Q\\E*", DefaultOptions(), nullptr,
                    false},
        LiteralCase{"EscapedPunctuation", "a\\.b\\*", DefaultOptions(), "a.b*", true},
        LiteralCase{"AnchorsOfLines", "^id=[0-9]+$", DefaultOptions(), "id=", true},
        LiteralCase{"WordBoundaries", "\\bkey\\b", DefaultOptions(), "key", true},
        LiteralCase{"BufferAnchorKeepsTheWholeText", "\\Aabc", DefaultOptions(), "abc", false},
        LiteralCase{"SpaceClassMayHoldANewline", "\\sfoo", DefaultOptions(), "foo", false},
        LiteralCase{"NegatedSetMayHoldANewline", "[^x]abc", DefaultOptions(), "abc", false},
        LiteralCase{"RangeAroundNewline", "[\\t-\\r]abc", DefaultOptions(), "abc", false},
        LiteralCase{"SetWithoutNewline", "[a-z]+@example", DefaultOptions(), "@example", true},
        LiteralCase{"DotMayConsumeANewline", "ab.cd", DefaultOptions(), "ab", false},
        LiteralCase{"EscapedNewline", "a\\nb", DefaultOptions(), "a\nb", false},
        LiteralCase{"HexEscapeIsNotRead", "ab\\x41", DefaultOptions(), nullptr, false},
        // A quoted sequence inside a group is all the group holds.
        LiteralCase{"QuoteInsideGroup", "(\\Qab\\E)", DefaultOptions(), "ab", true},
        // The engine ends a quote at the first \E, even right after a backslash.
        LiteralCase{"QuoteEndsAtAnyBackslashE", "\\QC:\\\\E", DefaultOptions(), "C:\\", true},
        LiteralCase{"NewlineAlternates", "abc\ndef", With(Custom::NewlineAsAlternationOperator),
                    nullptr, false},
        LiteralCase{"LiteralsOption", "a.b*", With(Custom::Literals), "a.b*", true},
        LiteralCase{"CaseFolded", "Error", With(Custom::CaseInsensitive), "Error", true},
        LiteralCase{"BasicSyntax", "a\\(b\\)*c", Options({Custom::Basic}), "a", true}),
    [](const testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

TEST(PrefilterLiteral, DotStopsAtNewlinesOnlyWhenTold) {
  const auto filter = FilterFor("ab.cd");
  ASSERT_NE(filter, nullptr);
  EXPECT_FALSE(filter->SkipsStretches(TranslateMatchFlags(FlagWords::kMatchDefault)));
  // kMatchNotDotNewline stops the dot at line ends, so lines may be skipped; adding
  // kMatchContinuous turns skipping off again.
  EXPECT_TRUE(filter->SkipsStretches(TranslateMatchFlags(FlagWords::kMatchNotDotNewline)));
  EXPECT_FALSE(filter->SkipsStretches(
      TranslateMatchFlags(FlagWords::kMatchNotDotNewline | FlagWords::kMatchContinuous)));
}

struct FindCase {
  const char* name;
  std::string expression;
  Custom::OptionSet options;
  std::string text;
  // Offset where the search starts; found is an offset from the start of the text, not from this
  // one.
  std::size_t from;
  std::size_t found;  // std::string::npos: none
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class PrefilterFindTest : public testing::TestWithParam<FindCase> {};

TEST_P(PrefilterFindTest, FindsTheFirstOccurrence) {
  const FindCase& c = GetParam();
  const auto filter = FilterFor(c.expression, c.options);
  ASSERT_NE(filter, nullptr);
  const char* begin = c.text.data();
  const char* end = begin + c.text.size();
  // Find returns end when the literal does not occur in the range.
  const char* hit = filter->Find(begin + c.from, end);
  EXPECT_EQ(hit == end ? std::string::npos : static_cast<std::size_t>(hit - begin), c.found);
}

// Overlapping: the try at offset 0 fails at the third byte, and "aab" is found at offset 1.
// CaseFolded finds "eRRoR" at 3, while CaseMatters skips it and finds "Error" at 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefilterFindTest,
    testing::Values(
        FindCase{"Inside", "needle", DefaultOptions(), "hay needle hay", 0, 4},
        FindCase{"AtTheStart", "needle", DefaultOptions(), "needle", 0, 0},
        FindCase{"AtTheEnd", "needle", DefaultOptions(), "hay needle", 0, 4},
        FindCase{"CutOffByTheEnd", "needle", DefaultOptions(), "hay needl", 0, std::string::npos},
        FindCase{"AfterANearMiss", "needle", DefaultOptions(), "neeXle needle", 0, 7},
        FindCase{"Overlapping", "aab", DefaultOptions(), "aaab", 0, 1},
        FindCase{"FromLaterOn", "ab", DefaultOptions(), "ab ab", 1, 3},
        FindCase{"FromTheEnd", "ab", DefaultOptions(), "ab", 2, std::string::npos},
        FindCase{"OneByte", "q+", DefaultOptions(), "xyzq", 0, 3},
        FindCase{"CaseFolded", "Error", With(Custom::CaseInsensitive), "an eRRoR here", 0, 3},
        FindCase{"CaseFoldedMiss", "Error", With(Custom::CaseInsensitive), "an eRRo", 0,
                 std::string::npos},
        FindCase{"CaseMatters", "Error", DefaultOptions(), "an eRRoR Error", 0, 9}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// --- The engine calls, with and without the prefilter, on generated logs ---

// Lines of a log with a few kinds of line; `rare` of every 1000 lines hold "ERROR".
std::string GeneratedLog(std::size_t lines, unsigned rare, unsigned seed) {
  // A fixed seed makes the same log for every run, so failures can be reproduced.
  std::mt19937 random(seed);
  static const char* const kUsers[] = {"alice", "bob", "carol", "dave"};
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) {
    // A roll below rare gives an ERROR line, so rare = 5 makes about 5 lines in 1000 hold "ERROR".
    const unsigned roll = random() % 1000;
    log += "2024-05-01T12:" + std::to_string(i % 60) + " ";
    log += roll < rare ? "ERROR request /items/" : "INFO request /items/";
    log += std::to_string(random() % 500) + " user=" + kUsers[random() % 4] + " took " +
           std::to_string(random() % 120) + "ms" + (i % 7 == 0 ? "\r\n" : "\n");
  }
  return log;
}

// Renders a result as its prefix, each group (marked "(none)" when unmatched) and the length of
// its suffix, so two results can be compared as strings.
std::string Describe(const Results& m) {
  // Results of a search that found nothing hold no prefix or suffix to read.
  if (m.empty() || !m[0].matched) return "no match, " + std::to_string(m.size()) + " entries";
  std::string text = "prefix '" + m.prefix().str() + "'";
  for (std::size_t i = 0; i < m.size(); ++i) {
    text += " " + std::to_string(i) + (m[static_cast<int>(i)].matched ? "='" : "(none)'") +
            m[static_cast<int>(i)].str() + "'";
  }
  return text + " suffix " + std::to_string(m.suffix().length());
}

struct EngineCase {
  const char* name;
  std::string expression;
  // FlagWords bits, turned into boost match flags by TranslateMatchFlags.
  unsigned matchWord;
  // Format string used both by the grep callback and by merge.
  const char* format;
  bool skips;  // the literal is rare enough for the prefilter to skip text
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class PrefilteredEngineTest : public testing::TestWithParam<EngineCase> {};

// Every engine call gives the same results, match by match, with the
// prefilter as without it. Returns the bytes the prefilter skipped in Grep.
unsigned long long ExpectWhatTheEngineGives(const EngineCase& c, const std::string& log) {
  const char* first = log.data();
  const char* last = first + log.size();
  Custom component(nullptr);
  const EngineExpression engine = TranslateSyntax(c.expression, component.GetFlagOptions());
  // Compiled without no_except, so a bad expression throws here.
  const boost::regex expression(engine.text, engine.flags);
  const auto flags = TranslateMatchFlags(c.matchWord);
  const auto filter = LiteralPrefilter::Analyse(engine, expression);
  EXPECT_NE(filter, nullptr);
  // A missing filter has already failed the check above; returning avoids using it.
  if (filter == nullptr) return 0;

  std::vector<std::string> plain;
  std::vector<std::string> filtered;
  const auto formatted = [&](std::vector<std::string>& into) {
    // Each callback appends the description and the formatted match to its own vector and returns
    // true so grep continues.
    return [&into, &c, &expression](const Results& m) {
      into.push_back(Describe(m) + " " + m.format(c.format, boost::format_all, expression));
      return true;
    };
  };
  PrefilterCounters& counters = PrefilterCountersOfThisThread();
  // A snapshot of this thread's counters, so the difference counts only the work done here.
  const PrefilterCounters before = counters;
  const unsigned plainCount = boost::regex_grep(formatted(plain), first, last, expression, flags);
  const unsigned filteredCount =
      PrefilteredGrep(filter.get(), formatted(filtered), first, last, expression, flags);
  // Read straight after the two grep calls, so the search, find and merge calls below do not add
  // to it.
  const unsigned long long skipped = counters.bytesSkipped - before.bytesSkipped;
  EXPECT_EQ(filteredCount, plainCount);
  EXPECT_EQ(filtered, plain);

  Results plainFirst;
  Results filteredFirst;
  // The first match must agree in both the return value and the full description, prefix and
  // suffix included.
  EXPECT_EQ(PrefilteredSearch(filter.get(), first, last, filteredFirst, expression, flags),
            boost::regex_search(first, last, plainFirst, expression, flags));
  EXPECT_EQ(Describe(filteredFirst), Describe(plainFirst));
  EXPECT_EQ(PrefilteredFind(filter.get(), first, last, expression, flags),
            boost::regex_search(first, last, expression, flags));

  // Compares merges with and without format_no_copy, which leaves out the text outside the
  // matches.
  for (const auto mergeFlags : {boost::format_all, boost::format_all | boost::format_no_copy}) {
    std::string plainMerge;
    std::string filteredMerge;
    boost::regex_merge(std::back_inserter(plainMerge), first, last, expression, c.format,
                       flags | mergeFlags);
    PrefilteredMerge(filter.get(), filteredMerge, first, last, expression, c.format,
                     flags | mergeFlags);
    EXPECT_EQ(filteredMerge, plainMerge);
  }
  return skipped;
}

// On a long log the prefilter skips text exactly where the literal is rare.
TEST_P(PrefilteredEngineTest, GivesWhatTheEngineGives) {
  const EngineCase& c = GetParam();
  // 4000 lines, about 5 in 1000 holding ERROR, seed 7; a literal present on every line must never
  // let the prefilter skip any bytes.
  const unsigned long long skipped = ExpectWhatTheEngineGives(c, GeneratedLog(4000, 5, 7));
  if (c.skips) {
    EXPECT_GT(skipped, 0U) << "the prefilter skipped nothing";
  } else {
    EXPECT_EQ(skipped, 0U) << "a literal on every line";
  }
}

// A text of a few KiB is judged dense or sparse from its first occurrence
// too; when dense, every call hands the engine the rest of the text.
TEST_P(PrefilteredEngineTest, GivesWhatTheEngineGivesOnAShortText) {
  // Only equality with the engine is checked here; the skipped byte count is ignored.
  ExpectWhatTheEngineGives(GetParam(), GeneratedLog(60, 5, 7));
}

// AbsentLiteral looks for "FATAL", which the generated log never holds. RareLiteralWithGroups also
// formats $` and $', so the prefix and suffix must match as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefilteredEngineTest,
    testing::Values(
        EngineCase{"RareLiteralWithGroups", "ERROR request /items/([0-9]+)( user=([a-z]+))?",
                   FlagWords::kMatchDefault, "<$1|$3|$`|$'>", true},
        EngineCase{"RequiredLiteralInTheMiddle", "user=[a-z]+ took 9[0-9]ms",
                   FlagWords::kMatchDefault, "[$&]", true},
        EngineCase{"AnchoredToLines", "^[0-9T:-]+ ERROR", FlagWords::kMatchDefault, "($&)", true},
        EngineCase{"LineEndsAfterCarriageReturns", "user=dave took 11[0-9]ms$",
                   FlagWords::kMatchDefault, "{$&}", true},
        EngineCase{"WordBoundaries", "\\bdave took 11[0-9]", FlagWords::kMatchShortest, "$&", true},
        EngineCase{"LiteralOnEveryLine", "user=([a-z]+)", FlagWords::kMatchDefault, "$1", false},
        EngineCase{"DotWithinLines", "ERROR.*took", FlagWords::kMatchNotDotNewline, "$&", true},
        EngineCase{"AbsentLiteral", "FATAL [a-z]+", FlagWords::kMatchDefault, "$&", true}),
    [](const testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// Where the engine alone gives up on a text as too complex, a text without
// the literal is not searched at all: the operations report no match.
TEST(PrefilterComponent, TextWithoutTheLiteralIsNoMatchEvenWhereTheEngineWouldGiveUp) {
  Custom component(nullptr);
  component.SetExpression("(a|aa)*c");
  // 8192 a's with no 'c', which every match needs.
  component.SetStringToMatch(std::string(8192, 'a').c_str());
  component.SetFormatString("$&");
  SetPrefilterEnabled(false);
  // Without the prefilter the engine gives up and Search throws.
  EXPECT_THROW(component.Search(), std::runtime_error) << "the engine alone gives up";
  SetPrefilterEnabled(true);
  // With the prefilter on, the missing literal means the engine never runs, so every operation
  // reports no match.
  EXPECT_FALSE(component.Search());
  EXPECT_EQ(component.Grep(), 0u);
  std::string merged = "old";
  component.Merge(merged);
  EXPECT_EQ(merged, "");
}

// Files without the literal are not searched, and GrepFiles and FindFiles
// report exactly what they report without the prefilter.
// Quoted sequences once made the prefilter look for a literal the match
// does not hold, and a long text reported nothing found.
TEST(PrefilterComponent, QuotedSequencesFindWhatTheEngineFinds) {
  const struct {
    const char* expression;
    const char* found;
  } cases[] = {{"(\\Qab\\E)", "ab"}, {"\\QC:\\\\E", "C:\\"}};
  for (const auto& c : cases) {
    // The match is surrounded by 6000 dots on each side, which makes the text long enough for the
    // prefilter to skip stretches of it.
    const std::string text =
        std::string(6000, '.') + "x" + c.found + "y\n" + std::string(6000, '.');
    Custom component(nullptr);
    component.SetExpression(c.expression);
    component.SetStringToMatch(text.c_str());
    std::vector<std::string> matches;
    // Records the whole match of each hit.
    component.OnGrepping = [&matches](TObject*, const CPPStringArray& parts, unsigned, unsigned,
                                      bool&) { matches.push_back(parts[0]); };
    EXPECT_EQ(component.Grep(), 1u) << c.expression;
    EXPECT_EQ(matches, std::vector<std::string>{c.found}) << c.expression;
  }
}

TEST(PrefilterComponent, FileOperationsSkipFilesWithoutTheLiteral) {
  const TempTree tree;
  // a.log matches once (95ms, but not 12ms); b.log and sub/d.log lack " took 9", because d.log's
  // "took 9" has no space before it; sub/c.log matches twice.
  tree.Write("a.log", "user=bob took 95ms\nuser=eve took 12ms\n");
  tree.Write("b.log", "nothing of interest\n");
  tree.Write("sub/c.log", "user=amy took 99ms and user=joe took 90ms\n");
  tree.Write("sub/d.log", "took 9 but no user\n");
  struct Hits {
    std::vector<std::string> seen;
    void OnGrep(TObject*, AnsiString file, const CPPStringArray& parts, CPPUnsignedArray where,
                bool&) {
      seen.push_back(std::string(file.c_str()) + ":" + parts[0] + "@" + std::to_string(where[0]));
    }
    void OnFind(TObject*, AnsiString file, bool&) { seen.push_back(file.c_str()); }
  };
  const auto run = [&](bool prefilter) {
    // Flipped before the component is built and set back to true before returning, so later code
    // runs with the prefilter on.
    SetPrefilterEnabled(prefilter);
    Custom component(nullptr);
    Hits hits;
    component.SetExpression("user=[a-z]+ took 9[0-9]ms");
    component.SetFilesToMatch(tree.At("*.log").c_str());
    // Recursion is needed to reach the two files under sub/.
    component.SetDirectoryRecursion(true);
    component.OnGreppingFiles = GreppingFilesEvent::Bind<&Hits::OnGrep>(&hits);
    component.OnFindFiles = FindFilesEvent::Bind<&Hits::OnFind>(&hits);
    const unsigned matches = component.GrepFiles();
    const unsigned files = component.FindFiles();
    SetPrefilterEnabled(true);
    // Adds the counts at the end of the list, so one comparison covers both the hits and the
    // totals.
    hits.seen.push_back(std::to_string(matches) + " matches, " + std::to_string(files) + " files");
    return hits.seen;
  };
  PrefilterCounters& counters = PrefilterCountersOfThisThread();
  const PrefilterCounters before = counters;
  const std::vector<std::string> filtered = run(true);
  // The two files without the literal are each skipped once by GrepFiles and once by FindFiles,
  // which makes 4.
  EXPECT_EQ(counters.textsSkipped - before.textsSkipped, 4u) << "b.log twice, sub/d.log twice";
  EXPECT_EQ(filtered, run(false));
  // 1 match in a.log plus 2 in sub/c.log gives 3 matches, in 2 files.
  EXPECT_EQ(filtered.back(), "3 matches, 2 files");
}

// The fuzz target's committed seeds, replayed as the fuzz target does: the
// prefilter changes nothing the operations show, and over the seeds it skips
// whole texts and stretches of texts.
TEST(PrefilterCorpus, SeedsShowNoDifferenceAndMakeThePrefilterSkip) {
  // REGEXCOMPONENT_SOURCE_DIR locates the corpus in the source tree.
  const fs::path corpus = fs::path(REGEXCOMPONENT_SOURCE_DIR) / "fuzz/corpus/prefilter_fuzzer";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  PrefilterCounters& counters = PrefilterCountersOfThisThread();
  const PrefilterCounters before = counters;
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    prefilter_differential::Input input;
    // Files that Parse cannot decode are skipped and not counted as seeds.
    if (!prefilter_differential::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size(), input)) {
      continue;
    }
    ++seeds;
    const auto on = prefilter_differential::RunAll(input, true);
    const auto off = prefilter_differential::RunAll(input, false);
    // Null when both runs showed the same results; otherwise it names the first difference.
    const char* difference = prefilter_differential::FirstDifference(on, off);
    EXPECT_EQ(difference, nullptr) << entry.path().filename() << ": " << difference;
  }
  // Guards against an empty or undecodable corpus passing with no checks run.
  EXPECT_GT(seeds, 0);
  EXPECT_GT(counters.textsSkipped, before.textsSkipped);
  // Over all the seeds together, the prefilter must have skipped at least one whole text and at
  // least one stretch.
  EXPECT_GT(counters.stretches, before.stretches);
}

}  // namespace
}  // namespace RegexComponent::internal
