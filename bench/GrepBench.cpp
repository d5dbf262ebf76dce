// Grep over generated text: without a handler against raw regex_grep; with a
// handler that reads only the match, from 1 KB to 100 MB, against raw
// regex_grep with a predicate that reads the match; and Search for a rare
// literal near the end of 100 MB against raw regex_search.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "bench/BenchSupport.h"
#include "bench/Registration.h"

namespace bench {
namespace {

using RegexComponent::CPPStringArray;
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

// A handler that reads the match and its line, as most handlers do, and
// never the text before or after it.
struct MatchReader {
  std::size_t seen = 0;
  void OnGrep(RegexComponent::TObject*, const CPPStringArray& parts, unsigned lineIndex,
              unsigned, bool&) {
    seen += parts[0].size() + lineIndex;
  }
};

void ComponentGrep(benchmark::State& state, std::size_t bytes, bool withHandler) {
  const std::string& text = GeneratedText(bytes);
  RegularExpressionCustom component(nullptr);
  MatchReader reader;
  component.SetExpression(kPattern);
  component.SetStringToMatch(text.c_str());
  if (withHandler) component.OnGrepping = GreppingEvent::Bind<&MatchReader::OnGrep>(&reader);
  unsigned matches = 0;
  for (auto _ : state) matches = component.Grep();
  benchmark::DoNotOptimize(reader.seen);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  if (withHandler) SetMatchCounters(state, matches);
}

// The same walk straight on Boost, with the flags the component hands it;
// with `readMatch`, the predicate makes a string of each match.
void RawGrep(benchmark::State& state, std::size_t bytes, bool readMatch) {
  const std::string& text = GeneratedText(bytes);
  const boost::regex expression = RawExpression();
  const auto flags = RawMatchFlags();
  unsigned matches = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    if (readMatch) {
      matches = boost::regex_grep(
          [&seen](const MatchResults& match) {
            const std::string whole(match[0].first, match[0].second);
            seen += whole.size();
            return true;
          },
          text.data(), text.data() + text.size(), expression, flags);
    } else {
      matches = boost::regex_grep([](const MatchResults&) { return true; }, text.data(),
                                  text.data() + text.size(), expression, flags);
    }
  }
  benchmark::DoNotOptimize(seen);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  if (readMatch) SetMatchCounters(state, matches);
}

constexpr const char* kRareLiteral = "RARE-TOKEN-4711";

// 100 MB of generated lines with the rare literal once, 99 % of the way in.
const std::string& TextWithRareLiteral() {
  static const std::string text = [] {
    std::string t = GeneratedText(100 * kMegabyte);
    const std::size_t at = t.find('\n', t.size() / 100 * 99) + 1;
    t.insert(at, std::string("a line with the ") + kRareLiteral + " in it\n");
    return t;
  }();
  return text;
}

void ComponentSearch(benchmark::State& state) {
  const std::string& text = TextWithRareLiteral();
  RegularExpressionCustom component(nullptr);
  component.SetExpression(kRareLiteral);
  component.SetStringToMatch(text.c_str());
  for (auto _ : state) {
    if (!component.Search()) state.SkipWithError("the rare literal was not found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void RawSearch(benchmark::State& state) {
  const std::string& text = TextWithRareLiteral();
  const boost::regex expression = RawExpression(kRareLiteral);
  const auto flags = RawMatchFlags();
  MatchResults match;
  for (auto _ : state) {
    if (!boost::regex_search(text.data(), text.data() + text.size(), match, expression, flags)) {
      state.SkipWithError("the rare literal was not found");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

std::string SizeName(std::size_t bytes) {
  return bytes >= kMegabyte ? std::to_string(bytes / kMegabyte) + "MB"
                            : std::to_string(bytes / kKilobyte) + "KB";
}

}  // namespace

void RegisterGrepBenchmarks() {
  for (const std::size_t bytes : {1 * kMegabyte, 10 * kMegabyte, 100 * kMegabyte}) {
    RegisterPair(
        "Grep no handler/" + SizeName(bytes),
        [bytes](benchmark::State& s) { ComponentGrep(s, bytes, false); },
        [bytes](benchmark::State& s) { RawGrep(s, bytes, false); },
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });
  }
  for (const std::size_t bytes : {1 * kKilobyte, 10 * kKilobyte, 100 * kKilobyte, 1 * kMegabyte,
                                  10 * kMegabyte, 100 * kMegabyte}) {
    RegisterPair(
        "Grep handler/" + SizeName(bytes),
        [bytes](benchmark::State& s) { ComponentGrep(s, bytes, true); },
        [bytes](benchmark::State& s) { RawGrep(s, bytes, true); },
        [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); });
  }
  RegisterPair("Search rare literal/100MB", ComponentSearch, RawSearch,
               [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });
}

}  // namespace bench
