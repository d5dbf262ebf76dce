// rxc grep over a generated 20 MB log, with its human output and with
// --json, against GNU grep printing every match with its line (grep -noE).
// All three run as child processes and are timed on the wall clock, writing
// to a file (GNU grep stops at the first match when its output is
// /dev/null). Each row also shows the bytes it wrote per match. A run of rxc
// that has not finished after kRxcTimeLimit is stopped and its row reported
// as an error.

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/Registration.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExpression = "ERROR request /[a-z]+/[0-9]+";
constexpr std::size_t kLogBytes = std::size_t{20} << 20;
constexpr int kRxcTimeLimit = 30;  // seconds

// About one line in six is an error line with a match, as in the logs that
// showed rxc's cost.
const fs::path& LogFile() {
  static const fs::path file = [] {
    fs::path path = fs::temp_directory_path() / "regexcomponent-bench-rxc.log";
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(3);
    static const char* const kPaths[] = {"items", "users", "orders", "carts"};
    std::size_t written = 0;
    for (unsigned line = 0; written < kLogBytes; ++line) {
      std::string text = "2024-05-01T12:" + std::to_string(line % 60) + ":00Z ";
      text += random() % 6 == 0 ? "ERROR" : "INFO";
      text += " request /" + std::string(kPaths[random() % 4]) + "/" +
              std::to_string(random() % 100000) + " took " + std::to_string(random() % 1000) +
              "ms\n";
      out << text;
      written += text.size();
    }
    return path;
  }();
  return file;
}

// Removes the log when the program ends.
const fs::path& OutputFile() {
  static const fs::path file = fs::temp_directory_path() / "regexcomponent-bench-rxc.out";
  return file;
}

// Removes the log and the output when the program ends.
struct LogRemover {
  ~LogRemover() {
    std::error_code ignored;
    fs::remove(fs::temp_directory_path() / "regexcomponent-bench-rxc.log", ignored);
    fs::remove(OutputFile(), ignored);
  }
} g_logRemover;

// Output bytes per match: every line of the output is one match, except
// the summary object that ends rxc's JSON.
void CountOutput(benchmark::State& state, bool endsWithSummary) {
  std::ifstream in(OutputFile(), std::ios::binary);
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (std::string line; std::getline(in, line); ++lines) bytes += line.size() + 1;
  if (endsWithSummary && lines > 0) --lines;
  state.counters["matches"] = static_cast<double>(lines);
  state.counters["bytes_per_match"] = lines == 0 ? 0.0 : static_cast<double>(bytes) / lines;
}

// Whether rxc's grep knows -o (print only the matches), which makes its
// human output the counterpart of grep -o.
bool RxcPrintsOnlyMatches() {
  const std::string command = std::string(REGEXCOMPONENT_RXC) + " grep --help 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> help(::popen(command.c_str(), "r"), ::pclose);
  if (!help) return false;
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, help.get()) != nullptr) text += buffer;
  return text.find("-o,") != std::string::npos || text.find("--only-matching") != std::string::npos;
}

// `timedOut` is the row's own: once a run has hit the time limit, the
// row's other repetitions are not run.
void Run(benchmark::State& state, const std::string& command, bool& timedOut,
         bool endsWithSummary) {
  const std::string tooLong =
      "did not finish within " + std::to_string(kRxcTimeLimit) + " s: " + command;
  if (timedOut) return state.SkipWithError(tooLong.c_str());
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 124) {
      timedOut = true;
      state.SkipWithError(tooLong.c_str());
      break;
    }
    if (WEXITSTATUS(status) > 1) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  CountOutput(state, endsWithSummary);
}

std::string RxcCommand(bool json) {
  // -o is grep's counterpart of the human output; JSON has one event per match anyway.
  const char* shown = json ? "--json " : RxcPrintsOnlyMatches() ? "-o " : "";
  return "timeout " + std::to_string(kRxcTimeLimit) + " " + REGEXCOMPONENT_RXC + " grep " + shown +
         "-e '" + kExpression + "' --text-file '" + LogFile().string() + "' > '" +
         OutputFile().string() + "'";
}

}  // namespace

void RegisterRxcBenchmarks() {
  const auto configure = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
  };
  static bool timedOut[2][2] = {};
  for (const bool json : {false, true}) {
    const std::string name = std::string("rxc grep 20MB log") + (json ? " --json" : "");
    Register(
        "Component", name,
        [json](benchmark::State& s) { Run(s, RxcCommand(json), timedOut[json][0], json); },
        configure);
    Register(
        "GNU grep", name,
        [json](benchmark::State& s) {
          Run(s,
              std::string("LC_ALL=C grep -noE '") + kExpression + "' '" + LogFile().string() +
                  "' > '" + OutputFile().string() + "'",
              timedOut[json][1], false);
        },
        configure);
  }
}

}  // namespace bench
