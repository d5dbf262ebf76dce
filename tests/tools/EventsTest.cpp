/*
 * Checks rxc's output by running it as a process through RunRxc, and in two tests by driving the
 * component and Reporter directly. Each parameterised suite has the same parts: a case struct, a
 * PrintTo that names the case in gtest output, an empty fixture and an instantiation. The --json
 * output is split into lines by ParsedLines, and text fields are turned back into raw bytes by
 * Bytes through TextFromJson, so the checks compare bytes whichever form a field takes. The
 * in-process tests save the OnGreppingFiles handler that Reporter::Attach installs, wrap it with
 * their own work and then forward to it, so Attach has to run before that handler is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"
#include "tests/tools/RxcProcess.h"
#include "tools/rxc/Report.h"
#include "tools/rxc/TextJson.h"

// rxc's events as programs read them (--json) and as people read them:
// offsets that locate every match, JSON that parses whatever the bytes, file
// names that cannot forge a line, lines shown from the bytes the walk read,
// and the Perl syntax and split operations.

namespace rxc::testing {
namespace {

using Args = std::vector<std::string>;

// Every line of `out` parsed; a line that is not JSON fails the test.
std::vector<Json> ParsedLines(const std::string& out) {
  std::vector<Json> parsed;
  for (const std::string& line : Lines(out)) {
    try {
      parsed.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      // ADD_FAILURE does not stop the test, so the loop goes on and the bad line is left out of
      // the result; a later check on the count of lines then fails as well.
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
    }
  }
  return parsed;
}

// The bytes a text field holds, whichever of its two forms it takes.
std::string Bytes(const Json& value) {
  const std::optional<std::string> bytes = TextFromJson(value);
  EXPECT_TRUE(bytes.has_value()) << value.dump();
  // EXPECT_TRUE records the failure, and value_or gives back a marker string instead of throwing
  // bad_optional_access, so the test goes on and reports the comparison too.
  return bytes.value_or("<not a text>");
}

// --- Every --json line is JSON, for any bytes.

// Text that is not UTF-8 around and inside matches: a lone continuation
// byte, a cut sequence, an overlong form, a surrogate, control bytes and ESC.
const std::string kHostile =
    "ok \xc3\xa9 ab\n\x80"
    "ab\xc3 x\x01\x1b[31mab\x7f\r\n\xc0\xaf"
    "ab \xed\xa0\x80 end\n";

struct ValidJsonCase {
  const char* name;
  Args args;
  std::size_t events;  // lines before the summary
};

// gtest calls this overload to print a case, so a failure shows the case's name instead of the raw
// bytes in its arguments.
void PrintTo(const ValidJsonCase& c, std::ostream* os) { *os << c.name; }

class ValidJson : public ::testing::TestWithParam<ValidJsonCase> {};

TEST_P(ValidJson, EveryLineParsesAndTheSummaryComesLast) {
  Args args = GetParam().args;
  args.push_back("--json");
  const RxcResult run = RunRxc(args, kHostile);
  const std::vector<Json> lines = ParsedLines(run.out);
  // This check stops the test before back() could be read on an empty vector. With zero events, as
  // for merge and for the expression error, the only line expected is the summary.
  ASSERT_EQ(lines.size(), GetParam().events + 1) << run.out << run.err;
  // The summary is told apart from the events by its "operation" key, and no earlier line may
  // carry that key, so only the last line can be the summary.
  EXPECT_TRUE(lines.back().contains("operation")) << lines.back().dump();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].contains("operation")) << lines[i].dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rxc, ValidJson,
    ::testing::Values(
        ValidJsonCase{"SearchWithAMatchOfBrokenBytes", {"search", "-e", ".ab."}, 1},
        ValidJsonCase{"MatchWithEverythingInParts", {"match", "-e", "ok", "--parts"}, 1},
        ValidJsonCase{"GrepOfLinesWithControls", {"grep", "-e", "(.)ab(.)"}, 4},
        ValidJsonCase{"GrepWithParts", {"grep", "-e", "ab", "--parts"}, 4},
        ValidJsonCase{"GrepWithFormat", {"grep", "-e", ".ab", "--format", "<$&>"}, 4},
        ValidJsonCase{"FormatResultOfBrokenBytes", {"format", "-e", ".ab.", "--format", "$&"}, 1},
        ValidJsonCase{
            "MergeResultOfBrokenBytes", {"merge", "-e", "ab", "--format", "\xff", "--copy"}, 0},
        ValidJsonCase{"SplitPiecesOfBrokenBytes", {"split", "-e", "ab"}, 5},
        ValidJsonCase{"ExpressionErrorQuotingBrokenBytes", {"search", "-e", "\xff("}, 0}));

TEST(ValidJson, FileNamesAndFileBytesOfAnyKind) {
  TempTree tree;
  tree.Write("plain.txt", kHostile);
  // The first name holds a byte that is not UTF-8, and the second holds a line feed and an escape
  // sequence, so the "file" field must carry names that JSON text cannot hold as they are.
  tree.Write("bad\xff name.txt", "ab\n");
  tree.Write("new\nline\x1b[1m.txt", "x ab\n");
  for (const char* op : {"grepfiles", "findfiles"}) {
    const RxcResult run = RunRxc({op, "-e", ".?ab", "-f", "*.txt", "--json"}, "", tree.At(""));
    const std::vector<Json> lines = ParsedLines(run.out);
    ASSERT_FALSE(lines.empty()) << op;
    EXPECT_EQ(lines.back().value("operation", ""), op);
    std::vector<std::string> files;
    // Every line except the summary is an event, and each must have a file field. plain.txt gives
    // several events, so the checks below only ask that each odd name shows up at least once.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) files.push_back(Bytes(lines[i]["file"]));
    EXPECT_NE(std::find(files.begin(), files.end(), "bad\xff name.txt"), files.end()) << op;
    EXPECT_NE(std::find(files.begin(), files.end(), "new\nline\x1b[1m.txt"), files.end()) << op;
  }
}

// --- Offsets, groups and names locate every match in the subject.

struct OffsetCase {
  const char* name;
  Args args;  // without the subject
  std::string subject;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class Offsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, LocateEachMatchItsLineAndItsRest) {
  const std::string& subject = GetParam().subject;
  Args args = GetParam().args;
  // push_back turns each const char* into a std::string, so the pointer from subject.c_str() is
  // used only during the push.
  for (const char* extra : {"-t", subject.c_str(), "--json", "--parts"}) args.push_back(extra);
  const RxcResult run = RunRxc(args);
  const std::vector<Json> lines = ParsedLines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out << run.err;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const Json& event = lines[i];
    const std::string match = Bytes(event["match"]);
    const std::size_t offset = event["offset"].get<std::size_t>();
    // This is an ASSERT so that substr never runs with an offset past the end of the subject,
    // where it would throw out_of_range.
    ASSERT_LE(offset + match.size(), subject.size()) << event.dump();
    EXPECT_EQ(subject.substr(offset, match.size()), match) << event.dump();
    // The line counts are the component's; the offset must agree with them.
    const std::string before = subject.substr(0, offset);
    // lineIndex counts from one: one plus the line feeds before the offset. For c(d) on
    // "ab\ncd\ncd", the first match is at offset 3, "ab\n" holds one line feed, and so lineIndex
    // is 2.
    EXPECT_EQ(event["lineIndex"].get<std::size_t>(),
              1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')));
    const std::size_t newline = before.rfind('\n');
    // Only '\n' ends a line here, so a '\r' before it stays in the earlier line. In the example
    // above, startOfLine is 3.
    EXPECT_EQ(event["startOfLine"].get<std::size_t>(),
              newline == std::string::npos ? 0 : newline + 1);
    // Parts: the match, the groups, the empty element, prefix, suffix.
    const Json& parts = event["parts"];
    // For ([a-z]+)=([0-9]*), which has two groups, parts has 6 elements: the match, the two
    // groups, an empty element, the prefix and the suffix. The last element must be all of the
    // subject after the match.
    ASSERT_EQ(parts.size(), event["groups"].size() + 4) << event.dump();
    EXPECT_EQ(Bytes(parts.back()), subject.substr(offset + match.size()));
    for (std::size_t g = 0; g < event["groups"].size(); ++g) {
      EXPECT_EQ(event["groups"][g], parts[g + 1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rxc, Offsets,
    ::testing::Values(
        OffsetCase{"GrepOverLines", {"grep", "-e", "([a-z]+)=([0-9]*)"}, "a=1 b=\r\nc=22\n\nd=4"},
        OffsetCase{"GrepWithEmptyMatches", {"grep", "-e", "x*"}, "ab\nxx\n"},
        OffsetCase{"GrepWithAGroupThatTookNoPart", {"grep", "-e", "a(x)?b"}, "ab axb\nab"},
        OffsetCase{"GrepOfBrokenBytes", {"grep", "-e", "ab"}, kHostile},
        OffsetCase{"SearchPastLines", {"search", "-e", "c(d)"}, "ab\ncd\ncd"},
        OffsetCase{"MatchAtTheStart", {"match", "-e", "a+"}, "aab"},
        OffsetCase{"PerlGrep", {"grep", "-P", "-e", "(?<w>\\w+?)(?=;)"}, "ab;c;\nd;"}));

TEST(Offsets, PartsOnlyWhenAskedFor) {
  const RxcResult run = RunRxc({"grep", "-e", "b", "-t", "abcb", "--json"});
  // Without --parts, no line may carry a parts field, the summary included.
  for (const Json& line : ParsedLines(run.out)) EXPECT_FALSE(line.contains("parts"));
  // --parts on its own is refused with status 2, the status the tests use for usage errors.
  EXPECT_EQ(RunRxc({"grep", "-e", "b", "-t", "ab", "--parts"}).status, 2) << "--parts needs --json";
}

struct NamesCase {
  const char* name;
  Args args;
  std::vector<std::string> groups;
  // std::nullopt means the event must have no "names" key at all, which is not the same as an
  // empty list.
  std::optional<std::vector<std::string>> names;  // nothing: no "names" field
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class Names : public ::testing::TestWithParam<NamesCase> {};

TEST_P(Names, RunParallelToTheGroups) {
  Args args = GetParam().args;
  args.push_back("--json");
  const std::vector<Json> lines = ParsedLines(RunRxc(args).out);
  // One event and then the summary: search reports only its first match.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["groups"].get<std::vector<std::string>>(), GetParam().groups);
  if (GetParam().names) {
    // names runs parallel to groups, with "" for a group that has no name. The date case expects
    // "year", "" and "day" against "2024", "05" and "06".
    EXPECT_EQ(lines[0]["names"].get<std::vector<std::string>>(), *GetParam().names);
  } else {
    EXPECT_FALSE(lines[0].contains("names")) << lines[0].dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rxc, Names,
    ::testing::Values(
        NamesCase{"NamedAndUnnamedGroups",
                  {"search", "-P", "-e", "(?<year>[0-9]{4})-([0-9]{2})-(?'day'[0-9]{2})", "-t",
                   "on 2024-05-06"},
                  {"2024", "05", "06"},
                  std::vector<std::string>{"year", "", "day"}},
        NamesCase{"NamedGroupThatTookNoPart",
                  {"search", "-P", "-e", "a(?<x>x)?b", "-t", "ab"},
                  {""},
                  std::vector<std::string>{"x"}},
        NamesCase{"NoNamedGroupNoNames",
                  {"search", "-P", "-e", "(a)(?:b)", "-t", "ab"},
                  {"a"},
                  std::nullopt},
        NamesCase{
            "ClassicSyntaxHasNoNames", {"search", "-e", "(a)", "-t", "a"}, {"a"}, std::nullopt}));

TEST(Names, FileEventsNameTheirParts) {
  TempTree tree;
  tree.Write("a.txt", "x\nkey=7\n");
  const RxcResult run = RunRxc(
      {"grepfiles", "-P", "-e", "(?<k>\\w+)=(\\d)", "-f", "a.txt", "--json"}, "", tree.At(""));
  const std::vector<Json> lines = ParsedLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
  // A file event's parts holds the match and its groups only, without the empty element, prefix
  // and suffix that the -t events above carry.
  EXPECT_EQ(lines[0]["parts"], Json::parse(R"(["key=7","key","7"])"));
  EXPECT_EQ(lines[0]["names"], Json::parse(R"(["","k",""])"));
  // The offsets are those of the match and its groups in the file. "x\n" takes 2 bytes, so "key=7"
  // and the group "key" start at 2, and "7" starts at 2+4=6.
  EXPECT_EQ(lines[0]["positions"], Json::parse("[2,2,6]"));
  EXPECT_EQ(lines[0]["lineIndex"], 2);
  EXPECT_EQ(lines[0]["startOfLine"], 2);
}

// --- grepfiles shows what grep shows of the same bytes, from the walk's bytes.

struct SameAsGrepCase {
  const char* name;
  std::string text;
  Args args;  // options and expression, given to both
};

void PrintTo(const SameAsGrepCase& c, std::ostream* os) { *os << c.name; }

class SameAsGrep : public ::testing::TestWithParam<SameAsGrepCase> {};

TEST_P(SameAsGrep, GrepFilesPrintsWhatGrepPrints) {
  TempTree tree;
  tree.Write("t.txt", GetParam().text);
  Args grep = {"grep"};
  // -h stops grepfiles from putting the file name before each line, so its output can equal grep's
  // output for one file.
  Args grepfiles = {"grepfiles", "-h"};
  for (const std::string& a : GetParam().args) {
    grep.push_back(a);
    grepfiles.push_back(a);
  }
  grep.push_back("t.txt");
  grepfiles.push_back("t.txt");
  const RxcResult expected = RunRxc(grep, "", tree.At(""));
  const RxcResult actual = RunRxc(grepfiles, "", tree.At(""));
  // A case that shows nothing would pass trivially, so each case must give grep some output.
  ASSERT_FALSE(expected.out.empty()) << "the case shows nothing";
  EXPECT_EQ(actual.out, expected.out);
  EXPECT_EQ(actual.status, expected.status) << actual.err;
}

// Gives piece repeated times times. The long-line case joins 5000 copies of "ab " into one line of
// 15000 bytes.
std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The binary case builds its string with an explicit length of 5 so that the NUL byte is kept; the
// constructor that takes only a char* would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rxc, SameAsGrep,
    ::testing::Values(
        SameAsGrepCase{"Lines", "xab\nno\nab ab\r\nab", {"-e", "ab"}},
        SameAsGrepCase{"MatchesSpanningLines", "a\nb\nc\na\nb\n", {"-e", "a\nb"}},
        SameAsGrepCase{"MatchesChainedOverEveryLine", "a\na\na\r\na\n", {"-e", "\na"}},
        SameAsGrepCase{"ManyMatchesOnOneLongLine", Repeated("ab ", 5000) + "\nab\n", {"-e", "ab"}},
        SameAsGrepCase{"OnlyMatching", "xab\nab ab\n", {"-o", "-e", "a(b)"}},
        SameAsGrepCase{"Counts", "ab\nab ab\nno\n\nab", {"-c", "-e", "ab"}},
        SameAsGrepCase{"BinaryNotice", std::string("ab\0ab", 5), {"-e", "ab"}}));

// A file replaced between the walk reading it and its lines being printed:
// the lines shown are those of the bytes searched, never of the new file.
TEST(GrepFilesReport, PrintsTheBytesTheWalkSearched) {
  TempTree tree;
  tree.Write("a.txt", "one ab\ntwo ab\n");
  RegexComponent::RegularExpression component(nullptr);
  OutputStyle style;
  style.fileNames = true;
  std::ostringstream out;
  std::ostringstream err;
  Reporter reporter(component, style, out, err, nullptr);
  reporter.Attach();
  // This must be read after Attach so that print is the Reporter's handler. The wrapper below
  // calls print so that the reporter still prints each event.
  const auto print = component.OnGreppingFiles;
  int events = 0;
  component.OnGreppingFiles = [&](TObject* sender, AnsiString file, const CPPStringArray& parts,
                                  CPPUnsignedArray positions, bool& go) {
    // events++ == 0 holds only on the first call, so the file is swapped once: after the walk has
    // read it and before any line is printed.
    if (events++ == 0) {
      // Written anew, then renamed over the name, as an editor saves.
      std::ofstream(tree.At("new.txt")) << "SWAPPED SWAPPED SWAPPED\nSWAPPED\n";
      // rename replaces a.txt with a file that has no "ab" in it. If the reporter read the file
      // again by name, the output would show SWAPPED lines.
      std::filesystem::rename(tree.At("new.txt"), tree.At("a.txt"));
    }
    print(sender, file, parts, positions, go);
  };
  component.SetExpression("ab");
  const std::string spec = tree.At("a.txt");
  component.SetFilesToMatch(spec.c_str());
  // With no Progress given, BeginWalk returns no ticker.
  EXPECT_EQ(reporter.BeginWalk(spec, true), nullptr) << "no progress line, no ticker";
  // Two lines of a.txt each hold one "ab".
  EXPECT_EQ(component.GrepFiles(), 2u);
  reporter.EndWalk();
  // fileNames is set, so each line reads as path:line:text.
  EXPECT_EQ(out.str(), spec + ":1:one ab\n" + spec + ":2:two ab\n");
}

// On a terminal the progress line moves on while the walk searches, before
// any event: the ticker counts the files searched from its own thread
// (ThreadSanitizer checks the reads of the count and the shared line).
TEST(WalkProgress, MovesOnBeforeTheFirstEvent) {
  TempTree tree;
  tree.Write("a.txt", "ab\n");
  RegexComponent::RegularExpression component(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  long seconds = 0;  // read under the line's lock
  // Every drawing is due: a clock that moves on a second at each reading.
  Progress progress(err, 200, [&seconds] {
    // The ticker thread calls this clock, which is why seconds is only touched under the line's
    // lock.
    return Progress::Clock::time_point(std::chrono::seconds(++seconds));
  });
  Reporter reporter(component, OutputStyle(), out, err, &progress);
  reporter.Attach();
  const auto print = component.OnGreppingFiles;
  // This is the text the ticker draws once the walk has counted one file and no matches.
  const std::string ticked = "1 file searched, 0 matches so far";
  bool seen = false;
  component.OnGreppingFiles = [&](TObject* sender, AnsiString file, const CPPStringArray& parts,
                                  CPPUnsignedArray positions, bool& go) {
    // The event itself has counted nothing yet: only the ticker can draw this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      {
        // The ticker writes err while it holds this lock, so reading err without the guard would
        // be a data race.
        const Progress::Guard guard = progress.Lock();
        seen = err.str().find(ticked) != std::string::npos;
      }
      // Yielding lets the ticker thread get time to draw while this handler waits.
      std::this_thread::yield();
    }
    // The event is forwarded even after the deadline passes, so the walk can finish and the check
    // on seen below reports the failure.
    print(sender, file, parts, positions, go);
  };
  component.SetExpression("ab");
  const std::string spec = tree.At("a.txt");
  component.SetFilesToMatch(spec.c_str());
  {
    // The ticker lives only inside this block. Leaving the block stops its thread before EndWalk
    // runs and before err is read without the lock.
    const std::unique_ptr<ProgressTicker> ticking = reporter.BeginWalk(spec, true);
    EXPECT_EQ(component.GrepFiles(), 1u);
  }
  reporter.EndWalk();
  EXPECT_TRUE(seen) << err.str();
  // The default OutputStyle leaves out file names, so the line reads as line:text only.
  EXPECT_EQ(out.str(), "1:ab\n");
}

// --- File names cannot forge a line or drive the terminal.

struct NameCase {
  const char* name;
  Args args;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class QuotedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(QuotedNames, OneLinePerResultAndNoEscape) {
  TempTree tree;
  tree.Write("evil\nfake:1:forged\x1b[2J.txt", "ab\n");
  // The NUL byte in the contents makes this file binary, and its name holds an escape sequence and
  // a BEL.
  tree.Write("bin\x1b]0;title\x07.txt", std::string("ab\0", 3));
  Args args = GetParam().args;
  args.push_back("*.txt");
  const RxcResult run = RunRxc(args, "", tree.At(""));
  EXPECT_EQ(run.status, 0) << run.err;
  // No raw ESC byte or BEL byte may reach the output, in any mode.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
  // Two files, one result each: exactly two lines, each naming its file.
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // find looks for the escaped name anywhere in the line, so this check also holds in a mode that
  // prints other text on the same line as the name.
  EXPECT_NE(lines[0].find("bin\\x1b]0;title\\x07.txt"), std::string::npos) << lines[0];
  // rfind(x, 0) == 0 tests that the line starts with x. The line begins with the escaped name, so
  // the "fake:1:forged" in the name stays inside that line instead of starting a new one.
  EXPECT_EQ(lines[1].rfind("evil\\nfake:1:forged\\x1b[2J.txt", 0), 0u) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(
    Rxc, QuotedNames,
    ::testing::Values(NameCase{"Lines", {"grepfiles", "-e", "ab"}},
                      NameCase{"OnlyMatching", {"grepfiles", "-o", "-e", "ab"}},
                      NameCase{"Counts", {"grepfiles", "-c", "-e", "ab"}},
                      NameCase{"FilesWithMatches", {"grepfiles", "-l", "-e", "ab"}},
                      NameCase{"FindFiles", {"findfiles", "-e", "ab"}}));

// --- Perl syntax from the command line.

struct PerlCase {
  const char* name;
  Args args;
  std::string out;
  int status;
};

void PrintTo(const PerlCase& c, std::ostream* os) { *os << c.name; }

class PerlOption : public ::testing::TestWithParam<PerlCase> {};

TEST_P(PerlOption, GivesThePerlMatches) {
  // stdout must match the case exactly, and the exit status must match too.
  const RxcResult run = RunRxc(GetParam().args);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
}

// LeftmostFirst and LeftmostLongestWithout run the same a|ab on "ab": with -P the first
// alternative gives "a", and without it the longest match "ab" wins. -P together with -E is a
// usage error, so it exits with status 2 and prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Rxc, PerlOption,
    ::testing::Values(
        PerlCase{
            "LazyRepeat", {"grep", "-o", "-P", "-e", "<.+?>", "-t", "<a><b>"}, "1:<a>\n1:<b>\n", 0},
        PerlCase{"GreedyWithoutIt", {"grep", "-o", "-e", "<.+>", "-t", "<a><b>"}, "1:<a><b>\n", 0},
        PerlCase{"Lookahead",
                 {"grep", "-o", "--perl", "-e", "foo(?=bar)", "-t", "foobaz foobar"},
                 "1:foo\n",
                 0},
        PerlCase{"NamedGroupInMerge",
                 {"merge", "-P", "-e", "(?<y>\\d{4})-(?<m>\\d\\d)", "--format", "$+{m}/$+{y}",
                  "--copy", "-t", "on 2024-05"},
                 "on 05/2024\n",
                 0},
        PerlCase{"InlineCaseInsensitive",
                 {"grep", "-o", "-P", "-e", "(?i)abc", "-t", "xABCabc"},
                 "1:ABC\n1:abc\n",
                 0},
        PerlCase{
            "LeftmostFirst",
            {"search", "-P", "--json", "-e", "a|ab", "-t", "ab"},
            R"({"event":"OnSearching","match":"a","offset":0,"groups":[],"lineIndex":1,"startOfLine":0})"
            "\n"
            R"({"operation":"search","result":true})"
            "\n",
            0},
        PerlCase{"LeftmostLongestWithout", {"grep", "-o", "-e", "a|ab", "-t", "ab"}, "1:ab\n", 0},
        PerlCase{"NotWithAnotherSyntaxGroup", {"grep", "-P", "-E", "-e", "a", "-t", "a"}, "", 2}));

// A broken Perl expression: the engine's message and a caret under the fault.
TEST(PerlOption, CaretPointsAtTheFault) {
  // Each pair is an expression and the 0-based column of its fault. In "a(?z)b" the fault is the
  // '(' at column 1. In "(?<n>a" it is at column 6, one past the last character.
  const std::pair<std::string, std::size_t> cases[] = {
      {"ab(?<n>c{2,1}", 11}, {"a(?z)b", 1}, {"abc)", 3}, {"(?<n>a", 6}};
  for (const auto& [expression, column] : cases) {
    const RxcResult run = RunRxc({"search", "-P", "-e", expression, "-t", "x"});
    EXPECT_EQ(run.status, 2) << expression;
    const std::vector<std::string> lines = Lines(run.err);
    // stderr holds three lines: the engine's message, the expression indented by two spaces, and
    // the caret. For "abc)" the caret follows 2+3=5 spaces.
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_EQ(lines[1], "  " + expression);
    EXPECT_EQ(lines[2], std::string(2 + column, ' ') + "^") << expression;
    const RxcResult json = RunRxc({"search", "-P", "-e", expression, "-t", "x", "--json"});
    // With --json, the first line of stdout gives the same column as expressionErrorOffset.
    EXPECT_EQ(ParsedLines(json.out).at(0)["expressionErrorOffset"], column) << expression;
  }
}

// --- split.

struct SplitCase {
  const char* name;
  Args args;
  std::string out;
  int status;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, PrintsOnePiecePerLine) {
  // Split prints one piece per line. The cases expect status 1 when the expression finds no
  // separator (no match, or an empty subject) and status 0 otherwise.
  const RxcResult run = RunRxc(GetParam().args);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
}

// "x*" matches empty at offsets 0, 1 and 2 of "ab", which gives the pieces "", "a", "b" and "".
// With -0, each piece ends in a NUL and its bytes are printed as they are, so the expected string
// is built with an explicit length of 8. With --json, the summary's result is the count of pieces,
// 2.
INSTANTIATE_TEST_SUITE_P(
    Rxc, Split,
    ::testing::Values(
        SplitCase{"EmptyPiecesKept", {"split", "-e", ",", "-t", "a,b,,c"}, "a\nb\n\nc\n", 0},
        SplitCase{"MatchesAtBothEnds", {"split", "-e", ",", "-t", ",a,"}, "\na\n\n", 0},
        SplitCase{"NoMatchIsOnePiece", {"split", "-e", ",", "-t", "abc"}, "abc\n", 1},
        SplitCase{"EmptySubjectIsNoPiece", {"split", "-e", ",", "-t", ""}, "", 1},
        SplitCase{"SeparatorsOfSeveralBytes",
                  {"split", "-e", " *; *", "-t", "a ; b;c  ;"},
                  "a\nb\nc\n\n",
                  0},
        SplitCase{
            "EmptyMatchesAsGrepReportsThem", {"split", "-e", "x*", "-t", "ab"}, "\na\nb\n\n", 0},
        SplitCase{"ControlsEscapedLineEndsToo",
                  {"split", "-e", ",", "-t", "a\nb\x1b,c\td"},
                  "a\\x0ab\\x1b\nc\td\n",
                  0},
        SplitCase{"NulSeparatedAsTheyAre",
                  {"split", "-0", "-e", ",", "-t", "a\nb\x1b,,c"},
                  std::string("a\nb\x1b\0\0c\0", 8),
                  0},
        SplitCase{"Json",
                  {"split", "--json", "-e", ",", "-t", "a,\xff"},
                  "{\"piece\":\"a\"}\n{\"piece\":{\"bytes\":\"/w==\"}}\n"
                  "{\"operation\":\"split\",\"result\":2}\n",
                  0},
        SplitCase{"PerlLookahead",
                  {"split", "-P", "-e", "(?=[A-Z])", "-t", "OneTwoThree"},
                  "\nOne\nTwo\nThree\n",
                  0},
        SplitCase{"QuietPrintsNothing", {"split", "-q", "-e", ",", "-t", "a,b"}, "", 0}));

}  // namespace
}  // namespace rxc::testing
