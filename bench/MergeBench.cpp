// Merge with and without MergeCopy against raw regex_merge with the flags
// the component passes.

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

#include <boost/regex.hpp>

#include "bench/BenchSupport.h"
#include "bench/Registration.h"

namespace bench {
namespace {

// Boost's format syntax reads $& as the whole match, so "id=7" becomes "<id=7>".
constexpr const char* kFormat = "<$&>";

void ComponentMerge(benchmark::State& state, std::size_t bytes, bool copy) {
  const std::string& text = GeneratedText(bytes);
  RegexComponent::RegularExpressionCustom component(nullptr);
  component.SetExpression(kPattern);
  component.SetStringToMatch(text.c_str());
  component.SetFormatString(kFormat);
  component.SetMergeCopy(copy);
  // result lives outside the loop, so each Merge overwrites the previous iteration's output rather
  // than starting from a new string.
  std::string result;
  for (auto _ : state) {
    component.Merge(result);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RawMerge(benchmark::State& state, std::size_t bytes, bool copy) {
  const std::string& text = GeneratedText(bytes);
  const boost::regex expression = RawExpression();
  // format_all is added to the component's default match flags, matching what the component passes
  // to regex_merge.
  boost::regex_constants::match_flag_type flags =
      RawMatchFlags() | boost::regex_constants::format_all;
  // format_no_copy drops the text between matches. The line "...key id=7 and after it" then yields
  // only "<id=7>", while copy mode keeps the whole line with the match wrapped.
  if (!copy) flags |= boost::regex_constants::format_no_copy;
  std::string result;
  for (auto _ : state) {
    // Built afresh and moved out, as a caller receiving a new text would.
    std::string merged;
    boost::regex_merge(std::back_inserter(merged), text.data(), text.data() + text.size(),
                       expression, kFormat, flags);
    // Assigning the fresh string mirrors a caller receiving new text each call, so the raw side
    // pays the allocation the component pays too.
    result = std::move(merged);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

void RegisterMergeBenchmarks() {
  // This registers four pairs, named "Merge no copy/1MB", "Merge copy/1MB", "Merge no copy/10MB"
  // and "Merge copy/10MB".
  for (const std::size_t megabytes : {1, 10}) {
    for (const bool copy : {false, true}) {
      const std::size_t bytes = megabytes * kMegabyte;
      RegisterPair(
          std::string("Merge ") + (copy ? "copy/" : "no copy/") + std::to_string(megabytes) + "MB",
          [=](benchmark::State& s) { ComponentMerge(s, bytes, copy); },
          [=](benchmark::State& s) { RawMerge(s, bytes, copy); },
          [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });
    }
  }
}

}  // namespace bench
