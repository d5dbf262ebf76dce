#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using BenchmarkBody = std::function<void(benchmark::State&)>;
using Configure = std::function<void(benchmark::internal::Benchmark*)>;

// Registers "<side>/<name>" (side: Component, Raw, or another baseline that
// the ratio table knows), in nanoseconds unless `configure` says otherwise.
// Returns the registered benchmark.
benchmark::internal::Benchmark* Register(const std::string& side, const std::string& name,
                                         BenchmarkBody body, const Configure& configure = {});

// Registers "Component/<name>" and "Raw/<name>" one right after the other,
// so that both run under the same machine load, and applies `configure` to both.
void RegisterPair(const std::string& name, BenchmarkBody component, BenchmarkBody raw,
                  const Configure& configure = {});

// Each file registers its benchmarks; main calls them in this order.
void RegisterCallBenchmarks();
void RegisterGrepBenchmarks();
void RegisterMergeBenchmarks();
void RegisterFileBenchmarks();
void RegisterRxcBenchmarks();

}  // namespace bench
