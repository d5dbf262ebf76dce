#include <cstdio>

#include "bench/RatioReporter.h"

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
    const std::string name = run.run_name.str();
    if (nanosecondsByName_.count(name) == 0) order_.push_back(name);
    nanosecondsByName_[name] = run.GetAdjustedRealTime() * 1e9 /
                               benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-48s %14s %14s %10s\n", "case (component vs raw engine)", "component ns",
              "raw ns", "ratio");
  for (const std::string& name : order_) {
    const std::string prefix = "Component/";
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string raw = "Raw/" + name.substr(prefix.size());
    const auto found = nanosecondsByName_.find(raw);
    if (found == nanosecondsByName_.end() || found->second <= 0) continue;
    const double component = nanosecondsByName_[name];
    std::printf("%-48s %14.0f %14.0f %10.3f\n", name.substr(prefix.size()).c_str(), component,
                found->second, component / found->second);
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
