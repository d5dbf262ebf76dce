#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/TempTree.h"
#include "tests/tools/RxcProcess.h"

// Inputs and outputs that go wrong under rxc: lost output, a form that
// cannot be saved, files that cannot be searched, NUL bytes, forms that are
// not forms. Nothing may be lost or reported as success.

namespace rxc::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --- Standard output that takes nothing.

struct LostOutputCase {
  const char* name;
  Args args;
  LostOutput how;
  std::string err;
  int status = 2;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

// a.txt matches on more lines than the output buffer holds; b.txt, after it
// in walk order, is a dangling link that the walk would report if it went on
// after the first failed write of that buffer.
class LostOutputs : public ::testing::TestWithParam<LostOutputCase> {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "ab\n";
    tree_->Write("a.txt", lines);
    tree_->Symlink("nowhere", "b.txt");
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static TempTree* tree_;
};

TempTree* LostOutputs::tree_ = nullptr;

TEST_P(LostOutputs, AreReportedWithStatusTwo) {
  const LostOutputCase& c = GetParam();
  const RxcResult run = RunRxcWithLostOutput(c.args, c.how, tree_->At(""));
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

const std::string kFull = "rxc: cannot write to standard output: No space left on device\n";
const std::string kClosed = "rxc: cannot write to standard output: Bad file descriptor\n";
const std::string kGone = "rxc: cannot write to standard output: Broken pipe\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LostOutputs,
    ::testing::Values(
        LostOutputCase{"GrepToAFullDisk", {"grep", "b", "-t", "abc"}, LostOutput::FullDisk, kFull},
        LostOutputCase{
            "GrepToAClosedOutput", {"grep", "b", "-t", "abc"}, LostOutput::Closed, kClosed},
        LostOutputCase{
            "GrepToAPipeWithoutReader", {"grep", "b", "-t", "abc"}, LostOutput::ReaderGone, kGone},
        // The first failed write of the output buffer ends the walk: b.txt
        // is never reached.
        LostOutputCase{"WalkStopsAtTheFirstLostBuffer",
                       {"grepfiles", "-r", "ab"},
                       LostOutput::FullDisk,
                       kFull},
        LostOutputCase{"WalkStopsWhenTheReaderIsGone",
                       {"grepfiles", "ab", "*"},
                       LostOutput::ReaderGone,
                       kGone},
        // A name waiting in the buffer is lost at the end; the status says so.
        LostOutputCase{
            "FoundNameToAFullDisk", {"findfiles", "ab", "a.txt"}, LostOutput::FullDisk, kFull},
        LostOutputCase{"JsonSummaryToAClosedOutput",
                       {"search", "--json", "z", "-t", "abc"},
                       LostOutput::Closed,
                       kClosed},
        LostOutputCase{"MergedTextToAFullDisk",
                       {"merge", "b", "--format", "x", "-t", "abc"},
                       LostOutput::FullDisk,
                       kFull},
        LostOutputCase{"HelpToAFullDisk", {"--help"}, LostOutput::FullDisk, kFull},
        LostOutputCase{"QuietWritesNothingSoLosesNothing",
                       {"grep", "-q", "b", "-t", "abc"},
                       LostOutput::Closed,
                       "",
                       0}));

// --- --save-form: the old form stays whole when the new one cannot be written.

const std::string kOldForm = "object R: RegularExpression\n  Expression = 'old'\nend\n";

// Keeps the files this process and its children write below `bytes` bytes
// while it lives; a write past that fails with EFBIG instead of SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    previous_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST(SaveForm, AFailedWriteLeavesTheOldFormWholeAndNoStrayFile) {
  TempTree tree;
  tree.Write("forms/form.txt", kOldForm);
  tree.Write("plain", "a file, not a folder");
  const std::string longExpression(4000, 'x');  // a form of over 4 KiB
  struct Case {
    const char* name;
    std::string target;
    std::string message;
    bool limitSize = false;
  };
  const Case cases[] = {
      {"FolderIsAFile", tree.At("plain/form.txt"),
       "plain/form.txt: not saved (creating a file beside it: Not a directory)"},
      {"WriteFails", tree.At("forms/form.txt"), "form.txt: not saved (write: File too large)",
       true},
      {"TargetIsAFolder", tree.At("forms"), "forms: not saved (rename: Is a directory)"},
  };
  for (const Case& c : cases) {
    RxcResult run;
    {
      // The old form fits below the limit, the new one does not.
      std::optional<FileSizeLimit> limit;
      if (c.limitSize) limit.emplace(1024);
      run = RunRxc({"form", "-e", longExpression, "--save-form", c.target});
    }
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(ReadWhole(tree.At("forms/form.txt")), kOldForm) << c.name;
    EXPECT_EQ(Names(tree.At("forms")), std::vector<std::string>{"form.txt"}) << c.name;
    EXPECT_EQ(Names(tree.At("")), (std::vector<std::string>{"forms", "plain"})) << c.name;
  }
}

TEST(SaveForm, AReadOnlyFolderKeepsTheOldForm) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  TempTree tree;
  tree.Write("forms/form.txt", kOldForm);
  fs::permissions(tree.At("forms"), fs::perms::owner_read | fs::perms::owner_exec);
  const RxcResult run = RunRxc({"form", "-e", "new", "--save-form", tree.At("forms/form.txt")});
  fs::permissions(tree.At("forms"), fs::perms::owner_all);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWhole(tree.At("forms/form.txt")), kOldForm);
}

TEST(SaveForm, ReplacesTheFormKeepingItsModeAndTheLinkToIt) {
  TempTree tree;
  tree.Write("real/form.txt", kOldForm);
  fs::permissions(tree.At("real/form.txt"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  tree.Symlink("real/form.txt", "link.txt");
  const RxcResult run = RunRxc({"form", "-e", "new", "--save-form", tree.At("link.txt")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(tree.At("link.txt")));
  EXPECT_NE(ReadWhole(tree.At("real/form.txt")).find("Expression = 'new'"), std::string::npos);
  EXPECT_EQ(fs::status(tree.At("real/form.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(tree.At("real")), std::vector<std::string>{"form.txt"});
}

// --- Files that cannot be searched: each named on standard error, status 2,
// and what was found is still printed.

TEST(SkippedFiles, AreNamedQuotedAndTheStatusIsTwo) {
  TempTree tree;
  tree.Write("a.txt", "ab\n");
  tree.Symlink("nowhere", "gone.txt");
  tree.Symlink("nowhere", "new\nline.txt");  // a name that would forge a line
  tree.Write("sub/c.txt", "ab\n");
  struct Case {
    const char* name;
    Args args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"DanglingLinksInAWalk",
       {"grepfiles", "ab", "*.txt"},
       "a.txt:1:ab\n",
       "rxc: gone.txt: No such file or directory\nrxc: new\\nline.txt: No such file or "
       "directory\n"},
      {"MissingFolderBesideAGoodFile",
       {"findfiles", "ab", "a.txt", "nope/*.txt"},
       "a.txt\n",
       "rxc: nope: No such file or directory\n"},
      {"MissingFolderInTheSpecification",
       {"grepfiles", "-e", "ab", "-f", "nope/*"},
       "",
       "rxc: nope: No such file or directory\n"},
      {"MissingNameInTheSpecification",
       {"grepfiles", "-e", "ab", "-f", "missing.txt"},
       "",
       "rxc: missing.txt: No such file or directory\n"},
      {"FolderWithoutWildcardInTheSpecification",
       {"grepfiles", "-e", "ab", "-f", "sub"},
       "",
       "rxc: sub: is a directory; name the files in it, as sub/*\n"},
      {"FolderWithoutRecursion",
       {"grepfiles", "ab", "sub"},
       "",
       "rxc: sub: is a directory; -r searches below it\n"},
      {"FolderAsTheTextOfGrep",
       {"grep", "ab", "a.txt", "sub"},
       "a.txt:1:ab\n",
       "rxc: sub: is a directory\n"},
      {"MissingTextFile",
       {"search", "ab", "--text-file", "nope.txt"},
       "",
       "rxc: nope.txt: No such file or directory\n"},
      {"JsonStaysOnStandardOutput",
       {"findfiles", "--json", "-e", "ab", "-f", "g*"},
       "{\"operation\":\"findfiles\",\"result\":0}\n",
       "rxc: gone.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const RxcResult run = RunRxc(c.args, "", tree.At(""));
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.status, 2) << c.name;
  }
}

TEST(SkippedFiles, AnUnreadableFileIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  TempTree tree;
  tree.Write("a.txt", "ab\n");
  tree.Write("locked.txt", "ab\n");
  fs::permissions(tree.At("locked.txt"), fs::perms::none);
  for (const Args& args : {Args{"grepfiles", "ab", "*.txt"}, Args{"grep", "ab", "locked.txt"}}) {
    const RxcResult run = RunRxc(args, "", tree.At(""));
    EXPECT_NE(run.err.find("rxc: locked.txt: Permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 2);
  }
}

// --- Exit status, NUL bytes and forms that are not forms.

struct StatusCase {
  const char* name;
  Args args;
  std::string out;
  std::string err;
  int status;
  std::string input = {};
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class Statuses : public ::testing::TestWithParam<StatusCase> {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    tree_->Write("nul.txt", std::string("ab\0zz\n", 6));
    tree_->Write("log.txt", "INFO all is well\n");
    tree_->MakeDirectory("folder");
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static TempTree* tree_;
};

TempTree* Statuses::tree_ = nullptr;

TEST_P(Statuses, GiveTheirOutputAndStatus) {
  const StatusCase& c = GetParam();
  const RxcResult run = RunRxc(c.args, c.input, tree_->At(""));
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

const std::string kCutAtTwo =
    ": warning: the text was cut at byte 2, a NUL byte; the 4 bytes from there on are not "
    "searched\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Statuses,
    ::testing::Values(
        // format and merge: found is whether a match was found, not whether
        // the text they give is empty.
        StatusCase{"FormatOfAMatchThatExpandsToNothing",
                   {"format", "b()", "--format", "$1", "-t", "abc"},
                   "1:2: abc  groups: 1=''\n",
                   "",
                   0},
        StatusCase{"MergeOfMatchesThatExpandToNothing",
                   {"merge", "b()", "--format", "$1", "-t", "abcb"},
                   "",
                   "",
                   0},
        StatusCase{"MergeCopyWithoutAMatch",
                   {"merge", "--copy", "z", "--format", "x", "-t", "abc"},
                   "abc\n",
                   "",
                   1},
        StatusCase{"FormatWithoutAMatch", {"format", "z", "--format", "x", "-t", "abc"}, "", "", 1},
        // A NUL byte ends the text the component holds: rxc says where.
        StatusCase{"NulInStandardInput",
                   {"search", "z"},
                   "",
                   "rxc: (standard input)" + kCutAtTwo,
                   1,
                   std::string("ab\0zz\n", 6)},
        StatusCase{"NulInATextFile",
                   {"search", "b", "--text-file", "nul.txt"},
                   "1:2: ab\n",
                   "rxc: nul.txt" + kCutAtTwo,
                   0},
        StatusCase{"NoWarningFromAWalk", {"findfiles", "zz", "nul.txt"}, "nul.txt\n", "", 0},
        // Forms are read line by line and refused at the first bad one.
        StatusCase{"FormOfEndlessZeros",
                   {"search", "a", "-t", "a", "--form", "/dev/zero"},
                   "",
                   "rxc: /dev/zero: line 1: the line is longer than 1024 bytes\n",
                   2},
        StatusCase{"FormThatIsALog",
                   {"search", "a", "-t", "a", "--form", "log.txt"},
                   "",
                   "rxc: log.txt: line 1: expected 'object', found 'INFO'\n",
                   2},
        StatusCase{"FormThatIsAFolder",
                   {"search", "a", "-t", "a", "--form", "folder"},
                   "",
                   "rxc: folder: is a directory\n",
                   2}));

// --- The form handler table names the newer events too.

TEST(FormHandlers, OnFileErrorAndOnReplacingLoadRunAndAreSavedAgain) {
  TempTree tree;
  tree.Write("a.txt", "ab\n");
  tree.Symlink("nowhere", "gone.txt");
  tree.Write("form.txt",
             "object R: RegularExpression\n"
             "  Expression = 'a(b)'\n"
             "  FormatString = '<$1>'\n"
             "  OnFileError = PrintFileError\n"
             "  OnReplacing = PrintReplacing\n"
             "end\n");
  RxcResult run = RunRxc({"findfiles", "--form", "form.txt", "*.txt"}, "", tree.At(""));
  EXPECT_EQ(run.out, "a.txt\n");
  EXPECT_EQ(run.err, "rxc: gone.txt: No such file or directory\n");
  EXPECT_EQ(run.status, 2);

  run = RunRxc({"merge", "--form", "form.txt", "--json", "-t", "xab"}, "", tree.At(""));
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                R"({"event":"OnReplacing","match":"ab","offset":1,"groups":["b"],)"
                                R"("lineIndex":1,"startOfLine":0,"replacement":"<b>"})",
                                R"({"operation":"merge","result":"<b>"})"}))
      << run.err;
  EXPECT_EQ(run.status, 0);

  run = RunRxc({"form", "--form", "form.txt", "--save-form", "saved.txt"}, "", tree.At(""));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string saved = ReadWhole(tree.At("saved.txt"));
  EXPECT_NE(saved.find("OnFileError = PrintFileError"), std::string::npos) << saved;
  EXPECT_NE(saved.find("OnReplacing = PrintReplacing"), std::string::npos) << saved;
}

// --- A large text is held twice at most: the buffer rxc read it into, from
// which lines are shown, and the component's StringToMatch. Each more copy
// would take another 48 MiB, which the limit below does not leave.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceCounts = false;  // the sanitizers reserve terabytes up front
#else
constexpr bool kAddressSpaceCounts = true;
#endif

TEST(LargeText, IsHeldTwiceAtMostWhereverItComesFrom) {
  if (!kAddressSpaceCounts) GTEST_SKIP() << "address space is not memory under a sanitizer";
  constexpr std::size_t kText = std::size_t{48} << 20;
  // Three copies, and room for the program itself, its libraries and its
  // output buffers (rxc maps about 45 MiB with a tiny text).
  constexpr std::size_t kLimit = 3 * kText + (std::size_t{64} << 20);
  const std::string info = "INFO request /items/1 took 5ms\n";
  const std::string error = "ERROR request /users/42 took 9ms\n";
  std::string text;
  text.reserve(kText + error.size());
  std::string expected;
  for (std::size_t line = 1; text.size() < kText; ++line) {
    // An error line now and then, and the last line, which shows that lines
    // come from the whole text.
    const bool match = line % 100000 == 0 || text.size() + info.size() >= kText;
    text += match ? error : info;
    if (match) expected += std::to_string(line) + ":" + error;
  }
  TempTree tree;
  tree.Write("big.log", text);
  const std::string expression = "ERROR request /[a-z]+/[0-9]+";
  struct Case {
    const char* name;
    Args args;
    std::string input;
  };
  const Case cases[] = {
      {"TextFile", {"grep", expression, "--text-file", "big.log"}, ""},
      {"FileArgument", {"grep", expression, "big.log"}, ""},
      {"StandardInput", {"grep", expression}, text},
  };
  for (const Case& c : cases) {
    const RxcResult run = RunRxcWithAddressSpace(c.args, kLimit, c.input, tree.At(""));
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, expected) << c.name;
  }
}

}  // namespace
}  // namespace rxc::testing
