#include <benchmark/benchmark.h>

#include <string>

#include <boost/regex.hpp>

#include "component/EngineFlags.h"
#include "component/RegularExpressionCustom.h"

namespace {

constexpr const char* kPattern = "id=[0-9]+";

// About `megabytes` MB of lines, each holding one match of kPattern.
std::string GeneratedText(std::size_t megabytes) {
  std::string text;
  text.reserve(megabytes << 20);
  for (unsigned line = 0; text.size() < (megabytes << 20); ++line) {
    text += "some ordinary words before the key id=" + std::to_string(line) + " and after it\n";
  }
  return text;
}

void ComponentGrep(benchmark::State& state) {
  const std::string text = GeneratedText(static_cast<std::size_t>(state.range(0)));
  RegexComponent::RegularExpressionCustom component(nullptr);
  component.SetExpression(kPattern);
  component.SetStringToMatch(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(component.Grep());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same walk straight on Boost, with the flags the component hands it.
void RawGrep(benchmark::State& state) {
  const std::string text = GeneratedText(static_cast<std::size_t>(state.range(0)));
  const RegexComponent::EngineExpression engine = RegexComponent::TranslateSyntax(kPattern, 0x4107);
  const boost::regex expression(engine.text, engine.flags);
  const auto flags = RegexComponent::TranslateMatchFlags(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(boost::regex_grep([](const boost::match_results<const char*>&) { return true; },
                                               text.data(), text.data() + text.size(), expression,
                                               flags));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Each size runs component then raw back to back, so both see the same machine load.
BENCHMARK(ComponentGrep)->Name("Component/Grep no handler MB")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RawGrep)->Name("Raw/Grep no handler MB")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ComponentGrep)->Name("Component/Grep no handler MB")->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(RawGrep)->Name("Raw/Grep no handler MB")->Arg(10)->Unit(benchmark::kMillisecond);
