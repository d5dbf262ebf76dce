#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints Google Benchmark's usual table, then:
// - one row per pair "Component/<case>" and "<baseline>/<case>" (baseline
//   Raw, GNU grep, rg -j1 or rg, same case, same run) with both medians, their
//   difference, the component's time as a ratio of the baseline's, the
//   spread (coefficient of variation) of each side over the repetitions, and
//   the target ratio where the case has one;
// - one row per case whose runs carry a "matches" counter (grep with a
//   handler), with the time per match of the component and of the raw engine,
//   their ratio, and the component's time per match relative to that of the
//   first (smallest) such case, which shows whether it stays flat.
// Times are CPU times, except for benchmarks that measure wall time
// (UseRealTime), whose baselines then measure wall time as well.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Summary {
    double nanoseconds = 0;  // median time per iteration
    double spread = 0;       // coefficient of variation over repetitions, 0 when unknown
    double matches = 0;      // median of the "matches" counter, 0 when absent
  };
  const Summary* Find(const std::string& side, const std::string& caseName) const;
  void PrintRatios() const;
  void PrintPerMatch() const;

  std::map<std::string, Summary> summaryByName_;
  std::vector<std::string> order_;
};
