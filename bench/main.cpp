#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "bench/Registration.h"

namespace {

// True when the command line sets `flag` (e.g. "--benchmark_repetitions").
bool Given(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  }
  return false;
}

}  // namespace

// Runs every benchmark five times unless told otherwise and reports the
// median and the spread of the repetitions: the machine is shared, and one
// slow repetition must not move a ratio.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregatesOnly = "--benchmark_display_aggregates_only=true";
  if (!Given(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions.data());
  if (!Given(argc, argv, "--benchmark_display_aggregates_only")) {
    args.push_back(aggregatesOnly.data());
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  bench::RegisterCallBenchmarks();
  bench::RegisterGrepBenchmarks();
  bench::RegisterMergeBenchmarks();
  bench::RegisterFileBenchmarks();
  bench::RegisterRxcBenchmarks();

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
