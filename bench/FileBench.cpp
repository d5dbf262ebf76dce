// GrepFiles and FindFiles over a generated tree of a few thousand files,
// against reading the same files and running the raw engine, and against
// GNU grep as a reference. All three measure wall time: GNU grep runs in a
// child process, whose CPU time the benchmark process does not see.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// GNU grep counting matching lines (-c; one match per line here) or listing
// matching files (-l), in the C locale, output thrown away.
void GnuGrep(benchmark::State& state, Operation operation) {
  if (Tree().root().empty()) return state.SkipWithError("cannot create the file tree");
  const std::string command =
      std::string("LC_ALL=C grep -r") + (operation == Operation::GrepFiles ? "c" : "l") +
      " --include='*.txt' -E '" + kPattern + "' '" + Tree().root().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("grep failed");
  }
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
}

}  // namespace bench
