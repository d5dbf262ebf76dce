// Per-call cost of Match, MatchAll and Search on a short subject, with and
// without a handler, against the same regex_search calls straight on Boost
// (Search also under PerlSyntax, against Boost's Perl flags);
// and the proof that a repeated Search after one compile compiles nothing.

#include <benchmark/benchmark.h>

#include <string>

#include <boost/regex.hpp>

#include "bench/BenchSupport.h"
#include "bench/Registration.h"

namespace bench {
namespace {

using RegexComponent::MatchingEvent;
using RegexComponent::MatchResults;
using RegexComponent::RegularExpressionCustom;

enum class Call { Match, MatchAll, Search };

// A subject on which each call succeeds, so that the handler is raised.
const char* SubjectFor(Call call) {
  switch (call) {
    case Call::Match:
      return "id=123456 and some words after the key";
    case Call::MatchAll:
      return "id=123456";
    case Call::Search:
      return "some words before the key id=123456 and after";
  }
  return "";
}

// The raw engine's counterpart of an event: the caller is handed the results.
[[gnu::noinline]] void RawHandler(const MatchResults& match, std::size_t& seen) {
  seen += match.size();
}

void ComponentCall(benchmark::State& state, Call call, bool withHandler) {
  RegularExpressionCustom component(nullptr);
  EventSink sink;
  component.SetExpression(kPattern);
  component.SetStringToMatch(SubjectFor(call));
  if (withHandler) {
    const MatchingEvent event = MatchingEvent::Bind<&EventSink::OnMatch>(&sink);
    (call == Call::Search ? component.OnSearching : component.OnMatching) = event;
  }
  if (component.ParseExpression()) state.SkipWithError("the pattern does not compile");
  for (auto _ : state) {
    bool found = false;
    switch (call) {
      case Call::Match:
        found = component.Match();
        break;
      case Call::MatchAll:
        found = component.MatchAll();
        break;
      case Call::Search:
        found = component.Search();
        break;
    }
    if (!found) state.SkipWithError("the call found no match");
  }
  benchmark::DoNotOptimize(sink.seen);
}

// regex_search as the component calls it: match_continuous for Match and
// MatchAll, and MatchAll's check that the match reaches the end.
void RawCall(benchmark::State& state, Call call, bool withHandler) {
  const std::string subject = SubjectFor(call);
  const boost::regex expression = RawExpression();
  boost::regex_constants::match_flag_type flags = RawMatchFlags();
  if (call != Call::Search) flags |= boost::regex_constants::match_continuous;
  const char* const begin = subject.data();
  const char* const end = begin + subject.size();
  MatchResults match;
  std::size_t seen = 0;
  for (auto _ : state) {
    bool found = boost::regex_search(begin, end, match, expression, flags);
    if (found && call == Call::MatchAll) found = match[0].second == end;
    if (!found) state.SkipWithError("the call found no match");
    if (withHandler) RawHandler(match, seen);
  }
  benchmark::DoNotOptimize(seen);
}

// Search again and again after one compile. The counter shows the
// compilations per call, which must be 0.
void ComponentRepeatedSearch(benchmark::State& state) {
  RegularExpressionCustom component(nullptr);
  component.SetExpression(kPattern);
  component.SetStringToMatch(SubjectFor(Call::Search));
  component.ParseExpression();
  const unsigned long compilesBefore = component.CompileCount();
  for (auto _ : state) benchmark::DoNotOptimize(component.Search());
  state.counters["compiles/call"] = static_cast<double>(component.CompileCount() - compilesBefore) /
                                    static_cast<double>(state.iterations());
}

void RawPrebuiltSearch(benchmark::State& state) {
  const std::string subject = SubjectFor(Call::Search);
  const boost::regex expression = RawExpression();
  const auto flags = RawMatchFlags();
  MatchResults match;
  for (auto _ : state) {
    benchmark::DoNotOptimize(boost::regex_search(subject.data(), subject.data() + subject.size(),
                                                 match, expression, flags));
  }
  state.counters["compiles/call"] = 0;
}

// What a compile costs, for scale: a new expression before every Search.
void ComponentRecompiledSearch(benchmark::State& state) {
  RegularExpressionCustom component(nullptr);
  component.SetStringToMatch(SubjectFor(Call::Search));
  const unsigned long compilesBefore = component.CompileCount();
  for (auto _ : state) {
    component.SetExpression(kPattern);
    benchmark::DoNotOptimize(component.Search());
  }
  state.counters["compiles/call"] = static_cast<double>(component.CompileCount() - compilesBefore) /
                                    static_cast<double>(state.iterations());
}

void RawRecompiledSearch(benchmark::State& state) {
  const std::string subject = SubjectFor(Call::Search);
  const RegexComponent::internal::EngineExpression engine = RawEngineExpression();
  const auto flags = RawMatchFlags();
  MatchResults match;
  for (auto _ : state) {
    const boost::regex expression(engine.text, engine.flags);
    benchmark::DoNotOptimize(boost::regex_search(subject.data(), subject.data() + subject.size(),
                                                 match, expression, flags));
  }
  state.counters["compiles/call"] = 1;
}

// Search under PerlSyntax with an expression only Perl syntax has (a
// lookbehind, \d), against regex_search with Boost's Perl flags as the
// component passes them.
constexpr const char* kPerlPattern = "(?<=key )id=\\d+";

void ComponentPerlSearch(benchmark::State& state) {
  RegularExpressionCustom component(nullptr);
  component.SetPerlSyntax(true);
  component.SetExpression(kPerlPattern);
  component.SetStringToMatch(SubjectFor(Call::Search));
  if (component.ParseExpression()) state.SkipWithError("the pattern does not compile");
  for (auto _ : state) {
    if (!component.Search()) state.SkipWithError("the call found no match");
  }
}

void RawPerlSearch(benchmark::State& state) {
  const std::string subject = SubjectFor(Call::Search);
  const RegularExpressionCustom defaults(nullptr);
  const RegexComponent::internal::EngineExpression engine =
      RegexComponent::internal::TranslatePerlSyntax(kPerlPattern, defaults.GetFlagOptions());
  const boost::regex expression(engine.text, engine.flags);
  const auto flags = RegexComponent::internal::TranslatePerlMatchFlags(defaults.GetMatchFlags());
  MatchResults match;
  for (auto _ : state) {
    if (!boost::regex_search(subject.data(), subject.data() + subject.size(), match, expression,
                             flags)) {
      state.SkipWithError("the call found no match");
    }
  }
}

}  // namespace

void RegisterCallBenchmarks() {
  const struct {
    Call call;
    const char* name;
  } calls[] = {{Call::Match, "Match"}, {Call::Search, "Search"}, {Call::MatchAll, "MatchAll"}};
  for (const auto& c : calls) {
    for (const bool handler : {false, true}) {
      const std::string name = std::string(c.name) + (handler ? " handler" : " no handler");
      RegisterPair(
          name, [=](benchmark::State& s) { ComponentCall(s, c.call, handler); },
          [=](benchmark::State& s) { RawCall(s, c.call, handler); });
    }
  }
  RegisterPair("Search repeated, compiled once", ComponentRepeatedSearch, RawPrebuiltSearch);
  RegisterPair("Search after SetExpression (compiles)", ComponentRecompiledSearch,
               RawRecompiledSearch);
  RegisterPair("Search PerlSyntax", ComponentPerlSearch, RawPerlSearch);
}

}  // namespace bench
