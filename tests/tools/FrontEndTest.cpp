#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/rxc/CommandLine.h"
#include "tools/rxc/Lines.h"
#include "tools/rxc/Operations.h"
#include "tools/rxc/Progress.h"

// The parts of rxc that decide what people see, without a process around them.

namespace rxc {
namespace {

// An operation that reads a text or walks files runs by its call; a page
// lists an operation's events under a name and runs it by its call. Checked
// here rather than by a static_assert: under the sanitizers GCC does not
// take the address of an inline function for a constant.
TEST(OperationTable, RowsThatReadInputOrListEventsHaveTheirCall) {
  for (const OperationRow& row : kOperations) {
    if (row.input != Input::Nothing) {
      EXPECT_NE(row.call, nullptr) << row.name;
    }
    if (row.page.run == PageRun::Events) {
      EXPECT_NE(row.call, nullptr) << row.name;
      EXPECT_STRNE(row.page.events, "") << row.name;
    }
  }
}

// --- Lines with matches, each once.

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<Span> matches;
  std::vector<std::string> lines;  // "number:text", marks in brackets
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class MatchedLinesTest : public ::testing::TestWithParam<LinesCase> {
 protected:
  // Each line handed over as "number:text", its marks in brackets.
  MatchedLines Recorder() {
    return MatchedLines(
        [this](std::size_t number, std::string_view line, const std::vector<Span>& marks) {
          std::string text(line);
          for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
            text.insert(mark->end, "]");
            text.insert(mark->begin, "[");
          }
          shown_.push_back(std::to_string(number) + ":" + text);
        });
  }
  std::vector<std::string> shown_;
};

TEST_P(MatchedLinesTest, HandsOverEachLineOnce) {
  MatchedLines lines = Recorder();
  lines.Start(GetParam().text);
  for (const Span& m : GetParam().matches) lines.Add(m);
  lines.Finish();
  EXPECT_EQ(shown_, GetParam().lines);
  EXPECT_EQ(lines.Lines(), GetParam().lines.size());
}

// As a file walk lends its bytes: each match comes with the text at a new
// address, which is overwritten and freed after Hold. The lines handed over
// are the same, read from what Hold kept.
TEST_P(MatchedLinesTest, HandsOverTheSameLinesWhenTheTextIsLentPerMatch) {
  const std::string& text = GetParam().text;
  MatchedLines lines = Recorder();
  auto lent = std::make_unique<std::string>(text);
  lines.Start(*lent);
  for (const Span& m : GetParam().matches) {
    auto next = std::make_unique<std::string>(text);
    lines.Rebind(*next);
    std::fill(lent->begin(), lent->end(), '#');
    lent = std::move(next);
    lines.Add(m);
    lines.Hold();
  }
  std::fill(lent->begin(), lent->end(), '#');
  lent.reset();
  lines.Finish();
  EXPECT_EQ(shown_, GetParam().lines);
  EXPECT_EQ(lines.Lines(), GetParam().lines.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rxc, MatchedLinesTest,
    ::testing::Values(LinesCase{"TwoMatchesOnOneLine", "abcb\nx", {{1, 2}, {3, 4}}, {"1:a[b]c[b]"}},
                      LinesCase{"LinesApart", "ab\nx\nab", {{1, 2}, {6, 7}}, {"1:a[b]", "3:a[b]"}},
                      LinesCase{"ThreeLinesApart",
                                "ab\nx\nab\ny\nab",
                                {{1, 2}, {6, 7}, {11, 12}},
                                {"1:a[b]", "3:a[b]", "5:a[b]"}},
                      LinesCase{"MatchSpanningLines", "ab\ncd\ne", {{1, 4}}, {"1:a[b]", "2:[c]d"}},
                      LinesCase{"NextMatchOnTheLastSpannedLine",
                                "ab\ncd\ne",
                                {{1, 4}, {4, 5}},
                                {"1:a[b]", "2:[c][d]"}},
                      LinesCase{"MatchEndingWithTheLineFeed", "ab\ncd", {{1, 3}}, {"1:a[b]"}},
                      LinesCase{"MatchOfTheLineFeedAlone", "ab\ncd", {{2, 3}}, {"1:ab"}},
                      LinesCase{"CarriageReturnBeforeLineFeedLeftOut",
                                "a\r\nb\r\n",
                                {{0, 2}, {3, 4}},
                                {"1:[a]", "2:[b]"}},
                      LinesCase{"CarriageReturnElsewhereKept", "a\rb", {{2, 3}}, {"1:a\r[b]"}},
                      LinesCase{"EmptyMatchShowsItsLine", "ab\ncd", {{3, 3}}, {"2:cd"}},
                      LinesCase{"EmptyMatchAfterTheLastLineEndIsOnNoLine", "ab\n", {{3, 3}}, {}},
                      LinesCase{"LastLineWithoutLineEnd", "ab\ncd", {{4, 5}}, {"2:c[d]"}},
                      // Each match starts on the line feed that ends the
                      // lines held so far: one block grows over the text.
                      LinesCase{"MatchesChainedAcrossLines",
                                "a\na\na\r\na",
                                {{1, 3}, {3, 5}, {6, 8}},
                                {"1:a", "2:[a]", "3:[a]", "4:[a]"}},
                      LinesCase{"ManyMatchesOnALongLine",
                                "x ab ab ab ab ab y\nab",
                                {{2, 4}, {5, 7}, {8, 10}, {11, 13}, {14, 16}},
                                {"1:x [ab] [ab] [ab] [ab] [ab] y"}}));

TEST(MatchedLinesTest, LineNumbersRunOnAndRestartWithEachText) {
  MatchedLines lines(nullptr);
  lines.Start("a\nb\nc\n");
  EXPECT_EQ(lines.LineNumberAt(0), 1u);
  EXPECT_EQ(lines.LineNumberAt(2), 2u);
  EXPECT_EQ(lines.LineNumberAt(5), 3u);
  lines.Start("x\ny");
  EXPECT_EQ(lines.LineNumberAt(2), 2u);
}

TEST(MatchedLinesTest, PositionsGiveTheLineAndWhereItStarts) {
  MatchedLines lines(nullptr);
  lines.Start("ab\r\ncd\n\nef");
  const std::pair<std::size_t, LinePosition> cases[] = {{0, {1, 0}}, {3, {1, 0}}, {4, {2, 4}},
                                                        {6, {2, 4}}, {7, {3, 7}}, {9, {4, 8}}};
  for (const auto& [offset, expected] : cases) {
    const LinePosition at = lines.PositionAt(offset);
    EXPECT_EQ(at.number, expected.number) << offset;
    EXPECT_EQ(at.start, expected.start) << offset;
  }
  // Going back starts the count again.
  EXPECT_EQ(lines.PositionAt(5).number, 2u);
}

TEST(ShownLineTest, EscapesControlsKeepsTabsAndMarks) {
  EXPECT_EQ(ShownLine("a\tb\x1b[2Jc\x7f", {}, false), "a\tb\\x1b[2Jc\\x7f");
  EXPECT_EQ(ShownLine("abc", {{1, 2}}, true), "a\x1b[1;31mb\x1b[0mc");
  EXPECT_EQ(ShownLine("abc", {{1, 2}}, false), "abc");
  EXPECT_EQ(ShownLine(std::string_view("a\0b", 3), {{1, 2}}, true), "a\x1b[1;31m\\x00\x1b[0mb")
      << "a marked control character stays escaped";
}

TEST(LooksBinaryTest, NulInTheFirst32KiB) {
  constexpr std::size_t kKiB = 1024;
  std::string text(40 * kKiB, 'a');
  EXPECT_FALSE(LooksBinary(text));
  text[32 * kKiB] = '\0';
  EXPECT_FALSE(LooksBinary(text)) << "grep looks no further";
  text[32 * kKiB - 1] = '\0';
  EXPECT_TRUE(LooksBinary(text));
}

// --- The progress line.

TEST(ProgressTextTest, CountsFilesSearchedInTheRightNumber) {
  WalkCount count;
  EXPECT_EQ(ProgressText("*.log", true, count), "rxc: searching *.log ...");
  count = {1, 1, "logs/a.log"};
  EXPECT_EQ(ProgressText("*.log", true, count),
            "rxc: searching *.log: 1 file searched, 1 match so far, in logs");
  count = {3, 2, "a.log"};
  EXPECT_EQ(ProgressText("*.log", true, count),
            "rxc: searching *.log: 2 files searched, 3 matches so far, in .");
  count = {0, 7, ""};  // searched, nothing met yet
  EXPECT_EQ(ProgressText("*.log", true, count),
            "rxc: searching *.log: 7 files searched, 0 matches so far");
  count = {1, 40, "/var/log/x"};
  EXPECT_EQ(ProgressText("/var/log/*", false, count),
            "rxc: searching /var/log/*: 40 files searched, 1 found so far, in /var/log");
}

// Between events the line moves on by itself: a redraw makes the text anew
// from the counts once a tenth of a second has passed since the last drawing,
// and never sooner.
TEST(ProgressTest, RedrawsFromTheCountsOnceATenthOfASecondHasPassed) {
  std::ostringstream err;
  Progress::Clock::time_point now{};
  Progress progress(err, 80, [&now] { return now; });
  unsigned searched = 0;
  unsigned made = 0;
  const std::function<std::string()> text = [&] {
    ++made;
    return std::to_string(searched) + " searched";
  };
  progress.Show(progress.Lock(), text());
  searched = 5;
  now += std::chrono::milliseconds(99);
  progress.Redraw(progress.Lock(), text);
  EXPECT_EQ(made, 1u) << "not due yet: no text is made";
  now += std::chrono::milliseconds(1);
  progress.Redraw(progress.Lock(), text);
  searched = 9;
  progress.Redraw(progress.Lock(), text);  // drawn just now
  EXPECT_EQ(err.str(), "\r\x1b[K0 searched\r\x1b[K5 searched");
  progress.Erase(progress.Lock());
  EXPECT_EQ(err.str(), "\r\x1b[K0 searched\r\x1b[K5 searched\r\x1b[K");
}

// The ticker redraws on a thread of its own without any event, and has
// stopped once it is gone (ThreadSanitizer checks the locking).
TEST(ProgressTest, TickerRedrawsWithoutEventsUntilItIsGone) {
  std::ostringstream err;
  long seconds = 0;  // read under the line's lock
  // A clock that moves on a second at each reading: every tick is due.
  Progress progress(
      err, 80, [&seconds] { return Progress::Clock::time_point(std::chrono::seconds(++seconds)); });
  std::mutex mutex;
  std::condition_variable drawn;
  unsigned made = 0;
  bool twice = false;
  {
    const ProgressTicker ticker(progress, [&] {
      const std::lock_guard<std::mutex> lock(mutex);
      drawn.notify_all();
      return "tick " + std::to_string(++made);
    });
    std::unique_lock<std::mutex> lock(mutex);
    // Waits for the thread's drawings; the bound only ends a broken run.
    twice = drawn.wait_for(lock, std::chrono::minutes(1), [&made] { return made >= 2; });
  }
  ASSERT_TRUE(twice);
  // The thread is joined: what it made is all that was drawn, in order.
  const std::string shown = err.str();
  EXPECT_EQ(shown.rfind("\r\x1b[Ktick 1\r\x1b[Ktick 2", 0), 0u) << shown;
  const std::string last = "\r\x1b[Ktick " + std::to_string(made);
  EXPECT_EQ(shown.compare(shown.size() - last.size(), last.size(), last), 0) << shown;
}

// --- The command line.

TEST(CommandLineTest, PerlPartsAndSplitOptions) {
  CommandLine line = ParseCommandLine({"split", "-0", "-P", "-e", ";"});
  EXPECT_EQ(line.operation, Operation::Split);
  EXPECT_TRUE(line.nullAfterName && line.perl);
  line = ParseCommandLine({"grepfiles", "--perl", "--json", "--parts", "x", "*.log"});
  EXPECT_TRUE(line.perl && line.json && line.parts);
  // Each refused with a usage error.
  const std::vector<std::vector<std::string>> refused = {
      {"grep", "--parts", "x"},       // --parts only adds to --json
      {"grep", "-P", "-F", "x"},      // one syntax at a time, as grep says
      {"grep", "-E", "--perl", "x"},  //
      {"split", "-l", "x"},           // split prints pieces, no file names
      {"split", "-o", "x"},
  };
  for (const std::vector<std::string>& args : refused) {
    EXPECT_THROW(ParseCommandLine(args), UsageError) << args[0] << " " << args[1];
  }
}

TEST(CommandLineTest, ExpressionIsTheFirstArgumentUnlessGivenOtherwise) {
  CommandLine line = ParseCommandLine({"grep", "ERROR", "a.log", "b.log"});
  EXPECT_EQ(line.expression, "ERROR");
  EXPECT_EQ(line.fileArguments, (std::vector<std::string>{"a.log", "b.log"}));
  line = ParseCommandLine({"grep", "-e", "ERROR", "a.log"});
  EXPECT_EQ(line.fileArguments, (std::vector<std::string>{"a.log"}));
  line = ParseCommandLine({"grep", "--form", "f.txt", "a.log"});
  EXPECT_FALSE(line.expression) << "the form gives the expression";
  EXPECT_EQ(line.fileArguments, (std::vector<std::string>{"a.log"}));
  line = ParseCommandLine({"grep", "--", "-x", "a.log"});
  EXPECT_EQ(line.expression, "-x");
}

TEST(CommandLineTest, ColorTakesItsValueAfterTheEqualsSignOnly) {
  CommandLine line = ParseCommandLine({"grep", "--color", "never"});
  EXPECT_EQ(line.color, ColorWhen::Auto);
  EXPECT_EQ(line.expression, "never");
  EXPECT_EQ(ParseCommandLine({"grep", "--color=always", "x"}).color, ColorWhen::Always);
  EXPECT_EQ(ParseCommandLine({"grep", "--colour=never", "x"}).color, ColorWhen::Never);
}

TEST(CommandLineTest, EveryEarlierOptionStillParses) {
  const CommandLine line = ParseCommandLine({"grepfiles", "-e",      "x",
                                             "-t",        "",        "--text-file",
                                             "t",         "-f",      "*.log",
                                             "-r",        "--copy",  "--syntax",
                                             "",          "--match", "MatchDefault",
                                             "--form",    "f",       "--save-form",
                                             "g",         "--json",  "--stop-after",
                                             "3"});
  EXPECT_EQ(line.operation, Operation::GrepFiles);
  EXPECT_EQ(line.text, "") << "given empty is not the same as not given";
  EXPECT_EQ(line.syntax, "");
  EXPECT_FALSE(line.format);
  EXPECT_TRUE(line.recursive && line.copy && line.json);
  EXPECT_EQ(line.stopAfter, 3u);
  EXPECT_EQ(ParseCommandLine({"resources", "--export", "d"}).exportDir, "d");
}

TEST(CommandLineTest, HelpAndVersionAnswerAtOnce) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"grep", "--help"}, {"--version"}}) {
    EXPECT_TRUE(ParseCommandLine(args).immediateOutput.has_value()) << args.back();
  }
  EXPECT_THROW(ParseCommandLine({"grep", "-h", "x", "-H"}), UsageError) << "-H excludes -h";
}

TEST(CommandLineTest, CompletionWordsComeFromTheCommandLineItself) {
  const std::vector<std::string> operations = CompletionWords("operations");
  EXPECT_EQ(operations.front(), "match");
  EXPECT_NE(std::find(operations.begin(), operations.end(), "grepfiles"), operations.end());
  const std::vector<std::string> grep = CompletionWords("grep");
  EXPECT_NE(std::find(grep.begin(), grep.end(), "--color="), grep.end());
  EXPECT_NE(std::find(grep.begin(), grep.end(), "-0"), grep.end());
  const std::vector<std::string> palette = CompletionWords("palette");
  EXPECT_EQ(std::find(palette.begin(), palette.end(), "-e"), palette.end());
  EXPECT_EQ(CompletionWords("elements:--syntax").back(), "Normal");
  EXPECT_EQ(CompletionWords("match").front(), "--help") << "match is an operation";
}

}  // namespace
}  // namespace rxc
