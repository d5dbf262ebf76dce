#pragma once

// Inputs and engine set-up shared by the benchmarks. Every Raw/ benchmark
// compiles and matches with the flags the component would hand Boost, taken
// from a component in its default state, so both sides of a pair do the same
// engine work.

#include <cstddef>
#include <string>

#include <boost/regex.hpp>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>

namespace bench {

// One match per generated line: "... key id=<line number> and after it".
inline constexpr const char* kPattern = "id=[0-9]+";
inline constexpr std::size_t kKilobyte = std::size_t{1} << 10;
inline constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Returns at least `bytes` bytes of lines of about 60 characters, each holding
// one match of kPattern. Built once per size and kept for the whole run, since
// Google Benchmark calls a benchmark function again for every repetition.
const std::string& GeneratedText(std::size_t bytes);

// Returns the text and flags the component hands Boost for `pattern` under
// its default ExpressionOptions.
RegexComponent::internal::EngineExpression RawEngineExpression(const char* pattern = kPattern);

// Returns the expression the component compiles for `pattern` under its
// default ExpressionOptions.
boost::regex RawExpression(const char* pattern = kPattern);

// Returns the Boost match flags the component uses under its default MatchOptions.
boost::regex_constants::match_flag_type RawMatchFlags();

// Counts the matches of kPattern in `text` with the raw engine.
unsigned CountMatches(const std::string& text);

// Receives the component's events. Each handler only reads its arguments, so
// what a benchmark measures is the cost of raising the event.
struct EventSink {
  void OnMatch(RegexComponent::TObject* sender, const RegexComponent::CPPStringArray& parts,
               unsigned lineIndex, unsigned startOfLine);
  void OnGrep(RegexComponent::TObject* sender, const RegexComponent::CPPStringArray& parts,
              unsigned lineIndex, unsigned startOfLine, bool& bcontinue);
  void OnGrepFile(RegexComponent::TObject* sender, Framework::AnsiString file,
                  const RegexComponent::CPPStringArray& parts,
                  RegexComponent::CPPUnsignedArray positions, bool& bcontinue);
  void OnFindFile(RegexComponent::TObject* sender, Framework::AnsiString file, bool& bcontinue);

  std::size_t seen = 0;  // grows with every event, so no event can be optimised away
};

}  // namespace bench
