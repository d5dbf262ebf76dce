/*
 * Collects, as Google Benchmark reports runs, each case's median time per iteration, its
 * coefficient of variation and its "matches" counter, keyed by the name without appended settings.
 * After the console table it prints two more tables. ReportRuns fills summaryByName_ and order_
 * before Finalize reads them, and order_ keeps the order in which names first arrived. PrintRatios
 * pairs each "Component/" case with every listed baseline of the same case name and checks the
 * target ratio. PrintPerMatch divides the times by the match count.
 */
#include "bench/RatioReporter.h"

#include <cstdio>

namespace {

constexpr const char* kComponent = "Component/";
// Rows for one case follow this order; each entry ends in '/', which PrintRatios strips for the
// baseline column.
constexpr const char* kBaselines[] = {"Raw/", "GNU grep/", "rg -j1/", "rg/"};

struct Target {
  const char* casePrefix;
  const char* baseline;
  double ratio;
};
// The ratios the component has to stay within against the raw engine.
constexpr Target kTargets[] = {
    {"Grep no handler/10MB", "Raw/", 1.05},
    {"Grep no handler/100MB", "Raw/", 1.05},
    {"Merge ", "Raw/", 1.05},
    {"GrepFiles/4000 files", "Raw/", 1.1},
    {"FindFiles/4000 files", "Raw/", 1.1},
    {"Grep handler/", "Raw/", 1.10},
    {"GrepFiles/logs", "GNU grep/", 1.0},
    {"FindFiles/logs", "GNU grep/", 1.0},
    {"GrepFiles/usr-include", "GNU grep/", 1.0},
    {"FindFiles/usr-include", "GNU grep/", 1.0},
    {"rxc grep 20MB log", "GNU grep/", 2.0},
};

const Target* TargetFor(const std::string& caseName, const std::string& baseline) {
  for (const Target& target : kTargets) {
    // The first row whose prefix matches wins; for example, "rxc grep 20MB log --json" against
    // "GNU grep/" matches "rxc grep 20MB log" and gets 2.0.
    if (caseName.rfind(target.casePrefix, 0) == 0 && baseline == target.baseline) return &target;
  }
  return nullptr;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The time a benchmark asked to be measured in, in nanoseconds per iteration.
double Nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
  // A non-empty time_type means the benchmark used UseRealTime.
  const bool wallTime = !run.run_name.time_type.empty();
  const double time = wallTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
  // Adjusted time is in the run's unit, so 12.5 with kMillisecond (multiplier 1e3) gives 12.5 *
  // 1e9 / 1e3 = 1.25e7 ns.
  return time * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// The benchmark's name without the settings Google Benchmark appends
// (iterations, repeats, real_time), so that pairs match whatever their settings.
std::string CaseKey(const benchmark::BenchmarkReporter::Run& run) {
  return run.run_name.args.empty() ? run.run_name.function_name
                                   : run.run_name.function_name + "/" + run.run_name.args;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool single = run.run_type == Run::RT_Iteration;
    // Only plain iterations and the median and cv aggregates are kept; mean and stddev are
    // skipped.
    if (!single && run.aggregate_name != "median" && run.aggregate_name != "cv") continue;
    const std::string name = CaseKey(run);
    // order_ records each name once, on first sight, and all print order follows it.
    if (summaryByName_.count(name) == 0) order_.push_back(name);
    Summary& summary = summaryByName_[name];
    if (run.aggregate_name == "cv") {
      // For the cv aggregate the accumulated time holds the coefficient as a fraction, printed
      // later times 100 as a percentage.
      summary.spread =
          run.run_name.time_type.empty() ? run.cpu_accumulated_time : run.real_accumulated_time;
      continue;
    }
    // Each later non-cv run of a name overwrites the time and matches stored for it before.
    summary.nanoseconds = Nanoseconds(run);
    const auto matches = run.counters.find("matches");
    if (matches != run.counters.end()) summary.matches = matches->second.value;
  }
}

const RatioReporter::Summary* RatioReporter::Find(const std::string& side,
                                                  const std::string& caseName) const {
  const auto found = summaryByName_.find(side + caseName);
  // A missing summary or a zero time yields null, so callers never divide by a zero baseline.
  return found == summaryByName_.end() || found->second.nanoseconds <= 0 ? nullptr : &found->second;
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  PrintRatios();
  PrintPerMatch();
  std::fflush(stdout);
}

void RatioReporter::PrintRatios() const {
  std::printf("\n%-52s %-9s %13s %13s %11s %7s %6s %6s %7s\n", "case (medians; spread = cv)",
              "baseline", "component ns", "baseline ns", "diff ns", "ratio", "c.cv", "b.cv",
              "target");
  for (const std::string& name : order_) {
    if (!StartsWith(name, kComponent)) continue;
    // The case name without "Component/"; Find puts each baseline prefix back in front of it.
    const std::string caseName = name.substr(std::char_traits<char>::length(kComponent));
    const Summary& component = summaryByName_.at(name);
    for (const char* side : kBaselines) {
      const Summary* baseline = Find(side, caseName);
      if (baseline == nullptr) continue;
      const std::string baselineName(side, std::char_traits<char>::length(side) - 1);
      const double ratio = component.nanoseconds / baseline->nanoseconds;
      const Target* target = TargetFor(caseName, side);
      // Stays empty when the case has no target, leaving that column blank; "MISS>1.05" fits in 16
      // bytes.
      char targetText[16] = "";
      if (target != nullptr) {
        std::snprintf(targetText, sizeof targetText, "%s%.2f",
                      ratio <= target->ratio ? "<=" : "MISS>", target->ratio);
      }
      std::printf("%-52s %-9s %13.0f %13.0f %11.0f %7.3f %5.1f%% %5.1f%% %7s\n", caseName.c_str(),
                  baselineName.c_str(), component.nanoseconds, baseline->nanoseconds,
                  component.nanoseconds - baseline->nanoseconds, ratio, component.spread * 100,
                  baseline->spread * 100, targetText);
    }
  }
}

void RatioReporter::PrintPerMatch() const {
  bool header = false;
  double firstPerMatch = 0;
  for (const std::string& name : order_) {
    if (!StartsWith(name, kComponent)) continue;
    const Summary& component = summaryByName_.at(name);
    // Cases without a positive "matches" counter get no per-match row.
    if (component.matches <= 0) continue;
    const std::string caseName = name.substr(std::char_traits<char>::length(kComponent));
    if (!header) {
      std::printf("\n%-26s %9s %11s %11s %9s %7s %12s\n", "per match (ns)", "matches",
                  "component", "raw", "comp-raw", "ratio", "vs smallest");
      header = true;
    }
    const double perMatch = component.nanoseconds / component.matches;
    // The first case in order_ with matches sets the reference; 40 ns there and 44 ns later prints
    // 1.100.
    if (firstPerMatch <= 0) firstPerMatch = perMatch;
    const Summary* raw = Find("Raw/", caseName);
    // Raw time is divided by the component's match count; without a raw run it is 0, and the ratio
    // prints 0.
    const double rawPerMatch = raw != nullptr ? raw->nanoseconds / component.matches : 0;
    std::printf("%-26s %9.0f %11.1f %11.1f %9.1f %7.3f %12.3f\n", caseName.c_str(),
                component.matches, perMatch, rawPerMatch, perMatch - rawPerMatch,
                rawPerMatch > 0 ? perMatch / rawPerMatch : 0.0, perMatch / firstPerMatch);
  }
}
