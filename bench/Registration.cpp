/*
 * Registers benchmarks under "<side>/<name>", so RatioReporter can pair them; RegisterPair adds
 * Component, then Raw, with one shared configure.
 */
#include "bench/Registration.h"

#include <utility>

namespace bench {

benchmark::internal::Benchmark* Register(const std::string& side, const std::string& name,
                                         BenchmarkBody body, const Configure& configure) {
  benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(
      (side + "/" + name).c_str(),
      [body = std::move(body)](benchmark::State& state) { body(state); });
  // Set before configure runs, so a Unit call inside configure replaces nanoseconds.
  registered->Unit(benchmark::kNanosecond);
  if (configure) configure(registered);
  return registered;
}

void RegisterPair(const std::string& name, BenchmarkBody component, BenchmarkBody raw,
                  const Configure& configure) {
  Register("Component", name, std::move(component), configure);
  Register("Raw", name, std::move(raw), configure);
}

}  // namespace bench
