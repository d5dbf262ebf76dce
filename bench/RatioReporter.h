#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints Google Benchmark's usual table, then one row per benchmark pair
// "Component/<case>" and "Raw/<case>" (same case, same run) with the
// component's time as a ratio of the raw engine's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::map<std::string, double> nanosecondsByName_;
  std::vector<std::string> order_;
};
