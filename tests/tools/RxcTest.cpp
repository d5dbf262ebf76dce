/*
 * Runs the rxc program through RunRxc with argument lists and standard input, then checks its
 * standard output, standard error and exit status. A parameterised suite checks each operation's
 * --json event lines and closing summary object, and another checks that usage errors exit with
 * status 2. Single tests cover engine failures, human output on a pipe or a terminal, saving and
 * loading form files, the wildcard file operations in a scratch tree, and the palette and resource
 * listings. Expected compile errors come from the component through EngineMessage, so the tests
 * follow the engine's wording instead of fixing it. Scratch files live in a TempDir, and their
 * paths are passed to rxc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"
#include "tests/tools/RxcProcess.h"

namespace rxc::testing {
namespace {

using Args = std::vector<std::string>;

// The message the engine gives for `expression`, as the component reports it.
std::string EngineMessage(const std::string& expression) {
  // The expression is set, then parsed, and only then is its error text read. Callers search rxc's
  // standard error for this string, so a change in the engine's wording does not break them.
  RegexComponent::RegularExpression component(nullptr);
  component.SetExpression(expression.c_str());
  component.ParseExpression();
  return component.GetExpressionError();
}

// The shared scratch tree, with files named by the path rxc is given.
class TempDir : public TempTree {
 public:
  // Gives the path without creating anything, for files that rxc itself writes, such as the
  // --save-form and --export targets.
  std::string Path(const std::string& name) const { return At(name); }
  // Creates the file `name` holding `text` and returns its path.
  std::string Write(const std::string& name, const std::string& text) const {
    // The base class writes the file, and the path is returned so a call can sit directly inside
    // an argument list.
    TempTree::Write(name, text);
    return At(name);
  }
  std::string Read(const std::string& name) const {
    // Binary mode keeps the bytes exactly as written, so saved forms compare byte for byte, tabs
    // and line ends included; a file that cannot be opened reads as an empty string.
    std::ifstream in(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // FileTree runs rxc with this directory as its working directory, so reported file names are
  // relative to it.
  const std::string& Root() const { return root_; }
};

// --- Each operation with --json: the events as raised, then the summary.

struct JsonCase {
  const char* name;
  Args args;
  std::string input;  // standard input
  // The expected standard output, split into lines: the events in the order they were raised, then
  // the summary object.
  std::vector<std::string> lines;
  // The expected exit status: 0 when something was found, 1 when nothing was.
  int status;
};

// GoogleTest uses this to name each instance by its case name instead of dumping the whole struct.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonOutput : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonOutput, PrintsEventsThenSummary) {
  const JsonCase& c = GetParam();
  Args args = c.args;
  // --json is appended last, so each case lists only the operation and its own options.
  args.push_back("--json");
  const RxcResult run = RunRxc(args, c.input);
  EXPECT_EQ(Lines(run.out), c.lines);
  // Standard error is printed on failure to show why the status differs.
  EXPECT_EQ(run.status, c.status) << run.err;
  // Both a match and a run that finds nothing leave standard error empty; only failures write
  // there.
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, JsonOutput,
    ::testing::Values(
        JsonCase{
            "SearchFindsTheFirstMatch",
            {"search", "-e", "b", "-t", "abc"},
            "",
            {R"({"event":"OnSearching","match":"b","offset":1,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{
            "SearchReportsGroupsPrefixAndSuffix",
            {"search", "-e", "a(b)c", "-t", "xabcx", "--parts"},
            "",
            {R"({"event":"OnSearching","match":"abc","offset":1,"groups":["b"],"lineIndex":1,"startOfLine":0,"parts":["abc","b","","x","x"]})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{"MatchNeedsTheStart",
                 {"match", "-e", "b", "-t", "abc"},
                 "",
                 {R"({"operation":"match","result":false})"},
                 1},
        JsonCase{
            "MatchWithAGroupThatTookNoPart",
            {"match", "-e", "a(x)?b", "-t", "abz"},
            "",
            {R"({"event":"OnMatching","match":"ab","offset":0,"groups":[""],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"match","result":true})"},
            0},
        JsonCase{"MatchAllNeedsTheWholeText",
                 {"matchall", "-e", "ab", "-t", "abc"},
                 "",
                 {R"({"operation":"matchall","result":false})"},
                 1},
        JsonCase{
            "MatchAllCoversTheWholeText",
            {"matchall", "-e", "a.c", "-t", "abc"},
            "",
            {R"({"event":"OnMatching","match":"abc","offset":0,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"matchall","result":true})"},
            0},
        JsonCase{
            "EmptySubjectFromTheCommandLine",
            {"search", "-e", "a*", "-t", ""},
            "not read",
            {R"({"event":"OnSearching","match":"","offset":0,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{
            "GrepPrefixRunsFromThePreviousMatch",
            {"grep", "-e", "b", "-t", "abcb", "--parts"},
            "",
            {R"({"event":"OnGrepping","match":"b","offset":1,"groups":[],"lineIndex":1,"startOfLine":0,"parts":["b","","a","cb"]})",
             R"({"event":"OnGrepping","match":"b","offset":3,"groups":[],"lineIndex":1,"startOfLine":0,"parts":["b","","c",""]})",
             R"({"operation":"grep","result":2})"},
            0},
        JsonCase{
            "GrepCountsLines",
            {"grep", "-e", "c", "-t", "ab\ncd\nc"},
            "",
            {R"({"event":"OnGrepping","match":"c","offset":3,"groups":[],"lineIndex":2,"startOfLine":3})",
             R"({"event":"OnGrepping","match":"c","offset":6,"groups":[],"lineIndex":3,"startOfLine":6})",
             R"({"operation":"grep","result":2})"},
            0},
        JsonCase{
            "GrepStopsAfterTheNthEvent",
            {"grep", "-e", "b", "-t", "abcbb", "--stop-after", "2"},
            "",
            {R"({"event":"OnGrepping","match":"b","offset":1,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"event":"OnGrepping","match":"b","offset":3,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"grep","result":2})"},
            0},
        JsonCase{
            "GrepFormatsEachMatchInsideTheHandler",
            {"grep", "-e", "(.)b", "-t", "abcb", "--format", "<$1|$&>"},
            "",
            {R"({"event":"OnGrepping","match":"ab","offset":0,"groups":["a"],"lineIndex":1,"startOfLine":0,"format":"<a|ab>"})",
             R"({"event":"OnGrepping","match":"cb","offset":2,"groups":["c"],"lineIndex":1,"startOfLine":0,"format":"<c|cb>"})",
             R"({"operation":"grep","result":2})"},
            0},
        JsonCase{"GrepWithoutMatches",
                 {"grep", "-e", "z", "-t", "abc"},
                 "",
                 {R"({"operation":"grep","result":0})"},
                 1},
        JsonCase{
            "FormatExpandsTheSearchResult",
            {"format", "-e", "a(b)c", "-t", "xabcx", "--format", "$1-$&"},
            "",
            {R"({"event":"OnSearching","match":"abc","offset":1,"groups":["b"],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"format","result":"b-abc"})"},
            0},
        JsonCase{"FormatWithoutAMatchIsEmpty",
                 {"format", "-e", "z", "-t", "abc", "--format", "x"},
                 "",
                 {R"({"operation":"format","result":""})"},
                 1},
        JsonCase{"MergeWritesOnlyTheExpansions",
                 {"merge", "-e", "b", "-t", "abcb", "--format", "X"},
                 "",
                 {R"({"operation":"merge","result":"XX"})"},
                 0},
        JsonCase{"MergeCopiesTheTextBetween",
                 {"merge", "-e", "b", "-t", "abcb", "--format", "X", "--copy"},
                 "",
                 {R"({"operation":"merge","result":"aXcX"})"},
                 0},
        JsonCase{"MergeWithoutAMatchIsEmpty",
                 {"merge", "-e", "z", "-t", "abc", "--format", "X"},
                 "",
                 {R"({"operation":"merge","result":""})"},
                 1},
        JsonCase{
            "StandardInputIsTheSubject",
            {"search", "-e", "b"},
            "xxb\n",
            {R"({"event":"OnSearching","match":"b","offset":2,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{"StringsAreEscaped",
                 {"search", "-e", "b", "--parts"},
                 "\"\\\t\x01\r\x7f\xc3\xa9"
                 "b",
                 {"{\"event\":\"OnSearching\",\"match\":\"b\",\"offset\":8,\"groups\":[],"
                  "\"lineIndex\":1,\"startOfLine\":0,\"parts\":[\"b\",\"\","
                  "\"\\\"\\\\\\t\\u0001\\r\x7f\xc3\xa9\","
                  "\"\"]}",
                  R"({"operation":"search","result":true})"},
                 0},
        JsonCase{"DefaultSyntaxEscapesInsideBrackets",
                 {"search", "-e", "[\\d]", "-t", "x\\y"},
                 "",
                 {R"({"operation":"search","result":false})"},
                 1},
        JsonCase{
            "EmptySyntaxIsWrittenNotIgnored",
            {"search", "-e", "[\\d]", "-t", "x\\y", "--syntax", ""},
            "",
            {R"({"event":"OnSearching","match":"\\","offset":1,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{
            "SyntaxListIsOneWrite",
            {"search", "-e", "B", "-t", "abc", "--syntax", "Extended, CaseInsensitive"},
            "",
            {R"({"event":"OnSearching","match":"b","offset":1,"groups":[],"lineIndex":1,"startOfLine":0})",
             R"({"operation":"search","result":true})"},
            0},
        JsonCase{
            "MatchOptionsRestrictTheStart",
            {"search", "-e", "^a", "-t", "abc", "--match", "MatchDefault,MatchNotBeginningOfLine"},
            "",
            {R"({"operation":"search","result":false})"},
            1}));

// The file holds two 'o's, so grep reports 2. The "ignored" standard input must not replace the
// file as the subject.
TEST(Rxc, SubjectFromAFile) {
  TempDir dir;
  const RxcResult run =
      RunRxc({"grep", "-e", "o", "--text-file", dir.Write("s.txt", "foo\n"), "--json"}, "ignored");
  // back() is the summary line, which follows the two events.
  EXPECT_EQ(Lines(run.out).back(), R"({"operation":"grep","result":2})");
  EXPECT_EQ(run.status, 0);
}

// --- Failures: exit status 2 and a message on standard error.

TEST(Rxc, ExpressionThatDoesNotCompileGivesTheEnginesMessage) {
  // Without this assertion an empty message would be found in any output, and the loop would pass
  // without testing anything.
  const std::string message = EngineMessage("a(");
  ASSERT_FALSE(message.empty());
  for (const char* op : {"match", "matchall", "search", "grep", "format", "merge"}) {
    // --format x is passed to every operation so that format and merge meet their need for a
    // format string and reach compilation, rather than stopping at a usage error.
    const RxcResult run = RunRxc({op, "-e", "a(", "-t", "abc", "--format", "x", "--json"});
    EXPECT_EQ(run.status, 2) << op;
    EXPECT_NE(run.err.find(message), std::string::npos) << op << ": " << run.err;
    // Only the summary line is printed, carrying expressionError and the operation's name.
    ASSERT_EQ(Lines(run.out).size(), 1u) << op;
    EXPECT_NE(run.out.find("\"expressionError\":"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("\"operation\":\"") + op + "\""), std::string::npos);
  }
}

TEST(Rxc, FormatNestedTooDeeplyIsRefusedNotACrash) {
  // 100000 opening parentheses, far deeper than any real format string.
  const std::string deep(100000, '(');
  for (const char* op : {"format", "merge", "grep"}) {
    // Each operation that expands a format string must refuse it with status 2, before any event
    // is printed.
    const RxcResult run = RunRxc({op, "-e", "b", "-t", "abc", "--format", deep});
    EXPECT_EQ(run.status, 2) << op;
    EXPECT_NE(run.err.find("format string nested too deeply"), std::string::npos)
        << op << ": " << run.err;
    // Nothing reaches standard output, not even a partial result.
    EXPECT_EQ(run.out, "") << op;
  }
}

TEST(Rxc, EngineExceptionIsReportedNotACrash) {
  // Nested unbounded repeats over a long run that fails at its end make the
  // engine give up on the match's complexity.
  const RxcResult run = RunRxc({"search", "-e", "(a*)*(b*)*c", "-t", std::string(3000, 'a')});
  // Standard output is shown on failure, to reveal a match that should not have happened.
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.err.find("search failed: "), std::string::npos) << run.err;
}

// message is a substring that standard error must contain, not the whole text.
struct UsageCase {
  const char* name;
  Args args;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitWithStatusTwoAndSayWhy) {
  // Standard input holds 'abc', so a case that would read its subject there has one.
  const RxcResult run = RunRxc(GetParam().args, "abc");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // A usage error prints nothing on standard output.
  EXPECT_EQ(run.out, "");
}

// StopAfterZero and StopAfterText fail the --stop-after check. BlankSyntaxElement shows that an
// empty name between two commas is refused by name, not skipped.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageErrors,
    ::testing::Values(
        UsageCase{"NoOperation", {}, "no operation given"},
        UsageCase{"UnknownOperation", {"frobnicate"}, "unknown operation 'frobnicate'"},
        UsageCase{"SearchReadsOneText", {"search", "b", "f1", "f2"}, "search reads one text"},
        UsageCase{"UnknownOption", {"search", "-e", "b", "--bogus"}, "unknown option '--bogus'"},
        UsageCase{"MissingValue", {"search", "-e"}, "--expression needs a value"},
        UsageCase{"FlagWithValue", {"merge", "--copy=yes"}, "--copy takes no value"},
        UsageCase{"StopAfterZero", {"grep", "-e", "b", "--stop-after", "0"}, "whole number"},
        UsageCase{"StopAfterText", {"grep", "-e", "b", "--stop-after", "2x"}, "whole number"},
        UsageCase{"NoExpression", {"search", "-t", "abc"}, "search needs an expression"},
        UsageCase{"NoFormatString", {"merge", "-e", "b"}, "merge needs a format string"},
        UsageCase{"NoFileSpecification", {"findfiles", "-e", "b"}, "needs a file specification"},
        UsageCase{"UnknownSyntaxElement",
                  {"search", "-e", "b", "--syntax", "Normal,Perl"},
                  "'Perl' is not an element of ExpressionOptions"},
        UsageCase{"BlankSyntaxElement",
                  {"search", "-e", "b", "--syntax", "Normal,,Literals"},
                  "'' is not an element of ExpressionOptions"},
        UsageCase{"UnknownMatchElement",
                  {"search", "-e", "b", "--match", "MatchEverything"},
                  "not an element of MatchOptions"},
        UsageCase{"TextTwice", {"search", "-e", "b", "-t", "a", "--text-file", "f"}, "not both"},
        UsageCase{"UnreadableTextFile",
                  {"search", "-e", "b", "--text-file", "/nonexistent/subject"},
                  "rxc: /nonexistent/subject: No such file or directory"},
        UsageCase{"UnreadableForm",
                  {"search", "--form", "/nonexistent/form"},
                  "rxc: /nonexistent/form: No such file or directory"},
        UsageCase{"FormWithoutFiles", {"form", "-e", "b"}, "form needs --form or --save-form"}));

// --- Output for people.

TEST(Rxc, HumanOutputIsPlainWhenPiped) {
  // Off a terminal each matching line is printed with its line number and nothing else.
  const RxcResult run = RunRxc({"grep", "-e", "a(b)", "-t", "xab\nab"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"1:xab", "2:ab"}));
  // The escape character that starts terminal highlighting must not appear when output is piped.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err, "") << "no summary line when standard error is not a terminal";
  EXPECT_EQ(run.status, 0);
}

TEST(Rxc, HumanOutputHighlightsTheMatchOnATerminal) {
  const RxcResult run = RunRxcOnTerminal({"search", "-e", "b", "-t", "abc"});
  EXPECT_NE(run.out.find("1:2: a\x1b[1;31mb\x1b[0mc"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 0);
}

TEST(Rxc, HumanOutputOfTheTextOperations) {
  // With --copy the text between matches is kept, so 'abcb' becomes 'a[b]c[b]'.
  EXPECT_EQ(RunRxc({"merge", "-e", "b", "-t", "abcb", "--format", "[$&]", "--copy"}).out,
            "a[b]c[b]\n");
  // grep prints line:column and then the expanded format, one result per match: the 'b's at
  // offsets 1 and 3 show as columns 2 and 4.
  EXPECT_EQ(RunRxc({"grep", "-e", "b", "-t", "abcb", "--format", "<$&>"}).out,
            "1:2: <b>\n1:4: <b>\n");
  EXPECT_EQ(RunRxc({"search", "-e", "z", "-t", "abc"}).out, "");
  // --stats forces the summary line onto standard error even when it is not a terminal.
  EXPECT_EQ(RunRxc({"search", "-e", "z", "-t", "abc", "--stats"}).err, "search: no match\n");
}

// --- Form files.

TEST(Rxc, SavedFormHoldsWhatTheCommandLineSet) {
  TempDir dir;
  // The saved form leaves MatchDefault out of MatchOptions, doubles the quote inside 'it''s',
  // writes the tab as #9 outside the quotes, and turns -r into DirectoryRecursion = True.
  const RxcResult run = RunRxc({"form", "-e", "it's", "--syntax", "Extended", "--match",
                                "MatchDefault,MatchNotEndOfLine", "-t", "a\tb", "-r", "--save-form",
                                dir.Path("f.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("f.txt"),
            "object RegularExpression\n"
            "  MatchOptions = [MatchNotEndOfLine]\n"
            "  ExpressionOptions = [CharacterClasses, Intervals, BackReferences, Extended]\n"
            "  Expression = 'it''s'\n"
            "  DirectoryRecursion = True\n"
            "  StringToMatch = 'a'#9'b'\n"
            "end\n");
}

TEST(Rxc, EmptySyntaxIsSavedButAbsentSyntaxIsNot) {
  TempDir dir;
  // An empty --syntax writes an empty set, while leaving --syntax out writes no ExpressionOptions
  // line at all.
  RunRxc({"form", "-e", "x", "--syntax", "", "--save-form", dir.Path("empty.txt")});
  RunRxc({"form", "-e", "x", "--save-form", dir.Path("default.txt")});
  EXPECT_NE(dir.Read("empty.txt").find("  ExpressionOptions = []\n"), std::string::npos);
  EXPECT_EQ(dir.Read("default.txt").find("ExpressionOptions"), std::string::npos);
}

TEST(Rxc, LoadedFormIsTheStartingPointForTheOptions) {
  TempDir dir;
  // The form gives both the expression and the subject and names a handler for OnGrepping, which
  // has to resolve for the form to load.
  const std::string form = dir.Write("f.txt",
                                     "object R: RegularExpression\n"
                                     "  Expression = 'a(b)'\n"
                                     "  StringToMatch = 'xab'\n"
                                     "  OnGrepping = PrintGrepping\n"
                                     "end\n");
  // The form's subject is used; standard input is not read.
  RxcResult run = RunRxc({"search", "--form", form, "--json"}, "ab");
  // The match is 'ab' at offset 1 of the form's 'xab', with group 1 holding 'b'.
  EXPECT_EQ(
      Lines(run.out).front(),
      R"({"event":"OnSearching","match":"ab","offset":1,"groups":["b"],"lineIndex":1,"startOfLine":0})");
  // Options given on the command line win over the form.
  run = RunRxc({"search", "--form", form, "-e", "z", "--json"});
  // The whole output is the summary, since -e z replaced the form's expression and found nothing.
  EXPECT_EQ(run.out, "{\"operation\":\"search\",\"result\":false}\n");
  EXPECT_EQ(run.status, 1);
}

TEST(Rxc, InterfaceFormsAreDrivenToo) {
  TempDir dir;
  // A form for the interface class gives only an expression; the subject comes from -t.
  const std::string form =
      dir.Write("i.txt", "object I: RegularExpressionInterface\n  Expression = 'b'\nend\n");
  // 'bb' holds two matches, so grep reports 2.
  const RxcResult run = RunRxc({"grep", "--form", form, "-t", "bb", "--json"});
  EXPECT_EQ(Lines(run.out).back(), R"({"operation":"grep","result":2})");
}

TEST(Rxc, BadFormsAreRefusedWithTheirLine) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"object R: RegularExpression\n  Colour = 'red'\nend\n", "line 2: unknown property 'Colour'"},
      {"object R: RegularExpression\n  OnGrepping = Nope\nend\n", "no handler named 'Nope'"},
      {"object R: Window\nend\n", "the form holds a Window"},
      {"object R: RegularExpression\n  Expression = 'a", "line 2: the quoted string is not closed"},
  };
  for (const auto& [text, message] : cases) {
    // bad.txt is overwritten on each pass, so each run sees only its own case.
    const RxcResult run = RunRxc({"search", "-t", "abc", "--form", dir.Write("bad.txt", text)});
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

// --- Files named by a wildcard specification.

// a.txt and sub/b.txt below a scratch directory, which rxc runs in.
class FileTree : public ::testing::Test {
 protected:
  // c.log is matched by '*' but not by '*.txt', and sub/b.txt is reached only with -r.
  FileTree() {
    dir.Write("a.txt", "xab\nab");
    dir.Write("sub/b.txt", "ab");
    dir.Write("c.log", "ab");
  }
  // rxc runs in the scratch root with empty standard input, so file names come out relative, such
  // as 'sub/b.txt'.
  RxcResult Rxc(const Args& args) const { return RunRxc(args, "", dir.Root()); }
  TempDir dir;
};

TEST_F(FileTree, GrepFilesReportsSubexpressionsAndPositions) {
  // Positions are offsets in the file for the whole match and then group 1. In 'xab\nab' the first
  // match is at 1 and 2. The second line starts at 4, since 'xab\n' is 4 bytes, so its match is at
  // 4 and 5. That makes three matches in all.
  const RxcResult run = Rxc({"grepfiles", "-e", "a(b)", "-f", "*.txt", "-r", "--json"});
  EXPECT_EQ(
      Lines(run.out),
      (std::vector<std::string>{
          R"({"event":"OnGreppingFiles","file":"a.txt","parts":["ab","b"],"positions":[1,2],"lineIndex":1,"startOfLine":0})",
          R"({"event":"OnGreppingFiles","file":"a.txt","parts":["ab","b"],"positions":[4,5],"lineIndex":2,"startOfLine":4})",
          R"({"event":"OnGreppingFiles","file":"sub/b.txt","parts":["ab","b"],"positions":[0,1],"lineIndex":1,"startOfLine":0})",
          R"({"operation":"grepfiles","result":3})"}));
  EXPECT_EQ(run.status, 0) << run.err;
  // Without -r only a.txt is searched, and its two lines give 2.
  EXPECT_EQ(Lines(Rxc({"grepfiles", "-e", "b", "-f", "*.txt", "--json"}).out).back(),
            R"({"operation":"grepfiles","result":2})")
      << "without -r the subdirectory is left out";
}

TEST_F(FileTree, GrepFilesForPeopleIsLikeGrep) {
  const RxcResult run = Rxc({"grepfiles", "-e", "a(b)", "-f", "*.txt", "-r"});
  // Each result reads file:line:text, like grep over several files.
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"a.txt:1:xab", "a.txt:2:ab", "sub/b.txt:1:ab"}));
  EXPECT_EQ(run.err, "") << "no progress or summary line when standard error is not a terminal";
}

TEST_F(FileTree, GrepFilesShowsProgressOnATerminal) {
  const RxcResult run =
      RunRxcOnTerminal({"grepfiles", "-e", "a(b)", "-f", "*.txt", "-r"}, dir.Root());
  // The progress line is erased before the first result takes its place.
  EXPECT_NE(run.out.find("rxc: searching *.txt ...\r\x1b[Ka.txt:1:x\x1b[1;31mab\x1b[0m"),
            std::string::npos)
      << run.out;
  // On a terminal the summary follows the results.
  EXPECT_NE(run.out.find("\ngrepfiles: 3 matches"), std::string::npos) << run.out;
}

TEST_F(FileTree, FindFilesReportsEachFileOnce) {
  // a.txt has two matching lines but is reported once. The order is a.txt, c.log, sub/b.txt, and
  // the result counts files, not matches.
  RxcResult run = Rxc({"findfiles", "-e", "b", "-f", "*", "-r", "--json"});
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{R"({"event":"OnFindFiles","file":"a.txt"})",
                                      R"({"event":"OnFindFiles","file":"c.log"})",
                                      R"({"event":"OnFindFiles","file":"sub/b.txt"})",
                                      R"({"operation":"findfiles","result":3})"}));
  // --stop-after 1 ends the walk after the first file, and the result is 1.
  run = Rxc({"findfiles", "-e", "b", "-f", "*", "-r", "--stop-after", "1", "--json"});
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{R"({"event":"OnFindFiles","file":"a.txt"})",
                                                      R"({"operation":"findfiles","result":1})"}));
}

TEST_F(FileTree, FileOperationsFindingNothingOrNotCompiling) {
  // Finding nothing prints nothing and exits with 1.
  RxcResult run = Rxc({"findfiles", "-e", "zzz", "-f", "*", "-r"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
  // An expression that does not compile gives status 2 and the engine's own message, as in the
  // text operations.
  run = Rxc({"grepfiles", "-e", "a(", "-f", "*", "--json"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(EngineMessage("a(")), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(R"("expressionError":)"), std::string::npos) << run.out;
}

// --- The designer view.

TEST(Rxc, PaletteListsBothClassesWithTheirProperties) {
  // One JSON line is printed per class on the palette.
  const RxcResult run = RunRxc({"palette", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(
      lines[0].rfind(
          R"({"page":"RegExp","class":"RegularExpression","unit":"RegularExpression","properties":[{"name":"Name",)",
          0),
      0u)
      << lines[0];
  // OnFindFiles is listed as an event property whose default is empty.
  EXPECT_NE(lines[0].find(R"({"name":"OnFindFiles","type":"FindFilesEvent","default":""})"),
            std::string::npos);
  // The interface class has only these four properties, so its whole line is compared.
  EXPECT_EQ(
      lines[1],
      R"({"page":"RegExp","class":"RegularExpressionInterface","unit":"RegularExpressionInterface","properties":[)"
      R"({"name":"Name","type":"AnsiString","default":""},{"name":"Tag","type":"int","default":"0"},)"
      R"({"name":"ExpressionOptions","type":"Set<Options>","default":"[]"},)"
      R"({"name":"Expression","type":"AnsiString","default":""}]})");
}

TEST(Rxc, ResourcesListAndExportThePaletteImages) {
  TempDir dir;
  // The images are exported into a directory that rxc creates below the scratch root.
  const RxcResult run = RunRxc({"resources", "--json", "--export", dir.Path("images")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // The listing names each bitmap with its size in bytes.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      R"({"type":"bitmap","name":"REGULAREXPRESSION","size":1640})"),
            lines.end())
      << run.out;
  for (const char* name : {"REGULAREXPRESSION", "REGULAREXPRESSIONINTERFACE"}) {
    const std::string bmp = dir.Read(std::string("images/") + name + ".bmp");
    // A .bmp file is the 14-byte file header followed by the resource's 1640 bytes, and it starts
    // with the 'BM' signature.
    EXPECT_EQ(bmp.size(), 14u + 1640u) << name;
    EXPECT_EQ(bmp.substr(0, 2), "BM") << name;
  }
}

}  // namespace
}  // namespace rxc::testing
