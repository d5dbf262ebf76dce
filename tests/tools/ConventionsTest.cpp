/*
 * Runs the rxc command-line tool over a small tree of files and checks its standard output,
 * standard error and exit status, one row or test at a time. Each Conventions row holds one
 * argument list with its exact expected output. All rows run in the root of one TempTree, which
 * SetUpTestSuite builds once and TearDownTestSuite frees. CompileErrors rows ask the component for
 * its own message about the same expression, so the expected text follows whatever the engine
 * says. The single tests that follow cover the JSON summary, help, version and runs on a terminal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"
#include "tests/tools/RxcProcess.h"

// grep's habits as rxc keeps them: each row is one command line with the
// standard output, standard error and exit status it must give.

namespace rxc::testing {
namespace {

using Args = std::vector<std::string>;

// One row: the name shown for it, the arguments after the program name, the exact stdout and
// stderr, and the exit status. It may also carry text fed to standard input, which most rows leave
// empty by leaving out the last field.
struct Convention {
  const char* name;
  Args args;
  std::string out;
  std::string err;
  int status;
  std::string input = {};  // standard input
};

// googletest prints a parameter with this overload in failure messages. Printing only the row's
// name keeps long argument lists and outputs out of the report.
void PrintTo(const Convention& c, std::ostream* os) { *os << c.name; }

// The files every row may name; rxc runs in their directory.
class Conventions : public ::testing::TestWithParam<Convention> {
 protected:
  // Built once for every row of both instantiations. The rows only read these files, so one tree
  // serves them all, and each row runs with its root as the working directory.
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    tree_->Write("a.txt", "xab\nab\n");
    // No final line feed, so the rows also show that a last line without one still counts as a
    // line.
    tree_->Write("c.log", "ab");
    tree_->Write("sub/b.txt", "ab\n");
    tree_->Write("sub/a.txt", "ab deep\n");
    tree_->Write("crlf.txt", "one\r\ntwo ab ab\r\n");
    // The length 6 is given because a plain literal would end the string at the NUL. The NUL is at
    // byte 2 and leaves 4 bytes from there (NUL, z, z, line feed), the numbers that kBinCut
    // states.
    tree_->Write("bin.dat", std::string("ab\0zz\n", 6));
  }
  // Runs after the last row of the suite. The pointer is reset so that a repeated run of the suite
  // builds a new tree in SetUpTestSuite.
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  // Static so the tree outlives each single test. It is a pointer because the suite hooks create
  // and destroy it, not static initialisation.
  static TempTree* tree_;
};

TempTree* Conventions::tree_ = nullptr;

// Each row runs rxc once in the tree's root, with its arguments and its standard input. The three
// outputs are checked separately, so one failure reports every mismatch.
TEST_P(Conventions, GiveTheirOutputAndStatus) {
  const Convention& c = GetParam();
  const RxcResult run = RunRxc(c.args, c.input, tree_->At(""));
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

// The warning that each grep row reading bin.dat expects on stderr. The grepfiles rows on the same
// file expect an empty stderr instead.
const std::string kBinCut =
    "rxc: bin.dat: warning: the text was cut at byte 2, a NUL byte; the 4 bytes from there on "
    "are not searched\n";
// The bold-red escape and the reset that rxc writes around each match when colour is on. The
// colour rows build their expected output from these two.
const std::string kEscape = "\x1b[1;31m";
const std::string kReset = "\x1b[0m";

// grep rows. With one input a line is prefixed by its number only, and with several inputs the
// file name comes first. -t gives the subject text on the command line. The status is 0 when
// something matched, 1 when nothing did, and 2 on an unreadable file or a usage error, even after
// other files matched. Under -q a match still gives 0.
INSTANTIATE_TEST_SUITE_P(
    Grep, Conventions,
    ::testing::Values(
        // The expression and the files as arguments.
        Convention{"ExpressionThenFile", {"grep", "ab", "a.txt"}, "1:xab\n2:ab\n", "", 0},
        Convention{"SeveralFilesAreNamed",
                   {"grep", "ab", "a.txt", "c.log"},
                   "a.txt:1:xab\na.txt:2:ab\nc.log:1:ab\n",
                   "",
                   0},
        Convention{"DashIsStandardInput", {"grep", "b", "-"}, "1:abc\n", "", 0, "abc\n"},
        Convention{"NoFileReadsStandardInput", {"grep", "b"}, "2:b\n", "", 0, "a\nb\n"},
        Convention{"ExpressionFromOptionAllFilesFromArguments",
                   {"grep", "-e", "ab", "c.log"},
                   "1:ab\n",
                   "",
                   0},
        Convention{"UnreadableFileIsStatusTwoAfterTheOthers",
                   {"grep", "ab", "missing.txt", "c.log"},
                   "c.log:1:ab\n",
                   "rxc: missing.txt: No such file or directory\n",
                   2},
        Convention{"NoNamesWithMinusH",
                   {"grep", "-h", "ab", "a.txt", "c.log"},
                   "1:xab\n2:ab\n1:ab\n",
                   "",
                   0},
        Convention{"NamesWithMinusH", {"grep", "-H", "ab", "c.log"}, "c.log:1:ab\n", "", 0},
        // Each line once, every match marked, no CR.
        Convention{"LineWithTwoMatchesOnce",
                   {"grep", "--color=always", "-e", "b", "-t", "abcb\nb"},
                   "1:a" + kEscape + "b" + kReset + "c" + kEscape + "b" + kReset +
                       "\n2:" + kEscape + "b" + kReset + "\n",
                   "",
                   0},
        Convention{"MatchSpanningLinesPrintsEachLine",
                   {"grep", "-e", "b\\nc", "-t", "ab\ncd\nx"},
                   "1:ab\n2:cd\n",
                   "",
                   0},
        Convention{"NoCarriageReturnBeforeTheLineFeed",
                   {"grep", "two", "crlf.txt"},
                   "2:two ab ab\n",
                   "",
                   0},
        // Output modes.
        Convention{"OnlyMatching", {"grep", "-o", "a.", "-t", "xab ac"}, "1:ab\n1:ac\n", "", 0},
        Convention{"CountOfLines",
                   {"grep", "-c", "ab", "a.txt", "crlf.txt"},
                   "a.txt:2\ncrlf.txt:1\n",
                   "",
                   0},
        Convention{"CountOfNothing", {"grep", "-c", "zz", "a.txt"}, "0\n", "", 1},
        Convention{"FilesWithMatches",
                   {"grep", "-l", "ab", "a.txt", "sub/b.txt", "crlf.txt"},
                   "a.txt\nsub/b.txt\ncrlf.txt\n",
                   "",
                   0},
        Convention{"QuietFound", {"grep", "-q", "ab", "a.txt"}, "", "", 0},
        Convention{"QuietNotFound", {"grep", "-q", "zz", "a.txt"}, "", "", 1},
        Convention{"QuietMatchBeatsAnUnreadableFile",
                   {"grep", "-q", "ab", "missing.txt", "a.txt"},
                   "",
                   "rxc: missing.txt: No such file or directory\n",
                   0},
        Convention{"StopAfter", {"grep", "-m", "1", "ab", "a.txt"}, "1:xab\n", "", 0},
        Convention{"Stats", {"grep", "--stats", "b", "c.log"}, "1:ab\n", "grep: 1 match\n", 0},
        // Syntax options.
        Convention{"IgnoreCase", {"grep", "-i", "AB", "c.log"}, "1:ab\n", "", 0},
        Convention{"FixedStrings", {"grep", "-F", "-o", "a.", "-t", "a.b axb"}, "1:a.\n", "", 0},
        Convention{"Basic", {"grep", "-G", "-o", "a\\{2\\}", "-t", "aaa"}, "1:aa\n", "", 0},
        Convention{"Extended", {"grep", "-E", "-o", "a{2}", "-t", "aaa"}, "1:aa\n", "", 0},
        // Colour.
        Convention{
            "ColorTakesNoSeparateValue", {"grep", "--color", "b", "-t", "abc"}, "1:abc\n", "", 0},
        Convention{"ColorNever", {"grep", "--color=never", "b", "-t", "abc"}, "1:abc\n", "", 0},
        // Binary files.
        // The component keeps a text up to its first NUL: grep says where it was cut.
        Convention{"BinaryFileIsNamedNotPrinted",
                   {"grep", "ab", "bin.dat"},
                   "binary file bin.dat matches\n",
                   kBinCut,
                   0},
        Convention{"BinaryAsText", {"grep", "-a", "ab", "bin.dat"}, "1:ab\n", kBinCut, 0},
        Convention{"BinaryFileCountsAsUsual", {"grep", "-c", "ab", "bin.dat"}, "1\n", kBinCut, 0},
        // Help and usage.
        Convention{"MinusHIsNotHelp", {"grep", "-h", "b", "-t", "b"}, "1:b\n", "", 0},
        Convention{"RepeatedExpression",
                   {"grep", "-e", "a", "-e", "b", "-t", "ab"},
                   "",
                   "rxc: -e given 2 times: rxc drives one component with one expression; join "
                   "the expressions with '|', as in -e 'a|b'; see 'rxc grep --help'\n",
                   2},
        Convention{"UnknownOptionInOneLine",
                   {"grep", "--bogus", "b"},
                   "",
                   "rxc: unknown option '--bogus'; see 'rxc grep --help'\n",
                   2},
        Convention{"UnknownOperation",
                   {"grpe", "b"},
                   "",
                   "rxc: unknown operation 'grpe'; see 'rxc --help'\n",
                   2}));

// grepfiles and findfiles rows. Patterns such as *.txt reach rxc unexpanded, because no shell runs
// in between, so these rows test rxc's own wildcard handling. In
// EachArgumentIsARunAndTheResultsAdd the result 5 is one match in c.log, two in a.txt and two in
// crlf.txt, in the order the arguments give. FindFilesNull passes its length, 12, so the NUL
// separators stay in the expected text.
INSTANTIATE_TEST_SUITE_P(
    Files, Conventions,
    ::testing::Values(
        Convention{"DirectoryNeedsRecursion",
                   {"grepfiles", "ab", "sub"},
                   "",
                   "rxc: sub: is a directory; -r searches below it\n",
                   2},
        Convention{"RecursiveDirectoryIsEverythingBelow",
                   {"grepfiles", "-r", "ab", "sub"},
                   "sub/a.txt:1:ab deep\nsub/b.txt:1:ab\n",
                   "",
                   0},
        Convention{"NamedFileIsSearchedAloneEvenWithRecursion",
                   {"grepfiles", "-r", "ab", "a.txt"},
                   "a.txt:1:xab\na.txt:2:ab\n",
                   "",
                   0},
        Convention{
            "EachArgumentIsARunAndTheResultsAdd",
            {"grepfiles", "ab", "c.log", "*.txt", "--json"},
            R"({"event":"OnGreppingFiles","file":"c.log","parts":["ab"],"positions":[0],"lineIndex":1,"startOfLine":0})"
            "\n"
            R"({"event":"OnGreppingFiles","file":"a.txt","parts":["ab"],"positions":[1],"lineIndex":1,"startOfLine":0})"
            "\n"
            R"({"event":"OnGreppingFiles","file":"a.txt","parts":["ab"],"positions":[4],"lineIndex":2,"startOfLine":4})"
            "\n"
            R"({"event":"OnGreppingFiles","file":"crlf.txt","parts":["ab"],"positions":[9],"lineIndex":2,"startOfLine":5})"
            "\n"
            R"({"event":"OnGreppingFiles","file":"crlf.txt","parts":["ab"],"positions":[12],"lineIndex":2,"startOfLine":5})"
            "\n"
            R"({"operation":"grepfiles","result":5})"
            "\n",
            "",
            0},
        Convention{"GrepFilesLinesOnceWithoutCarriageReturn",
                   {"grepfiles", "ab", "crlf.txt"},
                   "crlf.txt:2:two ab ab\n",
                   "",
                   0},
        Convention{"GrepFilesOnlyMatchingAndCount",
                   {"grepfiles", "-o", "-h", "a.", "a.txt"},
                   "1:ab\n2:ab\n",
                   "",
                   0},
        Convention{"GrepFilesCount",
                   {"grepfiles", "-c", "ab", "a.txt", "c.log"},
                   "a.txt:2\nc.log:1\n",
                   "",
                   0},
        Convention{"GrepFilesNames",
                   {"grepfiles", "-l", "-r", "ab", "*.txt"},
                   "a.txt\ncrlf.txt\nsub/a.txt\nsub/b.txt\n",
                   "",
                   0},
        Convention{"GrepFilesBinary",
                   {"grepfiles", "zz", "bin.dat"},
                   "binary file bin.dat matches\n",
                   "",
                   0},
        Convention{"GrepFilesBinaryAsText",
                   {"grepfiles", "-a", "zz", "bin.dat"},
                   "bin.dat:1:ab\\x00zz\n",
                   "",
                   0},
        Convention{
            "RecursionWithoutNamesSearchesHere", {"findfiles", "-r", "deep"}, "sub/a.txt\n", "", 0},
        Convention{"FindFilesNull",
                   {"findfiles", "-0", "ab", "c.log", "a.txt"},
                   std::string("c.log\0a.txt\0", 12),
                   "",
                   0},
        Convention{"FindFilesStats",
                   {"findfiles", "--stats", "deep", "sub/*"},
                   "sub/a.txt\n",
                   "findfiles: 1 file\n",
                   0},
        Convention{"FormatDoesNotApplyToGrepFiles",
                   {"grepfiles", "--format", "$&", "ab", "a.txt"},
                   "",
                   "rxc: --format does not apply to grepfiles: the component's Format expands the "
                   "results of the last subject-text operation, never a match in a file; see 'rxc "
                   "grepfiles --help'\n",
                   2},
        Convention{"SyntaxGroupsDoNotApplyToFileOperations",
                   {"findfiles", "-E", "ab", "a.txt"},
                   "",
                   "rxc: findfiles compiles the expression in the normal syntax and honours only "
                   "CaseInsensitive (-i); -F, -E and -G do not apply; see 'rxc findfiles "
                   "--help'\n",
                   2}));

// --- Expressions that do not compile: the engine's message, the expression
// and a caret under the place where the engine stopped.

struct CompileErrorCase {
  const char* name;
  Args args;
  std::string expression;
  // Spaces, then a caret under the place in the caller's expression where the engine stopped. For
  // "a{2,1}" it is 4 spaces, so the caret sits under the '1'; for "abc[a-" it sits one place past
  // the end.
  std::string caretLine;
};

// Prints only the row's name in failure messages, as for Convention.
void PrintTo(const CompileErrorCase& c, std::ostream* os) { *os << c.name; }

class CompileErrors : public ::testing::TestWithParam<CompileErrorCase> {};

// The engine's message for `expression` compiled with `options`.
std::string EngineMessage(const std::string& expression,
                          RegexComponent::RegularExpressionCustom::OptionSet options) {
  // A standalone component with no owner compiles the expression with the same options rxc uses.
  // The expected message then comes from the engine itself rather than from fixed text.
  RegexComponent::RegularExpression component(nullptr);
  component.SetExpression(expression.c_str());
  component.SetOptions(options);
  component.ParseExpression();
  return component.GetExpressionError();
}

TEST_P(CompileErrors, ShowWhere) {
  const CompileErrorCase& c = GetParam();
  // Runs in a new empty tree, since no row names a file that exists. The temporary tree lives
  // until RunRxc returns.
  const RxcResult run = RunRxc(c.args, "", TempTree().At(""));
  using Custom = RegexComponent::RegularExpressionCustom;
  // Only -G switches EngineMessage to Basic alone. Every other row is compared against the default
  // options, including the grepfiles row with --syntax Basic, because the file operations compile
  // in the normal syntax.
  const bool basic = std::find(c.args.begin(), c.args.end(), "-G") != c.args.end();
  const std::string message =
      EngineMessage(c.expression, basic ? Custom::OptionSet() << Custom::Basic
                                        : Custom::DefaultExpressionOptions());
  // An empty message would let a wrong report look right, so the test stops here if the engine
  // gave none.
  ASSERT_FALSE(message.empty());
  // rxc's layout: the message, then the expression and the caret line, each indented by two
  // spaces.
  EXPECT_EQ(run.err, "rxc: the expression does not compile: " + message + "\n  " + c.expression +
                         "\n  " + c.caretLine + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 2);
}

// One row per route to a compile error: a plain search, grep, grep in the basic syntax, and a file
// operation.
INSTANTIATE_TEST_SUITE_P(
    Rxc, CompileErrors,
    ::testing::Values(
        CompileErrorCase{
            "UnclosedList", {"search", "-e", "abc[a-", "-t", "x"}, "abc[a-", "      ^"},
        CompileErrorCase{"BadRepeat", {"grep", "a{2,1}", "-t", "x"}, "a{2,1}", "    ^"},
        // The basic syntax is compiled as a rewritten text; the caret still
        // points into what the caller wrote.
        CompileErrorCase{"BasicSyntax", {"grep", "-G", "x+\\)", "-t", "x"}, "x+\\)", "  ^"},
        // The file operations compile in the normal syntax whatever
        // --syntax says: a( is fine in the basic syntax but not for them.
        CompileErrorCase{"FileOperationsCompileTheirOwnWay",
                         {"grepfiles", "--syntax", "Basic", "a(", "-f", "*"},
                         "a(",
                         "  ^"}));

TEST(Rxc, FileOperationsAreCheckedInTheSyntaxTheyCompile) {
  // Under PerlSyntax the file operations compile Perl, where a lookahead is
  // fine: rxc must not refuse what GrepFiles would run.
  TempTree tree;
  tree.Write("f.txt", "ab\n");
  // A form whose only setting is PerlSyntax; --form makes rxc start from it before -e sets the
  // expression.
  tree.Write("perl.form", "object R: RegularExpression\n  PerlSyntax = True\nend\n");
  // A lookahead is accepted only in Perl. Output and status 0 show that rxc checked the expression
  // in the syntax GrepFiles compiles with.
  const RxcResult run =
      RunRxc({"grepfiles", "--form", "perl.form", "-e", "a(?=b)", "f.txt"}, "", tree.At(""));
  EXPECT_EQ(run.out, "f.txt:1:ab\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST(Rxc, CompileErrorOffsetIsInTheJsonSummary) {
  // In "ab)" the unmatched ')' is at offset 2, the value the summary must carry.
  const RxcResult run = RunRxc({"search", "-e", "ab)", "-t", "x", "--json"});
  EXPECT_NE(run.out.find(R"("expressionErrorOffset":2})"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 2);
}

// --- Help and version.

TEST(Rxc, HelpListsTheElementNamesOfBothSets) {
  // Both the top-level help and grep's help must list elements from each set of options.
  for (const Args& args : {Args{"--help"}, Args{"grep", "--help"}}) {
    const RxcResult run = RunRxc(args);
    EXPECT_EQ(run.status, 0);
    for (const char* name :
         {"NoLocaleSpecificCollation", "Normal", "MatchNotDotNullCharacter", "MatchContinuous"}) {
      EXPECT_NE(run.out.find(name), std::string::npos) << name << " in " << run.out;
    }
  }
  // Shows that -h is the short form of --no-filename, as MinusHIsNotHelp relies on.
  EXPECT_NE(RunRxc({"grep", "--help"}).out.find("-h,--no-filename"), std::string::npos);
}

TEST(Rxc, VersionNamesThePackageAndTheEngine) {
  const RxcResult run = RunRxc({"--version"});
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 is true only when the output starts with "rxc ".
  EXPECT_EQ(run.out.rfind("rxc ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("RegexComponent "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Boost.Regex 1."), std::string::npos) << run.out;
}

// --- On a terminal.

TEST(Rxc, NoColorTurnsAutomaticColourOff) {
  const Args args = {"grep", "b", "-t", "abc"};
  // On a terminal, colour is on by default and marks the 'b' in "abc".
  EXPECT_NE(RunRxcOnTerminal(args).out.find("1:a\x1b[1;31mb\x1b[0mc"), std::string::npos);
  // NO_COLOR in the environment turns the automatic colour off, so no escape byte may appear at
  // all.
  const RxcResult plain = RunRxcOnTerminal(args, {}, {"NO_COLOR=1"});
  EXPECT_NE(plain.out.find("1:abc"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
  Args always = args;
  always.push_back("--color=always");
  // An explicit --color=always still wins over NO_COLOR.
  EXPECT_NE(RunRxcOnTerminal(always, {}, {"NO_COLOR=1"}).out.find("\x1b[1;31mb"),
            std::string::npos);
}

TEST(Rxc, SummaryGoesToATerminalOnly) {
  // The Stats row gets a summary on stderr only when it asks with --stats. Here a terminal alone
  // brings the count of matches, 2 for "abcb".
  const RxcResult run = RunRxcOnTerminal({"grep", "b", "-t", "abcb"});
  EXPECT_NE(run.out.find("grep: 2 matches"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace rxc::testing
