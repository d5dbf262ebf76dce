/*
 * Exercises FindFileTree and GrepFileTree, which walk the files a wildcard spec names, run a boost
 * regex over each file's bytes and hand files or matches to a callback, returning how many they
 * handed over. Each test builds its own tree through the TempTree base (Write, Symlink, At,
 * Relative), runs a walk with FileWalkSettings made by Settings, and compares the names, offsets
 * and counts its handlers saw. Recording routes the walk's onError reports into skips_, and
 * ExpectSkipped drains them, so each check covers only the reports since the one before. Some
 * walks run on another thread, under a descriptor limit or as another user, to check blocking,
 * descriptor use and permission reports.
 */
#include <RegexComponent/internal/files/FileWalk.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/TempTree.h"
#include "tests/Unprivileged.h"
#include "tests/component/DeepTree.h"

// A file that reports terabytes tests the walk's answer to a failed
// allocation: the sanitizers' allocators must then return null, as glibc's
// does, instead of ending the process. The runtimes look these names up.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace RegexComponent::internal {
namespace {

namespace fs = std::filesystem;
using boost::regex;
using boost::regex_constants::match_flag_type;
namespace flags = boost::regex_constants;
using Match = boost::match_results<const char*>;

// Starts from a default FileWalkSettings and sets only recursion, so the limits, prefilter and
// callbacks keep their defaults.
FileWalkSettings Settings(bool recursive) {
  FileWalkSettings settings;
  settings.recursive = recursive;
  return settings;
}

// A file or directory the walk reported as skipped, and why.
struct Skip {
  // Path relative to the test root, as Relative produces it.
  std::string name;
  // The walk's reason text; ExpectSkipped only requires it to contain the expected words, since
  // the message may carry more, such as the path or an OS error string.
  std::string why;
};

// Builds a private directory tree for one test and removes it afterwards.
class FileWalkTest : public ::testing::Test, protected TempTree {
 protected:
  // Returns the files FindFileTree reports for `spec` (below the root), in order.
  std::vector<std::string> Found(const std::string& spec, bool recursive,
                                 const std::string& expression = ".",
                                 match_flag_type matchFlags = flags::match_default) const {
    std::vector<std::string> names;
    // Names are kept in call order, so the vector checks the visiting order as well; the handler
    // returns true so the walk never stops early, and the count FindFileTree returns is dropped.
    FindFileTree(At(spec), regex(expression), matchFlags, Settings(recursive),
                 [&](const std::string& file, const FileText&) {
                   names.push_back(Relative(file));
                   return true;
                 });
    return names;
  }

  // Makes `settings` collect the walk's reports, with names below the root.
  FileWalkSettings Recording(FileWalkSettings settings) {
    // Captures this, so the returned settings must not outlive the fixture; reports are appended
    // in the order the walk makes them.
    settings.onError = [this](const std::string& name, const std::string& why) {
      skips_.push_back({Relative(name), why});
    };
    return settings;
  }

  // Checks the names reported by the Recording walks since the last check,
  // and that each reason contains the expected words.
  void ExpectSkipped(const std::vector<Skip>& expected, const std::string& context = "") {
    // std::exchange empties skips_, so the next check sees only later reports; the ASSERT stops on
    // a count mismatch before skips[i] could be read past its end.
    const std::vector<Skip> skips = std::exchange(skips_, {});
    ASSERT_EQ(skips.size(), expected.size()) << context << SkipList(skips);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(skips[i].name, expected[i].name) << context << SkipList(skips);
      // A substring check: an expected 'Permission denied' passes for a longer message that also
      // names the call or path.
      EXPECT_NE(skips[i].why.find(expected[i].why), std::string::npos)
          << context << ": " << skips[i].name << " was skipped for '" << skips[i].why << "'";
    }
  }

  // Appended to failure messages so a mismatch shows every report, one per line as name and
  // reason.
  static std::string SkipList(const std::vector<Skip>& skips) {
    std::string list = "\nreported:";
    for (const Skip& s : skips) list += "\n  " + s.name + ": " + s.why;
    return list;
  }

  // Filled by the onError callbacks that Recording installs, drained by ExpectSkipped.
  std::vector<Skip> skips_;
};

// Restores the working directory when it goes out of scope.
class WorkingDirectory {
 public:
  // saved_ is initialised before the body, so the old directory is captured before the change; if
  // current_path throws, the directory was not changed and no destructor runs.
  explicit WorkingDirectory(const std::string& directory) : saved_(fs::current_path()) {
    fs::current_path(directory);
  }
  ~WorkingDirectory() {
    // The error_code overload keeps the destructor from throwing, for instance when the saved
    // directory no longer exists.
    std::error_code ignored;
    fs::current_path(saved_, ignored);
  }

 private:
  fs::path saved_;
};

int OpenDescriptorCount() {
  // Counts the entries of /proc/self/fd, the process's open descriptors on Linux. Only differences
  // between two readings are compared below, so any descriptor the iteration itself holds counts
  // in both alike.
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// --- Which names are visited, and in which order --------------------------

class FileWalkNamesTest : public FileWalkTest {
 protected:
  void SetUp() override {
    FileWalkTest::SetUp();
    // Names that probe byte order (upper-case 'B' before lower case; '-', '.', '1' and '[' after
    // 'a'), a leading dot, brackets that look like a wildcard, a name of bytes above 0x7F, and a
    // directory whose name ends in .txt.
    for (const char* name : {".hidden.txt", "B.txt", "a-b.txt", "a.txt", "a1.txt", "a[1].txt",
                             "z.txt", "\xC3\xA9t\xC3\xA9.txt", "notes.log", "m/x.txt", "m/n/y.txt",
                             "sub/a.txt", "sub/c.log", "dir.txt/inner.txt"}) {
      Write(name, "some text\n");
    }
    // empty.txt matches '*.txt' but holds no byte for the '.' expression, so it appears in no
    // expectation.
    Write("empty.txt", "");
    // mlink leads to m; the cases check that the walk does not enter it while descending, yet
    // follows it when the caller's spec names it.
    Symlink("m", "mlink");
  }
};

TEST_F(FileWalkNamesTest, VisitsMatchingFilesInByteOrderFilesBeforeSubdirectories) {
  // Byte order traced: '.' (0x2E) < 'B' (0x42) < 'a' (0x61); after 'a', '-' (0x2D) < '.' (0x2E) <
  // '1' (0x31) < '[' (0x5B); the name starting with byte 0xC3 sorts after 'z'.
  const std::vector<std::string> topLevelTxt = {
      ".hidden.txt", "B.txt",    "a-b.txt", "a.txt",
      "a1.txt",      "a[1].txt", "z.txt",   "\xC3\xA9t\xC3\xA9.txt"};
  std::vector<std::string> allTxt = topLevelTxt;
  // Subdirectories follow all top-level files, in byte order 'dir.txt' < 'm' < 'sub', and within m
  // its own x.txt comes before its subdirectory n.
  allTxt.insert(allTxt.end(), {"dir.txt/inner.txt", "m/x.txt", "m/n/y.txt", "sub/a.txt"});

  const struct {
    const char* spec;
    bool recursive;
    std::vector<std::string> expected;
  } cases[] = {
      // "dir.txt" is a directory and "empty.txt" has nothing to match; the
      // link "mlink" is not entered.
      {"*.txt", false, topLevelTxt},
      {"*.txt", true, allTxt},
      {"a.txt", false, {"a.txt"}},
      {"a.txt", true, {"a.txt", "sub/a.txt"}},
      {"?.txt", false, {"B.txt", "a.txt", "z.txt"}},
      // Brackets are not wildcards: the pattern names only the file spelled so.
      {"a[1].txt", false, {"a[1].txt"}},
      {"*.log", true, {"notes.log", "sub/c.log"}},
      {"m/*.txt", false, {"m/x.txt"}},
      {"m/*.txt", true, {"m/x.txt", "m/n/y.txt"}},
      {"m/n/y.txt", false, {"m/n/y.txt"}},
      // The directory part the caller wrote is followed through a link.
      {"mlink/*.txt", true, {"mlink/x.txt", "mlink/n/y.txt"}},
      {"*.TXT", true, {}},
      {"dir.txt", false, {}},
      {"missing/*.txt", true, {}},
      {"m/", true, {}},
  };
  // Every case uses '.' as the expression, so a named file counts when it holds any byte. '?.txt'
  // takes only one-character names, '*.TXT' shows the match is case-sensitive, and 'dir.txt', a
  // missing directory or an empty file part ('m/') find nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(Found(c.spec, c.recursive), c.expected)
        << "spec " << c.spec << (c.recursive ? " recursive" : "");
  }
}

TEST_F(FileWalkNamesTest, ReportsNamesRelativeToTheCurrentDirectoryAsWritten) {
  // Relative specs now resolve under the root; the names come back joined to the directory part as
  // written, with './' and 'sub/..' kept rather than normalised.
  const WorkingDirectory inRoot(root_);
  const struct {
    const char* spec;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.log", {"notes.log", "sub/c.log"}},
      {"./*.log", {"./notes.log", "./sub/c.log"}},
      {"m/*.txt", {"m/x.txt", "m/n/y.txt"}},
      {"sub/../m/n/*.txt", {"sub/../m/n/y.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // The return value counts files handed over, so it must equal the number of names collected.
    const unsigned found = FindFileTree(c.spec, regex("."), flags::match_default, Settings(true),
                                        [&](const std::string& file, const FileText&) {
                                          names.push_back(file);
                                          return true;
                                        });
    EXPECT_EQ(names, c.expected) << "spec " << c.spec;
    EXPECT_EQ(found, c.expected.size()) << "spec " << c.spec;
  }
}

// --- Matches and counts ---------------------------------------------------

TEST_F(FileWalkTest, HandsOverPositionsAndSubExpressionsOfEveryMatch) {
  // Offsets in one.txt: 'id=12' at 0, ';' at 5, 'id=7x' at 6, the newline at 11, 'id=345' at 12;
  // each group 1 starts three bytes after its match.
  Write("g/one.txt", "id=12;id=7x\nid=345;");
  Write("g/two.txt", "id=9");
  // file, position and text of the match, of group 1, and whether group 2 took part
  using Seen = std::tuple<std::string, long, std::string, long, std::string, bool>;
  std::vector<Seen> seen;
  const unsigned found =
      GrepFileTree(At("g/*.txt"), regex("id=(\\d+)(x)?"), flags::match_default, Settings(false),
                   [&](const std::string& file, const Match& m, const FileText& text) {
                     // Offsets are taken from text.bytes.data(), so the match positions point into
                     // the same buffer the FileText holds.
                     const char* begin = text.bytes.data();
                     seen.emplace_back(Relative(file), m[0].first - begin, m.str(0),
                                       m[1].first - begin, m.str(1), m[2].matched);
                     return true;
                   });
  // GrepFileTree counts matches, not files: three in one.txt plus one in two.txt.
  EXPECT_EQ(found, 4u);
  EXPECT_EQ(seen, (std::vector<Seen>{{"g/one.txt", 0, "id=12", 3, "12", false},
                                     {"g/one.txt", 6, "id=7x", 9, "7", true},
                                     {"g/one.txt", 12, "id=345", 15, "345", false},
                                     {"g/two.txt", 0, "id=9", 3, "9", false}}));
}

TEST_F(FileWalkTest, HandlerReturningFalseStopsTheWalkAndIsCounted) {
  Write("s/1.txt", "x x x");
  Write("s/2.txt", "x");
  // stopAt 1 stops on the first match; 3 stops on the last match of 1.txt, checking that a false
  // on a file's final match still keeps 2.txt from being read.
  for (const unsigned stopAt : {1u, 3u}) {  // 3: the last match of the first file
    unsigned calls = 0;
    std::vector<std::string> files;
    const unsigned found =
        GrepFileTree(At("s/*.txt"), regex("x"), flags::match_default, Settings(false),
                     [&](const std::string& file, const Match&, const FileText&) {
                       files.push_back(Relative(file));
                       // Returns false on call number stopAt, and that call is still included in
                       // the returned count.
                       return ++calls < stopAt;
                     });
    EXPECT_EQ(found, stopAt);
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(files, std::vector<std::string>(stopAt, "s/1.txt"));
  }

  unsigned calls = 0;
  // FindFileTree stops after its first file, and that file still counts as found.
  const unsigned files = FindFileTree(At("s/*.txt"), regex("x"), flags::match_default,
                                      Settings(false), [&](const std::string&, const FileText&) {
                                        ++calls;
                                        return false;
                                      });
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(calls, 1u);
}

TEST_F(FileWalkTest, NoMatchCallsNoHandlerAndEmptyHandlersStillCount) {
  Write("c/1.txt", "x x x");
  Write("c/2.txt", "x");
  bool called = false;
  // 'y' occurs in neither file, so neither kind of walk calls its handler and both return 0.
  EXPECT_EQ(GrepFileTree(
                At("c/*.txt"), regex("y"), flags::match_default, Settings(true),
                [&](const std::string&, const Match&, const FileText&) { return called = true; }),
            0u);
  EXPECT_EQ(FindFileTree(At("c/*.txt"), regex("y"), flags::match_default, Settings(true),
                         [&](const std::string&, const FileText&) { return called = true; }),
            0u);
  EXPECT_FALSE(called);

  // A null handler still walks and counts: 'x x x' gives three matches plus one in 2.txt, and
  // FindFileTree counts the two files.
  EXPECT_EQ(GrepFileTree(At("c/*.txt"), regex("x"), flags::match_default, Settings(true), nullptr),
            4u);
  EXPECT_EQ(FindFileTree(At("c/*.txt"), regex("x"), flags::match_default, Settings(true), nullptr),
            2u);
}

TEST_F(FileWalkTest, HonoursMatchFlags) {
  Write("f/lines.txt", "ab\nab");
  Write("f/single.txt", "ab");
  const struct {
    const char* expression;
    match_flag_type matchFlags;
    unsigned matches;
    unsigned files;
  } cases[] = {
      {"^ab", flags::match_default, 3, 2},
      {"^ab", flags::match_not_bol, 1, 1},  // only the line after the newline
      {"ab$", flags::match_default, 3, 2},
      {"ab$", flags::match_not_eol, 1, 1},
      {"\\`ab", flags::match_not_bob, 0, 0},
      {"b", flags::match_continuous, 0, 0},
      {"ab", flags::match_continuous, 2, 2},  // the second line is not contiguous
  };
  // lines.txt is 'ab\nab', single.txt 'ab'. match_not_bol denies '^' at the buffer start, leaving
  // only the line after the newline; match_not_eol does the same for '$' at the buffer end.
  // match_not_bob blocks '\\`' outright. match_continuous needs a match at the search start, so
  // 'b' (at 1) never matches and 'ab' matches once per file.
  for (const auto& c : cases) {
    // Built once per case so both walks run the same compiled expression.
    const regex expression(c.expression);
    EXPECT_EQ(GrepFileTree(At("f/*.txt"), expression, c.matchFlags, Settings(false), nullptr),
              c.matches)
        << c.expression << " flags " << c.matchFlags;
    EXPECT_EQ(FindFileTree(At("f/*.txt"), expression, c.matchFlags, Settings(false), nullptr),
              c.files)
        << c.expression << " flags " << c.matchFlags;
  }
}

// Returns the offsets of the matches of `expression` in the files `spec` names.
std::vector<long> MatchOffsets(const std::string& spec, const std::string& expression) {
  std::vector<long> positions;
  // Offsets are measured from the start of the bytes handed over, so they equal byte offsets in
  // the file; the returned count is not used.
  GrepFileTree(spec, regex(expression), flags::match_default, Settings(false),
               [&](const std::string&, const Match& m, const FileText& text) {
                 positions.push_back(m[0].first - text.bytes.data());
                 return true;
               });
  return positions;
}

TEST_F(FileWalkTest, MatchesAcrossNulBytes) {
  // The explicit length of 11 keeps the embedded NULs: 'a' at 0, NUL at 1, 'b' at 2, NUL at 3,
  // 'needle' from 4 to 9, NUL at 10.
  Write("nul/bin.dat", std::string("a\0b\0needle\0", 11));
  EXPECT_EQ(MatchOffsets(At("nul/*"), "needle"), std::vector<long>{4});
  EXPECT_EQ(MatchOffsets(At("nul/*"), "\\x00"), (std::vector<long>{1, 3, 10}));
}

TEST_F(FileWalkTest, ReadsSmallAndLargeFilesAlike) {
  // Sizes around the read buffer sizes a kernel or library might use, and
  // around the walk's own first buffer.
  for (const std::size_t size : {7u, 65535u, 65536u, 65537u, 300000u}) {
    // The file is 'needle', size - 7 dots and a final 'e', exactly size bytes long, with matches
    // at 0 and size - 1; for size 7 the 'e' follows 'needle' directly at 6.
    Write("big/f.txt", "needle" + std::string(size - 7, '.') + "e");
    EXPECT_EQ(MatchOffsets(At("big/f.txt"), "needle|e$"),
              (std::vector<long>{0, static_cast<long>(size) - 1}))
        << "size " << size;
  }
}

TEST_F(FileWalkTest, EmptyFilesHoldNoMatchEvenForAnEmptyPattern) {
  Write("e/empty.txt", "");
  Write("e/one.txt", "q");
  // 'x*' matches the empty string, so one.txt ('q') has a match at offset 0, while empty.txt
  // yields no match at all, not even an empty one.
  EXPECT_EQ(Found("e/*.txt", false, "x*"), std::vector<std::string>{"e/one.txt"});
}

// /proc reports a size of 0 for its files. Mapping pages with alternating
// protections makes /proc/self/smaps several times the walk's first buffer.
TEST_F(FileWalkTest, ReadsFilesToTheirEndWhateverSizeTheyReport) {
  // Alternating PROT_READ and PROT_NONE over 400 pages keeps neighbouring pages in separate
  // mappings, each with its own entry in smaps.
  constexpr std::size_t kPages = 400;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* const region =
      ::mmap(nullptr, kPages * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  // Even pages only, so every page differs in protection from its neighbours.
  for (std::size_t i = 0; i < kPages; i += 2) {
    ASSERT_EQ(::mprotect(static_cast<char*>(region) + i * page, page, PROT_READ), 0);
  }
  MakeDirectory("proc");
  // /proc/self resolves in the reading process, which is this test process with the mappings just
  // made.
  Symlink("/proc/self/smaps", "proc/smaps");
  Symlink("/proc/self/status", "proc/status");

  const struct {
    const char* file;
    const char* lastLineKey;
    std::size_t atLeast;  // bytes
  } cases[] = {{"proc/smaps", "VmFlags:", kPages * 500}, {"proc/status", "nonvoluntary_ctxt", 100}};
  for (const auto& c : cases) {
    std::string bytes;
    // '\\A' matches once at the start of a non-empty file, so each file is handed over exactly
    // once and its whole bytes copied out.
    EXPECT_EQ(FindFileTree(At(c.file), regex("\\A"), flags::match_default, Settings(false),
                           [&](const std::string&, const FileText& text) {
                             bytes = text.bytes;
                             return true;
                           }),
              1u)
        << c.file;
    EXPECT_GE(bytes.size(), c.atLeast) << c.file;
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n') << c.file;
    // Searches for a newline before the final one to find the start of the last line; seeing the
    // expected last key there shows the file was read through its end rather than cut at its
    // reported size of 0.
    const std::size_t lastLine = bytes.rfind('\n', bytes.size() - 2) + 1;
    EXPECT_EQ(bytes.compare(lastLine, std::string(c.lastLineKey).size(), c.lastLineKey), 0)
        << c.file << " ends with: " << bytes.substr(lastLine);
  }
  ::munmap(region, kPages * page);
}

// --- Sharing a file's bytes, and the prefilter ----------------------------

TEST_F(FileWalkTest, BytesKeptByAHandlerStayAsTheyWereWhileTheWalkGoesOn) {
  const std::vector<std::string> contents = {"first file", "second", "the third, longest file"};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    Write("sh/" + std::to_string(i) + ".txt", contents[i]);
  }
  // Nobody keeps the bytes: every file is read into the same buffer.
  std::set<const char*> buffers;
  // With no handler keeping a copy, all three files report the same data() pointer, so one buffer
  // is reused.
  FindFileTree(At("sh/*.txt"), regex("."), flags::match_default, Settings(false),
               [&](const std::string&, const FileText& text) {
                 buffers.insert(text.bytes.data());
                 return true;
               });
  EXPECT_EQ(buffers.size(), 1u);

  // A handler keeps each file's bytes: they outlive the walk unchanged.
  std::vector<FileText> kept;
  // '^.' matches once per file since none holds a newline, so kept gets one entry per file.
  GrepFileTree(At("sh/*.txt"), regex("^."), flags::match_default, Settings(false),
               [&](const std::string&, const Match&, const FileText& text) {
                 // Copies the FileText; reading later files must not change what a kept copy
                 // holds, so kept[i] still equals contents[i] after the walk.
                 kept.push_back(text);
                 return true;
               });
  ASSERT_EQ(kept.size(), contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(kept[i].bytes, contents[i]);
  }
}

TEST_F(FileWalkTest, PrefilterSeesEveryFileAndKeepsTheEngineOffTheFilesItRejects) {
  Write("pf/a.txt", "needle one");
  Write("pf/b.txt", "hay");
  Write("pf/c.txt", "needle two needle");
  const struct {
    const char* what;
    FilePrefilter prefilter;
    unsigned matches;
    unsigned files;
  } cases[] = {
      {"none", nullptr, 3, 2},
      {"one that passes the files holding the literal",
       [](std::string_view text) { return text.find("needle") != std::string_view::npos; }, 3, 2},
      {"one that rejects everything", [](std::string_view) { return false; }, 0, 0},
  };
  for (const auto& c : cases) {
    FileWalkSettings settings;
    std::vector<std::string> seen;
    if (c.prefilter) {
      // The wrapper records every text the prefilter is shown, then defers to the case's own test;
      // with no prefilter, settings.prefilter stays empty.
      settings.prefilter = [&](std::string_view text) {
        seen.emplace_back(text);
        return c.prefilter(text);
      };
    }
    // A prefilter that passes the files holding the literal changes nothing: two matches in c.txt
    // plus one in a.txt, in two files.
    EXPECT_EQ(
        GrepFileTree(At("pf/*.txt"), regex("needle"), flags::match_default, settings, nullptr),
        c.matches)
        << c.what;
    EXPECT_EQ(
        FindFileTree(At("pf/*.txt"), regex("needle"), flags::match_default, settings, nullptr),
        c.files)
        << c.what;
    // Each of the two walks shows the prefilter every file, hay included, in byte order; a file it
    // rejects never reaches the regex, so both counts drop to 0.
    const std::vector<std::string> twice = {"needle one", "hay", "needle two needle",
                                            "needle one", "hay", "needle two needle"};
    EXPECT_EQ(seen, c.prefilter ? twice : std::vector<std::string>{}) << c.what;
  }
}

// --- What is skipped, and what is reported --------------------------------

// Runs `walk` on another thread. Should it block on opening `fifo`, a writer
// is opened and closed to release it, and the test fails instead of hanging.
template <class Walk>
unsigned WithoutBlockingOn(const std::string& fifo, Walk walk) {
  // launch::async runs the walk on a new thread; the future would wait for it on destruction, so a
  // blocked open has to be released first.
  std::future<unsigned> result = std::async(std::launch::async, walk);
  if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "the walk blocked on " << fifo;
    // Opening the FIFO for writing lets a reader blocked in open return; O_NONBLOCK keeps this
    // open from waiting itself, and without a reader it fails, leaving nothing to close.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  // get waits for the walk to end and rethrows anything it threw.
  return result.get();
}

TEST_F(FileWalkTest, SkipsSpecialFilesBrokenLinksLoopsAndDirectoriesAndFollowsNoDirectoryLink) {
  Write("sp/real.txt", "x");
  Write("sp/dir.txt/in.txt", "x");
  // A FIFO named .txt matches the spec; opening it for reading with no writer would block.
  ASSERT_EQ(::mkfifo(At("sp/fifo.txt").c_str(), 0600), 0);
  Symlink("nowhere.txt", "sp/dangling.txt");
  Symlink("loop.txt", "sp/loop.txt");
  Symlink("pong.txt", "sp/ping.txt");
  Symlink("ping.txt", "sp/pong.txt");
  Symlink("real.txt", "sp/alias.txt");  // a link to a regular file is read
  Symlink("dir.txt", "sp/dirlink");
  Symlink("..", "sp/dir.txt/up");  // a cycle, were links followed

  // The handlers stop a walk that reports too much, so that following the
  // links (an exponential walk) fails the test instead of hanging it.
  std::vector<std::string> names;
  // Recursive, with reports recorded into skips_.
  const FileWalkSettings settings = Recording(Settings(true));
  const unsigned files = WithoutBlockingOn(At("sp/fifo.txt"), [&] {
    return FindFileTree(At("sp/*.txt"), regex("x"), flags::match_default, settings,
                        [&](const std::string& file, const FileText&) {
                          names.push_back(Relative(file));
                          // Stops after ten names, so a walk that followed the directory links
                          // ends instead of growing on.
                          return names.size() < 10;
                        });
  });
  // alias.txt, a link to a regular file, is read like one; top-level files come first in byte
  // order, then dir.txt's contents. dirlink and up are not entered, and the FIFO yields neither a
  // name nor a report.
  EXPECT_EQ(names, (std::vector<std::string>{"sp/alias.txt", "sp/real.txt", "sp/dir.txt/in.txt"}));
  EXPECT_EQ(files, 3u);
  // The FIFO and the links to directories are not files to search; the
  // links that lead nowhere are reported.
  ExpectSkipped({{"sp/dangling.txt", "No such file or directory"},
                 {"sp/loop.txt", "Too many levels of symbolic links"},
                 {"sp/ping.txt", "Too many levels of symbolic links"},
                 {"sp/pong.txt", "Too many levels of symbolic links"}});

  unsigned calls = 0;
  // '*' names dirlink as well; reports are not recorded here. The three matches are the x in
  // real.txt, alias.txt and dir.txt/in.txt.
  const unsigned matches = WithoutBlockingOn(At("sp/fifo.txt"), [&] {
    return GrepFileTree(
        At("sp/*"), regex("x"), flags::match_default, Settings(true),
        [&](const std::string&, const Match&, const FileText&) { return ++calls < 10; });
  });
  EXPECT_EQ(matches, 3u);
}

TEST_F(FileWalkTest, SkipsAndReportsWhatItCannotSearchAndGoesOn) {
  const struct {
    const char* dir;  // the case's own directory, walked as "<dir>/*.txt", recursive
    // Builds the case's files just before its walk; cases share the root but each keeps to its own
    // directory.
    std::function<void()> make;
    std::uint64_t maxFileBytes;
    std::vector<std::string> found;
    std::vector<Skip> skipped;
  } cases[] = {
      {"missing", [] {}, kDefaultMaxFileBytes, {}, {{"missing", "No such file or directory"}}},
      {"notdir",
       [this] { Write("notdir", "x"); },
       kDefaultMaxFileBytes,
       {},
       {{"notdir", "Not a directory"}}},
      {"ioerror",
       [this] {
         // b.txt sorts after a.txt, so it is read after the failing file, showing that the walk
         // goes on.
         Write("ioerror/b.txt", "x");
         Symlink("/proc/self/mem", "ioerror/a.txt");  // reading address 0 fails
       },
       kDefaultMaxFileBytes,
       {"ioerror/b.txt"},
       {{"ioerror/a.txt", "Input/output error"}}},
      {"limit",
       [this] {
         // 17 bytes is one over the limit of 16 set for this case, while exactly 16 fits, so the
         // limit itself is allowed.
         Write("limit/big.txt", std::string(17, 'x'));
         Write("limit/fits.txt", std::string(16, 'x'));
       },
       16,
       {"limit/fits.txt"},
       {{"limit/big.txt", "larger than the limit of 16 bytes"}}},
      // Reports a size of 0 and delivers more than the limit.
      {"grows",
       [this] {
         MakeDirectory("grows");
         // /proc/self/maps reports a size of 0, so exceeding 100 bytes can only show while
         // reading; sub/z.txt shows the walk continues afterwards.
         Symlink("/proc/self/maps", "grows/maps.txt");
         Write("grows/sub/z.txt", "x");
       },
       100,
       {"grows/sub/z.txt"},
       {{"grows/maps.txt", "larger than the limit of 100 bytes"}}},
  };
  for (const auto& c : cases) {
    c.make();
    // Reports land in skips_ and ExpectSkipped drains them per case, with the directory name as
    // context.
    FileWalkSettings settings = Recording(Settings(true));
    settings.maxFileBytes = c.maxFileBytes;
    std::vector<std::string> names;
    FindFileTree(At(std::string(c.dir) + "/*.txt"), regex("x"), flags::match_default, settings,
                 [&](const std::string& file, const FileText&) {
                   names.push_back(Relative(file));
                   return true;
                 });
    EXPECT_EQ(names, c.found) << c.dir;
    ExpectSkipped(c.skipped, c.dir);
  }
}

// With the size limit lifted, a file that reports 2 TiB asks for more memory
// than any allocator grants: that file is reported and the walk goes on.
TEST_F(FileWalkTest, AFileNoMemoryCanBeHadForIsReportedAndTheWalkGoesOn) {
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int policy = 0;
  // With policy 1 the kernel grants any allocation, so the 2 TiB request could succeed and the
  // case would test nothing.
  if (overcommit >> policy && policy == 1) {
    GTEST_SKIP() << "the kernel grants any allocation (vm.overcommit_memory = 1)";
  }
  Write("huge/a.txt", "");
  // Extends the empty file to 2 << 40 bytes, 2 TiB, which the walk sees as the file's size.
  fs::resize_file(At("huge/a.txt"), std::uintmax_t{2} << 40);
  Write("huge/b.txt", "x");
  FileWalkSettings settings = Recording(Settings(false));
  // UINT64_MAX lifts the size limit, so the walk asks for memory for the whole file; the sanitizer
  // options at the top make that failure return null under them too.
  settings.maxFileBytes = UINT64_MAX;
  // Only b.txt's single x is matched, showing the walk went on after a.txt.
  EXPECT_EQ(GrepFileTree(At("huge/*.txt"), regex("x"), flags::match_default, settings, nullptr),
            1u);
  ExpectSkipped({{"huge/a.txt", "not enough memory"}});
  // Within the default limit it is not even tried.
  settings.maxFileBytes = kDefaultMaxFileBytes;
  EXPECT_EQ(FindFileTree(At("huge/*.txt"), regex("x"), flags::match_default, settings, nullptr),
            1u);
  ExpectSkipped({{"huge/a.txt", "larger than the limit"}});
}

TEST_F(FileWalkTest, AMatchBeyondTheLargestOffsetEndsItsFileWithAReport) {
  Write("off/a.txt", "needle-needle");  // matches at 0 and 7; "e" of the group at 8
  Write("off/b.txt", "needle");
  const struct {
    std::uint64_t maxMatchOffset;
    const char* expression;
    std::vector<long> handedOver;  // offsets of group 0
    std::vector<Skip> skipped;
  } cases[] = {
      {7, "needle", {0, 7, 0}, {}},
      {6, "needle", {0, 0}, {{"off/a.txt", "beyond byte 6"}}},
      {7, "n(e)edle", {0, 0}, {{"off/a.txt", "beyond byte 7"}}},  // the group starts at 8
      {0, "needle", {0, 0}, {{"off/a.txt", "beyond byte 0"}}},
  };
  // Traced: at limit 7 the matches at 0 and 7 in a.txt and 0 in b.txt all pass. At 6 the match at
  // 7 ends a.txt after one match, b.txt still gives 0. For 'n(e)edle' at 7 the second match starts
  // at 7 but its group at 8, so group starts are checked too. Limit 0 still admits offset 0.
  for (const auto& c : cases) {
    FileWalkSettings settings = Recording(Settings(false));
    settings.maxMatchOffset = c.maxMatchOffset;
    std::vector<long> offsets;
    const unsigned found =
        GrepFileTree(At("off/*.txt"), regex(c.expression), flags::match_default, settings,
                     [&](const std::string&, const Match& m, const FileText& text) {
                       offsets.push_back(m[0].first - text.bytes.data());
                       return true;
                     });
    const std::string context =
        std::string(c.expression) + " within " + std::to_string(c.maxMatchOffset);
    EXPECT_EQ(offsets, c.handedOver) << context;
    // The count is of matches handed over, so it equals the number of offsets collected.
    EXPECT_EQ(found, c.handedOver.size()) << context;
    ExpectSkipped(c.skipped, context);
  }
}

TEST_F(FileWalkTest, UnreadableFilesAndDirectoriesAreReportedAndPassed) {
  OpenToOthers();
  Write("p/open.txt", "x");
  Write("p/closed.txt", "x");
  Write("p/shut/in.txt", "x");
  Write("p/z/last.txt", "x");
  // No permissions on a file and on a directory; the directory's are restored after the walk so
  // the fixture can remove the tree.
  fs::permissions(At("p/closed.txt"), fs::perms::none);
  fs::permissions(At("p/shut"), fs::perms::none);
  const FileWalkSettings settings = Recording(Settings(true));
  std::vector<std::string> names;
  // Runs the walk under another identity, since a privileged process could read regardless of
  // mode; returns false when no such identity can be taken.
  const bool ran = RunUnprivileged([&] {
    FindFileTree(At("p/*.txt"), regex("x"), flags::match_default, settings,
                 [&](const std::string& file, const FileText&) {
                   names.push_back(Relative(file));
                   return true;
                 });
  });
  // Restored before the possible skip, so cleanup can enter p/shut even when the test is skipped.
  fs::permissions(At("p/shut"), fs::perms::owner_all);
  if (!ran) GTEST_SKIP() << "cannot take another file-system identity";
  EXPECT_EQ(names, (std::vector<std::string>{"p/open.txt", "p/z/last.txt"}));
  // Each unreadable entry is reported once, and z/last.txt, which sorts after shut, is still
  // found.
  ExpectSkipped({{"p/closed.txt", "Permission denied"}, {"p/shut", "Permission denied"}});
}

// --- Depth, descriptors and a tree that changes under the walk ------------

// 3,000 levels lost 3 of these 5 files to PATH_MAX, 10,000 levels all of
// them, when the walk opened files by their full names.
TEST_F(FileWalkTest, WalksAnyDepthWithABoundedNumberOfDescriptors) {
  const TempTree memory(TempTree::InMemoryBase());
  for (const int levels : {3000, 10000}) {
    const std::string top = "deep" + std::to_string(levels);
    const std::vector<std::string> expected =
        MakeChain(memory, top, levels, {0, 1, levels / 2, levels - 1, levels});
    const int before = OpenDescriptorCount();
    int mostOpened = 0;
    std::vector<std::string> names;
    unsigned found = 0;
    {
      // Scoped, so whatever limit it sets ends before the descriptor counts after the walk.
      const DescriptorLimit limit(256);
      found =
          FindFileTree(memory.At(top + "/*.txt"), regex("needle"), flags::match_default,
                       Recording(Settings(true)), [&](const std::string& file, const FileText&) {
                         names.push_back(memory.Relative(file));
                         // Measured inside the handler, while the walk is down in its tree,
                         // against the count taken before the walk.
                         mostOpened = std::max(mostOpened, OpenDescriptorCount() - before);
                         return true;
                       });
    }
    EXPECT_EQ(found, expected.size()) << levels << " levels";
    EXPECT_EQ(names, expected) << levels << " levels";
    // The deepest name is longer than PATH_MAX, so that file could not be opened by its full name
    // in one call.
    EXPECT_GT(names.back().size(), static_cast<std::size_t>(PATH_MAX));
    EXPECT_LE(mostOpened, static_cast<int>(kDefaultOpenDirectories)) << levels << " levels";
    // Back at the starting count after the walk, so every descriptor it opened was closed.
    EXPECT_EQ(OpenDescriptorCount(), before) << levels << " levels";
    // No reports at all are expected, even at 10,000 levels.
    ExpectSkipped({});
    RemoveChain(memory.At(top));
  }
}

TEST_F(FileWalkTest, ADirectoryReplacedAfterItsParentWasListedIsNotEntered) {
  Write("outside/secret.txt", "x");
  const struct {
    const char* what;
    std::function<void(const std::string& dir)> replace;
  } cases[] = {
      {"by a link to a directory outside",
       [this](const std::string& dir) { Symlink(At("outside"), dir + "/sub"); }},
      {"by a link to a file",
       [this](const std::string& dir) { Symlink(At("outside/secret.txt"), dir + "/sub"); }},
      {"by a file", [this](const std::string& dir) { Write(dir + "/sub", "x"); }},
  };
  int round = 0;
  for (const auto& c : cases) {
    const std::string dir = "t" + std::to_string(++round);
    Write(dir + "/a.txt", "x");
    Write(dir + "/sub/b.txt", "x");
    Write(dir + "/z/c.txt", "x");
    FileWalkSettings settings = Recording(Settings(true));
    // Runs just before the walk enters a directory; for dir/sub/ it moves the listed directory
    // aside and puts something else under its name, so the name changes between listing and
    // entering.
    settings.beforeEnteringDirectory = [&](const std::string& directory) {
      if (Relative(directory) != dir + "/sub/") return;
      fs::rename(At(dir + "/sub"), At(dir + "-old"));
      c.replace(dir);
    };
    std::vector<std::string> names;
    FindFileTree(At(dir + "/*"), regex("x"), flags::match_default, settings,
                 [&](const std::string& file, const FileText&) {
                   names.push_back(Relative(file));
                   return true;
                 });
    // Nothing under sub is read, neither the outside secret.txt nor b.txt now in dir-old, and z
    // after it is still walked.
    EXPECT_EQ(names, (std::vector<std::string>{dir + "/a.txt", dir + "/z/c.txt"})) << c.what;
    // Each replacement, a link to a directory, a link to a file or a plain file, gets the same
    // report.
    ExpectSkipped({{dir + "/sub", "no longer a directory"}}, c.what);
  }
}

// With two directories open at most, the walk climbs back through "..". A
// directory moved away while the walk is inside it leads ".." elsewhere;
// the walk finds its way back by name, or reports what it cannot reach.
TEST_F(FileWalkTest, ClimbsBackIntoTheRightDirectoryWhenTheTreeMovesUnderIt) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> moves;  // done on entering .../d/e/
    std::vector<std::string> found;
    std::vector<Skip> skipped;
  } cases[] = {
      {"nothing moves", {}, {"c.txt", "d.txt", "e.txt", "x.txt", "y.txt"}, {}},
      {"the directory below moves away",
       {{"r/a/b/c/d", "elsewhere"}},
       {"c.txt", "d.txt", "e.txt", "x.txt", "y.txt"},
       {}},
      {"the directory itself moves away too",
       {{"r/a/b/c/d", "elsewhere"}, {"r/a/b/c", "c-moved"}},
       {"c.txt", "d.txt", "e.txt", "y.txt"},
       {{"r/a/b/c", "moved or removed during the walk"}}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty root because the previous case's moves changed the tree.
    fs::remove_all(path());
    fs::create_directory(path());
    for (const char* file : {"r/a/b/c/c.txt", "r/a/b/c/d/d.txt", "r/a/b/c/d/e/e.txt",
                             "r/a/b/c/x/x.txt", "r/a/b/y/y.txt"}) {
      Write(file, "x");
    }
    FileWalkSettings settings = Recording(Settings(true));
    // With two directories open at most, the walk must climb out of e, d and c through '..'
    // instead of keeping ancestors open.
    settings.openDirectories = 2;
    settings.beforeEnteringDirectory = [&](const std::string& directory) {
      if (Relative(directory) != "r/a/b/c/d/e/") return;
      // Moving d away makes '..' from e lead into 'elsewhere', not c, so the walk has to find c by
      // name. Moving c as well leaves nothing at r/a/b/c: x.txt cannot be reached and c is
      // reported, while y.txt under b is still found.
      for (const auto& [from, to] : c.moves) fs::rename(At(from), At(to));
    };
    std::vector<std::string> names;
    FindFileTree(At("r/*.txt"), regex("x"), flags::match_default, settings,
                 [&](const std::string& file, const FileText&) {
                   // Base names only, so the expectations stay the same whatever the moves did to
                   // the paths.
                   names.push_back(fs::path(file).filename());
                   return true;
                 });
    EXPECT_EQ(names, c.found) << c.what;
    ExpectSkipped(c.skipped, c.what);
  }
}

// --- Exceptions -----------------------------------------------------------

struct HandlerFailure {};

TEST_F(FileWalkTest, HandlerExceptionPropagatesWithEverythingReleased) {
  // a.txt holds one match at 0 and another past 100,000 bytes; the handler throws on the first.
  Write("x/a.txt", "hit" + std::string(100000, '.') + "hit");
  Write("x/b.txt", "hit");
  const int descriptorsBefore = OpenDescriptorCount();
  // The handler throws on its first call; the exception reaches the caller as thrown.
  EXPECT_THROW(GrepFileTree(At("x/*.txt"), regex("hit"), flags::match_default, Settings(false),
                            [&](const std::string&, const Match&, const FileText&) -> bool {
                              throw HandlerFailure();
                            }),
               HandlerFailure);
  // Descriptors are back to their earlier count, so the walk closed what it had open while
  // unwinding.
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

  EXPECT_THROW(
      FindFileTree(At("x/*.txt"), regex("hit"), flags::match_default, Settings(false),
                   [](const std::string&, const FileText&) -> bool { throw HandlerFailure(); }),
      HandlerFailure);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

  // A failed allocation of the handler's own is not the file's fault.
  EXPECT_THROW(GrepFileTree(At("x/*.txt"), regex("hit"), flags::match_default, Settings(false),
                            [&](const std::string&, const Match&, const FileText&) -> bool {
                              throw std::bad_alloc();
                            }),
               std::bad_alloc);

  // Fresh walks over the same files still give 3 matches (two in a.txt, one in b.txt) and 2 files.
  EXPECT_EQ(
      GrepFileTree(At("x/*.txt"), regex("hit"), flags::match_default, Settings(false), nullptr),
      3u);
  EXPECT_EQ(
      FindFileTree(At("x/*.txt"), regex("hit"), flags::match_default, Settings(false), nullptr),
      2u);
}

TEST_F(FileWalkTest, EngineExceptionPropagatesWithEverythingReleased) {
  Write("cx/a.txt", std::string(30, 'a'));
  const int descriptorsBefore = OpenDescriptorCount();
  // '(a+)+b' on 30 'a's with no 'b' backtracks exponentially; boost gives up and throws a
  // std::runtime_error, which the walk lets through.
  const regex tooComplex("(a+)+b");
  EXPECT_THROW(
      GrepFileTree(At("cx/*.txt"), tooComplex, flags::match_default, Settings(false), nullptr),
      std::runtime_error);
  EXPECT_THROW(
      FindFileTree(At("cx/*.txt"), tooComplex, flags::match_default, Settings(false), nullptr),
      std::runtime_error);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
  // 'a+' takes all 30 'a's in one match, and the walk returns to normal after the exception.
  EXPECT_EQ(
      GrepFileTree(At("cx/*.txt"), regex("a+"), flags::match_default, Settings(false), nullptr),
      1u);
}

}  // namespace
}  // namespace RegexComponent::internal
