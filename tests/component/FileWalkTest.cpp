#include <RegexComponent/internal/FileWalk.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/TempTree.h"

namespace RegexComponent {
namespace {

namespace fs = std::filesystem;
using boost::regex;
using boost::regex_constants::match_flag_type;
namespace flags = boost::regex_constants;

// Builds a private directory tree for one test and removes it afterwards.
class FileWalkTest : public ::testing::Test, protected TempTree {
 protected:
  // Returns the files FindFileTree reports for `spec` (below the root), in order.
  std::vector<std::string> Found(const std::string& spec, bool recursive,
                                 const std::string& expression = ".",
                                 match_flag_type matchFlags = flags::match_default) const {
    std::vector<std::string> names;
    FindFileTree(At(spec), recursive, regex(expression), matchFlags, [&](const std::string& file) {
      names.push_back(Relative(file));
      return true;
    });
    return names;
  }
};

// Restores the working directory when it goes out of scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& directory) : saved_(fs::current_path()) {
    fs::current_path(directory);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
  }

 private:
  fs::path saved_;
};

int OpenDescriptorCount() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// --- Which names are visited, and in which order --------------------------

class FileWalkNamesTest : public FileWalkTest {
 protected:
  void SetUp() override {
    FileWalkTest::SetUp();
    for (const char* name : {".hidden.txt", "B.txt", "a-b.txt", "a.txt", "a1.txt", "a[1].txt",
                             "z.txt", "\xC3\xA9t\xC3\xA9.txt", "notes.log", "m/x.txt", "m/n/y.txt",
                             "sub/a.txt", "sub/c.log", "dir.txt/inner.txt"}) {
      Write(name, "some text\n");
    }
    Write("empty.txt", "");
  }
};

TEST_F(FileWalkNamesTest, VisitsMatchingFilesInByteOrderFilesBeforeSubdirectories) {
  const std::vector<std::string> topLevelTxt = {
      ".hidden.txt", "B.txt",    "a-b.txt", "a.txt",
      "a1.txt",      "a[1].txt", "z.txt",   "\xC3\xA9t\xC3\xA9.txt"};
  std::vector<std::string> allTxt = topLevelTxt;
  allTxt.insert(allTxt.end(), {"dir.txt/inner.txt", "m/x.txt", "m/n/y.txt", "sub/a.txt"});

  const struct {
    const char* spec;
    bool recursive;
    std::vector<std::string> expected;
  } cases[] = {
      // "dir.txt" is a directory and "empty.txt" has nothing to match.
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
      {"*.TXT", true, {}},
      {"dir.txt", false, {}},
      {"missing/*.txt", true, {}},
      {"m/", true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Found(c.spec, c.recursive), c.expected)
        << "spec " << c.spec << (c.recursive ? " recursive" : "");
  }
}

TEST_F(FileWalkNamesTest, ReportsNamesRelativeToTheCurrentDirectoryAsWritten) {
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
    const unsigned found =
        FindFileTree(c.spec, true, regex("."), flags::match_default, [&](const std::string& file) {
          names.push_back(file);
          return true;
        });
    EXPECT_EQ(names, c.expected) << "spec " << c.spec;
    EXPECT_EQ(found, c.expected.size()) << "spec " << c.spec;
  }
}

// --- Matches and counts ---------------------------------------------------

TEST_F(FileWalkTest, HandsOverPositionsAndSubExpressionsOfEveryMatch) {
  Write("g/one.txt", "id=12;id=7x\nid=345;");
  Write("g/two.txt", "id=9");
  // file, position and text of the match, of group 1, and whether group 2 took part
  using Seen = std::tuple<std::string, long, std::string, long, std::string, bool>;
  std::vector<Seen> seen;
  const unsigned found = GrepFileTree(
      At("g/*.txt"), false, regex("id=(\\d+)(x)?"), flags::match_default,
      [&](const std::string& file, const boost::match_results<const char*>& m, const char* begin) {
        seen.emplace_back(Relative(file), m[0].first - begin, m.str(0), m[1].first - begin,
                          m.str(1), m[2].matched);
        return true;
      });
  EXPECT_EQ(found, 4u);
  EXPECT_EQ(seen, (std::vector<Seen>{{"g/one.txt", 0, "id=12", 3, "12", false},
                                     {"g/one.txt", 6, "id=7x", 9, "7", true},
                                     {"g/one.txt", 12, "id=345", 15, "345", false},
                                     {"g/two.txt", 0, "id=9", 3, "9", false}}));
}

TEST_F(FileWalkTest, HandlerReturningFalseStopsTheWalkAndIsCounted) {
  Write("s/1.txt", "x x x");
  Write("s/2.txt", "x");
  for (const unsigned stopAt : {1u, 3u}) {  // 3: the last match of the first file
    unsigned calls = 0;
    std::vector<std::string> files;
    const unsigned found = GrepFileTree(
        At("s/*.txt"), false, regex("x"), flags::match_default,
        [&](const std::string& file, const boost::match_results<const char*>&, const char*) {
          files.push_back(Relative(file));
          return ++calls < stopAt;
        });
    EXPECT_EQ(found, stopAt);
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(files, std::vector<std::string>(stopAt, "s/1.txt"));
  }

  unsigned calls = 0;
  const unsigned files =
      FindFileTree(At("s/*.txt"), false, regex("x"), flags::match_default, [&](const std::string&) {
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
  EXPECT_EQ(GrepFileTree(At("c/*.txt"), true, regex("y"), flags::match_default,
                         [&](const std::string&, const boost::match_results<const char*>&,
                             const char*) { return called = true; }),
            0u);
  EXPECT_EQ(FindFileTree(At("c/*.txt"), true, regex("y"), flags::match_default,
                         [&](const std::string&) { return called = true; }),
            0u);
  EXPECT_FALSE(called);

  EXPECT_EQ(GrepFileTree(At("c/*.txt"), true, regex("x"), flags::match_default, nullptr), 4u);
  EXPECT_EQ(FindFileTree(At("c/*.txt"), true, regex("x"), flags::match_default, nullptr), 2u);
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
  for (const auto& c : cases) {
    const regex expression(c.expression);
    EXPECT_EQ(GrepFileTree(At("f/*.txt"), false, expression, c.matchFlags, nullptr), c.matches)
        << c.expression << " flags " << c.matchFlags;
    EXPECT_EQ(FindFileTree(At("f/*.txt"), false, expression, c.matchFlags, nullptr), c.files)
        << c.expression << " flags " << c.matchFlags;
  }
}

TEST_F(FileWalkTest, MatchesAcrossNulBytes) {
  Write("nul/bin.dat", std::string("a\0b\0needle\0", 11));
  std::vector<long> positions;
  const auto record = [&](const std::string&, const boost::match_results<const char*>& m,
                          const char* begin) {
    positions.push_back(m[0].first - begin);
    return true;
  };
  EXPECT_EQ(GrepFileTree(At("nul/*"), false, regex("needle"), flags::match_default, record), 1u);
  EXPECT_EQ(positions, std::vector<long>{4});
  positions.clear();
  EXPECT_EQ(GrepFileTree(At("nul/*"), false, regex("\\x00"), flags::match_default, record), 3u);
  EXPECT_EQ(positions, (std::vector<long>{1, 3, 10}));
}

TEST_F(FileWalkTest, ReadsSmallAndLargeFilesAlike) {
  // Sizes around the read buffer sizes a kernel or library might use.
  for (const std::size_t size : {7u, 65535u, 65536u, 65537u, 300000u}) {
    Write("big/f.txt", "needle" + std::string(size - 7, '.') + "e");
    std::vector<long> positions;
    const unsigned found = GrepFileTree(
        At("big/f.txt"), false, regex("needle|e$"), flags::match_default,
        [&](const std::string&, const boost::match_results<const char*>& m, const char* begin) {
          positions.push_back(m[0].first - begin);
          return true;
        });
    EXPECT_EQ(found, 2u) << "size " << size;
    EXPECT_EQ(positions, (std::vector<long>{0, static_cast<long>(size) - 1})) << "size " << size;
  }
}

TEST_F(FileWalkTest, EmptyFilesHoldNoMatchEvenForAnEmptyPattern) {
  Write("e/empty.txt", "");
  Write("e/one.txt", "q");
  EXPECT_EQ(Found("e/*.txt", false, "x*"), std::vector<std::string>{"e/one.txt"});
}

// --- What is skipped ------------------------------------------------------

// Runs `walk` on another thread. Should it block on opening `fifo`, a writer
// is opened and closed to release it, and the test fails instead of hanging.
template <class Walk>
unsigned WithoutBlockingOn(const std::string& fifo, Walk walk) {
  std::future<unsigned> result = std::async(std::launch::async, walk);
  if (result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "the walk blocked on " << fifo;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  return result.get();
}

TEST_F(FileWalkTest, SkipsSpecialFilesBrokenLinksLoopsAndDirectoriesAndFollowsNoDirectoryLink) {
  Write("sp/real.txt", "x");
  Write("sp/dir.txt/in.txt", "x");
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
  const unsigned files = WithoutBlockingOn(At("sp/fifo.txt"), [&] {
    return FindFileTree(At("sp/*.txt"), true, regex("x"), flags::match_default,
                        [&](const std::string& file) {
                          names.push_back(Relative(file));
                          return names.size() < 10;
                        });
  });
  EXPECT_EQ(names, (std::vector<std::string>{"sp/alias.txt", "sp/real.txt", "sp/dir.txt/in.txt"}));
  EXPECT_EQ(files, 3u);

  unsigned calls = 0;
  const unsigned matches = WithoutBlockingOn(At("sp/fifo.txt"), [&] {
    return GrepFileTree(At("sp/*"), true, regex("x"), flags::match_default,
                        [&](const std::string&, const boost::match_results<const char*>&,
                            const char*) { return ++calls < 10; });
  });
  EXPECT_EQ(matches, 3u);
}

TEST_F(FileWalkTest, SkipsFilesAndDirectoriesItCannotRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  Write("p/open.txt", "x");
  Write("p/closed.txt", "x");
  Write("p/shut/in.txt", "x");
  fs::permissions(At("p/closed.txt"), fs::perms::none);
  fs::permissions(At("p/shut"), fs::perms::none);
  EXPECT_EQ(Found("p/*.txt", true, "x"), std::vector<std::string>{"p/open.txt"});
  fs::permissions(At("p/shut"), fs::perms::owner_all);
}

// --- Exceptions -----------------------------------------------------------

struct HandlerFailure {};

TEST_F(FileWalkTest, HandlerExceptionPropagatesWithEverythingReleased) {
  Write("x/a.txt", "hit" + std::string(100000, '.') + "hit");
  Write("x/b.txt", "hit");
  const int descriptorsBefore = OpenDescriptorCount();
  EXPECT_THROW(GrepFileTree(At("x/*.txt"), false, regex("hit"), flags::match_default,
                            [&](const std::string&, const boost::match_results<const char*>&,
                                const char*) -> bool { throw HandlerFailure(); }),
               HandlerFailure);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

  EXPECT_THROW(FindFileTree(At("x/*.txt"), false, regex("hit"), flags::match_default,
                            [](const std::string&) -> bool { throw HandlerFailure(); }),
               HandlerFailure);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);

  EXPECT_EQ(GrepFileTree(At("x/*.txt"), false, regex("hit"), flags::match_default, nullptr), 3u);
  EXPECT_EQ(FindFileTree(At("x/*.txt"), false, regex("hit"), flags::match_default, nullptr), 2u);
}

TEST_F(FileWalkTest, EngineExceptionPropagatesWithEverythingReleased) {
  Write("cx/a.txt", std::string(30, 'a'));
  const int descriptorsBefore = OpenDescriptorCount();
  const regex tooComplex("(a+)+b");
  EXPECT_THROW(GrepFileTree(At("cx/*.txt"), false, tooComplex, flags::match_default, nullptr),
               std::runtime_error);
  EXPECT_THROW(FindFileTree(At("cx/*.txt"), false, tooComplex, flags::match_default, nullptr),
               std::runtime_error);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
  EXPECT_EQ(GrepFileTree(At("cx/*.txt"), false, regex("a+"), flags::match_default, nullptr), 1u);
}

}  // namespace
}  // namespace RegexComponent
