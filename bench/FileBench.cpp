// GrepFiles and FindFiles over file trees. Over a tree of a few thousand
// small files, against reading the same files and running the raw engine;
// and over a generated tree of 4,000 log files and a copy of /usr/include,
// for a rare literal and for an expression with a required literal, against
// GNU grep and ripgrep on one thread and on all. Everything measures wall
// time: the other tools run in a child process, whose CPU time the benchmark
// process does not see, and their times include starting that process.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include <boost/regex.hpp>

#include "bench/BenchSupport.h"
#include "bench/Registration.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using RegexComponent::MatchResults;
using RegexComponent::RegularExpressionCustom;

constexpr int kDirectories = 40;
constexpr int kTextFilesPerDirectory = 100;
constexpr int kOtherFilesPerDirectory = 10;  // not named by the wildcard, never read
constexpr int kLinesPerFile = 40;

// A directory tree under the system's temporary directory, written on first
// use and removed when the program ends. Every fourth text file holds no match.
class GeneratedTree {
 public:
  GeneratedTree() {
    std::string pattern = (fs::temp_directory_path() / "regexcomponent-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    for (int d = 0; d < kDirectories; ++d) {
      const fs::path directory = root_ / ("dir" + std::to_string(d)) / "sub";
      fs::create_directories(directory);
      for (int f = 0; f < kTextFilesPerDirectory; ++f) {
        WriteFile(directory / ("file" + std::to_string(f) + ".txt"), f % 4 != 3);
      }
      for (int f = 0; f < kOtherFilesPerDirectory; ++f) {
        WriteFile(directory / ("other" + std::to_string(f) + ".log"), true);
      }
    }
  }
  ~GeneratedTree() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  GeneratedTree(const GeneratedTree&) = delete;
  GeneratedTree& operator=(const GeneratedTree&) = delete;

  // Empty when the tree could not be made.
  const fs::path& root() const { return root_; }

 private:
  static void WriteFile(const fs::path& file, bool withMatches) {
    std::ofstream out(file, std::ios::binary);
    for (int line = 0; line < kLinesPerFile; ++line) {
      out << "some ordinary words before the key " << (withMatches ? "id=" : "id:") << line
          << " and after it\n";
    }
  }

  fs::path root_;
};

const GeneratedTree& Tree() {
  static const GeneratedTree tree;
  return tree;
}

std::string Spec() { return (Tree().root() / "*.txt").string(); }

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Calls `visit` with the bytes of every *.txt file below the root.
template <typename Visit>
void ForEachTextFile(Visit&& visit) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Tree().root())) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") {
      visit(ReadWhole(entry.path()));
    }
  }
}

enum class Operation { GrepFiles, FindFiles };

void ComponentFiles(benchmark::State& state, Operation operation) {
  if (Tree().root().empty()) return state.SkipWithError("cannot create the file tree");
  RegularExpressionCustom component(nullptr);
  component.SetExpression(kPattern);
  component.SetFilesToMatch(Spec().c_str());
  component.SetDirectoryRecursion(true);
  unsigned found = 0;
  for (auto _ : state) {
    found = operation == Operation::GrepFiles ? component.GrepFiles() : component.FindFiles();
  }
  state.counters["found"] = found;
}

void RawFiles(benchmark::State& state, Operation operation) {
  if (Tree().root().empty()) return state.SkipWithError("cannot create the file tree");
  const boost::regex expression = RawExpression();
  const auto flags = RawMatchFlags();
  unsigned found = 0;
  for (auto _ : state) {
    found = 0;
    ForEachTextFile([&](const std::string& bytes) {
      if (operation == Operation::GrepFiles) {
        found += boost::regex_grep([](const MatchResults&) { return true; }, bytes.data(),
                                   bytes.data() + bytes.size(), expression, flags);
      } else if (boost::regex_search(bytes.data(), bytes.data() + bytes.size(), expression,
                                     flags)) {
        ++found;
      }
    });
  }
  state.counters["found"] = found;
}

// Runs `command` through the shell once per iteration. grep and rg exit with
// 1 when they find nothing, which is not a failure here.
void RunCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

// GNU grep counting matching lines (-c; one match per line here) or listing
// matching files (-l), in the C locale, output thrown away.
void GnuGrep(benchmark::State& state, Operation operation) {
  if (Tree().root().empty()) return state.SkipWithError("cannot create the file tree");
  RunCommand(state, std::string("LC_ALL=C grep -r") +
                        (operation == Operation::GrepFiles ? "c" : "l") + " --include='*.txt' -E '" +
                        kPattern + "' '" + Tree().root().string() + "' > /dev/null");
}

// --- Trees to compare with grep and ripgrep ---------------------------------

// A directory under the system's temporary directory, removed when the
// program ends.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "regexcomponent-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

constexpr int kLogDirectories = 40;
constexpr int kLogFilesPerDirectory = 100;
constexpr int kLogLinesPerFile = 50;
constexpr int kFilesPerRareLine = 500;  // one file in so many holds the rare literal
constexpr const char* kLogRareLiteral = "OutOfMemoryError";
constexpr const char* kIncludeRareLiteral = "posix_fadvise";
constexpr const char* kRequiredLiteralExpression = "user=[a-z]+ took 9[0-9]ms";

// 4,000 log files of 50 lines in 40 directories: request lines with a user
// and a duration of 0 to 999 ms, so that about one line in a hundred matches
// kRequiredLiteralExpression and one in ten holds its literal " took 9".
const fs::path& LogTree() {
  static const TemporaryDirectory directory;
  static const bool written = [] {
    if (directory.root().empty()) return false;
    std::mt19937 random(12);
    static const char* const kUsers[] = {"alice", "bob", "carol", "dave", "erin", "frank"};
    static const char* const kLevels[] = {"INFO", "INFO", "INFO", "WARN", "DEBUG"};
    for (int d = 0; d < kLogDirectories; ++d) {
      const fs::path folder = directory.root() / ("service" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kLogFilesPerDirectory; ++f) {
        std::ofstream out(folder / ("app-" + std::to_string(f) + ".log"), std::ios::binary);
        const bool rare = (d * kLogFilesPerDirectory + f) % kFilesPerRareLine == 7;
        for (int line = 0; line < kLogLinesPerFile; ++line) {
          out << "2024-05-" << 10 + d % 20 << "T12:" << line % 60 << ":07Z "
              << kLevels[random() % 5] << " request /api/items/" << random() % 100000
              << " user=" << kUsers[random() % 6] << " took " << random() % 1000 << "ms\n";
          if (rare && line == 20) out << "2024-05-10T12:20:08Z ERROR " << kLogRareLiteral << "\n";
        }
      }
    }
    return true;
  }();
  static const fs::path none;
  return written ? directory.root() : none;
}

// A copy of /usr/include, made on first use.
const fs::path& IncludeCopy() {
  static const TemporaryDirectory directory;
  static const bool copied =
      !directory.root().empty() &&
      std::system(("cp -r /usr/include '" + directory.root().string() + "/include'").c_str()) == 0;
  static const fs::path root = copied ? directory.root() / "include" : fs::path();
  return root;
}

struct TreeCase {
  const char* treeName;
  const fs::path& (*tree)();
  const char* glob;  // names searched, as the component's wildcard
  const char* rareLiteral;
};

const TreeCase kTrees[] = {{"logs", LogTree, "*.log", kLogRareLiteral},
                           {"usr-include", IncludeCopy, "*", kIncludeRareLiteral}};

void ComponentTree(benchmark::State& state, const TreeCase& tree, const std::string& expression,
                   Operation operation) {
  const fs::path& root = tree.tree();
  if (root.empty()) return state.SkipWithError("cannot create the file tree");
  RegularExpressionCustom component(nullptr);
  EventSink sink;
  component.SetExpression(expression.c_str());
  component.SetFilesToMatch((root / tree.glob).string().c_str());
  component.SetDirectoryRecursion(true);
  component.OnGreppingFiles =
      RegexComponent::GreppingFilesEvent::Bind<&EventSink::OnGrepFile>(&sink);
  component.OnFindFiles = RegexComponent::FindFilesEvent::Bind<&EventSink::OnFindFile>(&sink);
  unsigned found = 0;
  for (auto _ : state) {
    found = operation == Operation::GrepFiles ? component.GrepFiles() : component.FindFiles();
  }
  benchmark::DoNotOptimize(sink.seen);
  state.counters["found"] = found;
}

// GNU grep (-c or -l, C locale) or ripgrep (-c or -l, every file: no ignore
// files, hidden and binary files too) over the same names.
void ToolTree(benchmark::State& state, const TreeCase& tree, const std::string& expression,
              Operation operation, const std::string& tool) {
  const fs::path& root = tree.tree();
  if (root.empty()) return state.SkipWithError("cannot create the file tree");
  const char* mode = operation == Operation::GrepFiles ? "c" : "l";
  const bool allNames = std::string(tree.glob) == "*";
  std::string command;
  if (tool == "grep") {
    command = std::string("LC_ALL=C grep -r") + mode + " -E " +
              (allNames ? "" : std::string("--include='") + tree.glob + "' ");
  } else {
    command = tool + " -uuu --no-messages -" + mode + " " +
              (allNames ? "" : std::string("-g '") + tree.glob + "' ");
  }
  RunCommand(state, command + "-e '" + expression + "' '" + root.string() + "' > /dev/null");
}

}  // namespace

void RegisterFileBenchmarks() {
  const auto configure = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  const std::string tree = std::to_string(kDirectories * kTextFilesPerDirectory) + " files";
  const struct {
    Operation operation;
    const char* name;
  } operations[] = {{Operation::GrepFiles, "GrepFiles/"}, {Operation::FindFiles, "FindFiles/"}};
  for (const auto& o : operations) {
    const std::string name = o.name + tree;
    RegisterPair(
        name, [o](benchmark::State& s) { ComponentFiles(s, o.operation); },
        [o](benchmark::State& s) { RawFiles(s, o.operation); }, configure);
    Register(
        "GNU grep", name, [o](benchmark::State& s) { GnuGrep(s, o.operation); }, configure);
  }

  // The trees against grep and ripgrep: three repetitions, as the copy of
  // /usr/include takes about a second a run.
  const auto treeConfigure = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
  };
  for (const TreeCase& tree : kTrees) {
    for (const std::string& expression :
         {std::string(tree.rareLiteral), std::string(kRequiredLiteralExpression)}) {
      const std::string pattern =
          expression == kRequiredLiteralExpression ? expression : "rare literal";
      for (const auto& o : operations) {
        const std::string name = o.name + std::string(tree.treeName) + ", " + pattern;
        const TreeCase* t = &tree;
        Register(
            "Component", name,
            [t, expression, o](benchmark::State& s) {
              ComponentTree(s, *t, expression, o.operation);
            },
            treeConfigure);
        for (const char* tool : {"GNU grep", "rg -j1", "rg"}) {
          const std::string command = tool == std::string("GNU grep") ? "grep" : tool;
          Register(
              tool, name,
              [t, expression, o, command](benchmark::State& s) {
                ToolTree(s, *t, expression, o.operation, command);
              },
              treeConfigure);
        }
      }
    }
  }
}

}  // namespace bench
