#pragma once

// Runs the subject-text operations of one component twice, with the literal
// prefilter on (for texts of any length) and off, and compares everything
// they show: Search's result, event, stored parts and format; every Grep
// event with its parts, line, line start, and the format and stored parts
// read inside it; the count; Merge's output; and whether a match exists as
// the file operations ask it. Used by the prefilter fuzz target and by the
// test that replays its corpus.
//
// Input: options (2 bytes, low first), match options (2 bytes), switches
// (1 byte: bit 0 MergeCopy; bits 1-3 the Grep event that clears bcontinue,
// 0 for none; bit 4 PerlSyntax), repeat (1 byte: the subject is the given text 1 + repeat % 64
// times), then expression, format string and subject separated by 0x01.
//
// The engine's std::runtime_error (a match too complex) is an allowed outcome
// of either run of an operation; that operation is then not compared (the
// prefilter hands the engine less text, and so a different budget).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>

namespace prefilter_differential {

using RegexComponent::CPPStringArray;
using Custom = RegexComponent::RegularExpressionCustom;

struct Input {
  std::uint16_t options = 0;
  std::uint16_t matches = 0;
  bool mergeCopy = false;
  bool perlSyntax = false;
  unsigned stopAtEvent = 0;
  std::string expression, format, subject;
};

inline bool Parse(const std::uint8_t* data, std::size_t size, Input& in) {
  if (size < 6) return false;
  in.options = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  in.matches = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
  in.mergeCopy = (data[4] & 1) != 0;
  in.stopAtEvent = (data[4] >> 1) & 7;
  in.perlSyntax = (data[4] & 0x10) != 0;
  const unsigned repeat = 1 + data[5] % 64;
  const std::string rest(reinterpret_cast<const char*>(data + 6), size - 6);
  const std::size_t first = rest.find('\x01');
  if (first == std::string::npos) return false;
  const std::size_t second = rest.find('\x01', first + 1);
  if (second == std::string::npos) return false;
  in.expression = rest.substr(0, first);
  in.format = rest.substr(first + 1, second - first - 1);
  const std::string piece = rest.substr(second + 1);
  for (unsigned i = 0; i < repeat; ++i) in.subject += piece;
  return true;
}

// One operation's observable outcome; `gaveUp` when the engine threw.
struct Outcome {
  bool gaveUp = false;
  std::string shown;
};

inline void Append(std::string& out, const std::string& text) {
  out += std::to_string(text.size()) + ':' + text + ',';
}

inline std::string Shown(const CPPStringArray& parts) {
  std::string out = "[";
  for (const std::string& part : parts) Append(out, part);
  return out + "]";
}

// Records what the events show.
struct Recorder {
  std::string shown;
  unsigned events = 0;
  unsigned stopAtEvent = 0;
  void OnMatch(RegexComponent::TObject* sender, const CPPStringArray& parts, unsigned line,
               unsigned start) {
    auto& component = *static_cast<Custom*>(sender);
    shown += "event " + Shown(parts) + ' ' + std::to_string(line) + ' ' + std::to_string(start);
    std::string formatted;
    component.Format(formatted);
    Append(shown, formatted);
    if (component.GetMatchingStrings() != parts) shown += " stored parts differ!";
    shown += '\n';
  }
  void OnGrep(RegexComponent::TObject* sender, const CPPStringArray& parts, unsigned line,
              unsigned start, bool& go) {
    OnMatch(sender, parts, line, start);
    if (++events == stopAtEvent) go = false;
  }
};

template <typename Operation>
Outcome Observe(Operation operation) {
  Outcome outcome;
  try {
    outcome.shown = operation();
  } catch (const std::runtime_error&) {
    outcome.gaveUp = true;
  }
  return outcome;
}

// Every operation's outcome, with the prefilter on or off.
// Turns the prefilter on for texts of any length, or off, while it lives.
class PrefilterSetting {
 public:
  explicit PrefilterSetting(bool on)
      : enabled_(RegexComponent::internal::PrefilterEnabled()),
        minimum_(RegexComponent::internal::PrefilterMinimumText()) {
    RegexComponent::internal::SetPrefilterEnabled(on);
    RegexComponent::internal::SetPrefilterMinimumText(0);
  }
  ~PrefilterSetting() {
    RegexComponent::internal::SetPrefilterEnabled(enabled_);
    RegexComponent::internal::SetPrefilterMinimumText(minimum_);
  }
  PrefilterSetting(const PrefilterSetting&) = delete;
  PrefilterSetting& operator=(const PrefilterSetting&) = delete;

 private:
  bool enabled_;
  std::size_t minimum_;
};

inline std::vector<Outcome> RunAll(const Input& in, bool prefilter) {
  const PrefilterSetting setting(prefilter);
  Custom component(nullptr);
  Recorder recorder;
  recorder.stopAtEvent = in.stopAtEvent;
  component.SetPerlSyntax(in.perlSyntax);
  component.SetOptions(Custom::OptionSet::FromBits(in.options));
  component.SetMatches(Custom::MatchSet::FromBits(in.matches));
  component.SetExpression(RegexComponent::AnsiString(in.expression.data(), in.expression.size()));
  component.SetStringToMatch(RegexComponent::AnsiString(in.subject.data(), in.subject.size()));
  component.SetFormatString(RegexComponent::AnsiString(in.format.data(), in.format.size()));
  component.SetMergeCopy(in.mergeCopy);
  component.OnSearching = RegexComponent::MatchingEvent::Bind<&Recorder::OnMatch>(&recorder);
  component.OnGrepping = RegexComponent::GreppingEvent::Bind<&Recorder::OnGrep>(&recorder);
  std::vector<Outcome> outcomes;
  outcomes.push_back(Observe([&] {
    recorder.shown.clear();
    const bool found = component.Search();
    std::string formatted;
    component.Format(formatted);
    std::string shown = recorder.shown + (found ? "found " : "none ");
    Append(shown, formatted);
    return shown + Shown(component.GetMatchingStrings());
  }));
  outcomes.push_back(Observe([&] {
    recorder.shown.clear();
    const unsigned count = component.Grep();
    return recorder.shown + "count " + std::to_string(count);
  }));
  outcomes.push_back(Observe([&] {
    std::string merged;
    component.Merge(merged);
    return merged;
  }));
  // The file operations' question, over the same text: is there a match?
  outcomes.push_back(Observe([&] {
    const std::string subject = component.GetStringToMatch().c_str();
    const unsigned syntax = component.GetFlagOptions();
    const RegexComponent::internal::EngineExpression engine =
        RegexComponent::internal::TranslateSyntax(in.expression, syntax, in.perlSyntax);
    boost::regex expression;
    expression.assign(engine.text, engine.flags | boost::regex_constants::no_except);
    if (in.expression.empty() || expression.status() != 0) return std::string("invalid");
    const auto flags =
        RegexComponent::internal::TranslateMatchFlags(component.GetMatchFlags(), in.perlSyntax);
    const auto filter =
        prefilter ? RegexComponent::internal::LiteralPrefilter::Analyse(engine, expression)
                  : nullptr;
    const char* first = subject.data();
    return std::string(RegexComponent::internal::PrefilteredFind(
                           filter.get(), first, first + subject.size(), expression, flags)
                           ? "found"
                           : "none");
  }));
  return outcomes;
}

// Returns the name of the first operation whose outcomes differ, or null.
inline const char* FirstDifference(const std::vector<Outcome>& on,
                                   const std::vector<Outcome>& off) {
  static const char* const kNames[] = {"Search", "Grep", "Merge", "Find"};
  for (std::size_t i = 0; i < on.size() && i < off.size(); ++i) {
    if (on[i].gaveUp || off[i].gaveUp) continue;
    if (on[i].shown != off[i].shown) return kNames[i];
  }
  return nullptr;
}

}  // namespace prefilter_differential
