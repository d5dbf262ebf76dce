// Grep over generated text: without a handler against raw regex_grep, and
// with a handler, per match, with the share of the suffix copy measured alone.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "bench/BenchSupport.h"
#include "bench/Registration.h"

namespace bench {
namespace {

using RegexComponent::GreppingEvent;
using RegexComponent::MatchResults;
using RegexComponent::RegularExpressionCustom;

// "matches" is the count per call; "per_match" shows time per match
// (an inverted rate), so the table shows both without arithmetic.
void SetMatchCounters(benchmark::State& state, unsigned matches) {
  state.counters["matches"] = matches;
  state.counters["per_match"] = benchmark::Counter(
      matches, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ComponentGrep(benchmark::State& state, std::size_t bytes, bool withHandler) {
  const std::string& text = GeneratedText(bytes);
  RegularExpressionCustom component(nullptr);
  EventSink sink;
  component.SetExpression(kPattern);
  component.SetStringToMatch(text.c_str());
  if (withHandler) component.OnGrepping = GreppingEvent::Bind<&EventSink::OnGrep>(&sink);
  unsigned matches = 0;
  for (auto _ : state) matches = component.Grep();
  benchmark::DoNotOptimize(sink.seen);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  if (withHandler) SetMatchCounters(state, matches);
}

// The same walk straight on Boost, with the flags the component hands it.
void RawGrep(benchmark::State& state, std::size_t bytes) {
  const std::string& text = GeneratedText(bytes);
  const boost::regex expression = RawExpression();
  const auto flags = RawMatchFlags();
  for (auto _ : state) {
    benchmark::DoNotOptimize(boost::regex_grep([](const MatchResults&) { return true; },
                                               text.data(), text.data() + text.size(), expression,
                                               flags));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The raw walk plus the one copy every grep event has to make: the text
// after the match. What the component costs beyond this is its own.
void RawGrepWithSuffixCopy(benchmark::State& state, std::size_t bytes) {
  const std::string& text = GeneratedText(bytes);
  const boost::regex expression = RawExpression();
  const auto flags = RawMatchFlags();
  unsigned matches = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    matches = boost::regex_grep(
        [&seen](const MatchResults& match) {
          // The range constructor copies in one go; sub_match::str() appends
          // one character at a time and would make the baseline slow.
          const std::string suffix(match.suffix().first, match.suffix().second);
          seen += suffix.size();
          return true;
        },
        text.data(), text.data() + text.size(), expression, flags);
  }
  benchmark::DoNotOptimize(seen);
  SetMatchCounters(state, matches);
}

// The suffix copies of every match of the text and nothing else: the share
// of an event that grows with the text.
void SuffixCopyAlone(benchmark::State& state, std::size_t bytes) {
  const std::string& text = GeneratedText(bytes);
  const char* const end = text.data() + text.size();
  std::vector<const char*> matchEnds;
  boost::regex_grep(
      [&matchEnds](const MatchResults& match) {
        matchEnds.push_back(match[0].second);
        return true;
      },
      text.data(), end, RawExpression(), RawMatchFlags());
  for (auto _ : state) {
    for (const char* matchEnd : matchEnds) {
      std::string suffix(matchEnd, end);
      benchmark::DoNotOptimize(suffix.data());
      benchmark::ClobberMemory();
    }
  }
  SetMatchCounters(state, static_cast<unsigned>(matchEnds.size()));
}

std::string SizeName(std::size_t bytes) {
  return bytes >= kMegabyte ? std::to_string(bytes / kMegabyte) + "MB"
                            : std::to_string(bytes / kKilobyte) + "KB";
}

// The largest sizes run only when asked for (see the Makefile's BENCH_LARGE).
bool LargeSizesWanted() {
  const char* large = std::getenv("REGEXCOMPONENT_BENCH_LARGE");
  return large != nullptr && std::string(large) == "1";
}

}  // namespace

void RegisterGrepBenchmarks() {
  std::vector<std::size_t> plainSizes = {1 * kMegabyte, 10 * kMegabyte, 100 * kMegabyte};
  for (const std::size_t bytes : plainSizes) {
    RegisterPair(
        "Grep no handler/" + SizeName(bytes),
        [bytes](benchmark::State& s) { ComponentGrep(s, bytes, false); },
        [bytes](benchmark::State& s) { RawGrep(s, bytes); },
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });
  }

  std::vector<std::size_t> handlerSizes = {1 * kKilobyte, 10 * kKilobyte, 100 * kKilobyte,
                                           1 * kMegabyte};
  if (LargeSizesWanted()) handlerSizes.push_back(10 * kMegabyte);
  for (const std::size_t bytes : handlerSizes) {
    const std::string name = "Grep handler/" + SizeName(bytes);
    // Past 100 KB one call copies gigabytes of suffixes (1 MB: ~9 GB, a quarter
    // of a second; 10 MB: ~900 GB, over a minute), so one call per repetition
    // and fewer repetitions.
    const Configure configure = [bytes](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMicrosecond);
      if (bytes >= kMegabyte) b->Iterations(1)->Repetitions(bytes >= 10 * kMegabyte ? 1 : 3);
    };
    RegisterPair(
        name, [bytes](benchmark::State& s) { ComponentGrep(s, bytes, true); },
        [bytes](benchmark::State& s) { RawGrepWithSuffixCopy(s, bytes); }, configure);
    Register(
        "SuffixCopy", name, [bytes](benchmark::State& s) { SuffixCopyAlone(s, bytes); }, configure);
  }
}

}  // namespace bench
