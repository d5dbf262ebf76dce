/*
 * Builds the shared benchmark input and reproduces, straight on Boost, the expression and match
 * flags that a default-state RegularExpressionCustom produces. Raw benchmarks therefore do the
 * same engine work as the component. EventSink handlers fold their arguments into one counter.
 */
#include "bench/BenchSupport.h"

#include <map>

namespace bench {

const std::string& GeneratedText(std::size_t bytes) {
  static std::map<std::size_t, std::string> texts;
  // operator[] inserts an empty string the first time a size is asked for, so an empty entry means
  // the text is not built yet. The map is never cleared, so returned references stay valid for the
  // whole run.
  std::string& text = texts[bytes];
  if (!text.empty()) return text;
  // The loop stops only after the text reaches `bytes`, so the last line overshoots by up to about
  // one line of roughly 55 characters. The extra 100 bytes keep that final append from
  // reallocating.
  text.reserve(bytes + 100);
  for (unsigned line = 0; text.size() < bytes; ++line) {
    text += "some ordinary words before the key id=" + std::to_string(line) + " and after it\n";
  }
  return text;
}

RegexComponent::internal::EngineExpression RawEngineExpression(const char* pattern) {
  // A component built with a null owner and left untouched supplies the default options. The raw
  // side reuses these instead of restating them.
  const RegexComponent::RegularExpressionCustom defaults(nullptr);
  return RegexComponent::internal::TranslateSyntax(pattern, defaults.GetFlagOptions());
}

boost::regex RawExpression(const char* pattern) {
  const RegexComponent::internal::EngineExpression engine = RawEngineExpression(pattern);
  return boost::regex(engine.text, engine.flags);
}

boost::regex_constants::match_flag_type RawMatchFlags() {
  const RegexComponent::RegularExpressionCustom defaults(nullptr);
  return RegexComponent::internal::TranslateMatchFlags(defaults.GetMatchFlags());
}

unsigned CountMatches(const std::string& text) {
  // The predicate always returns true, so regex_grep visits every match. Its return value is the
  // match count, for example one per generated line.
  return boost::regex_grep([](const boost::match_results<const char*>&) { return true; },
                           text.data(), text.data() + text.size(), RawExpression(),
                           RawMatchFlags());
}

void EventSink::OnMatch(RegexComponent::TObject*, const RegexComponent::CPPStringArray& parts,
                        unsigned lineIndex, unsigned) {
  // Adding argument sizes keeps each handler dependent on what the event delivers.
  seen += parts.size() + lineIndex;
}

void EventSink::OnGrep(RegexComponent::TObject*, const RegexComponent::CPPStringArray& parts,
                       unsigned lineIndex, unsigned, bool&) {
  seen += parts.size() + lineIndex;
}

void EventSink::OnGrepFile(RegexComponent::TObject*, Framework::AnsiString,
                           const RegexComponent::CPPStringArray& parts,
                           RegexComponent::CPPUnsignedArray positions, bool&) {
  seen += parts.size() + positions.size();
}

void EventSink::OnFindFile(RegexComponent::TObject*, Framework::AnsiString file, bool&) {
  seen += file.Length();
}

}  // namespace bench
