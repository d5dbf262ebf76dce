// Fuzzes expression, subject, options and match options through Match,
// MatchAll, Search, Grep, Format and Merge. Besides the sanitizers' checks it
// asserts that the operations agree with each other:
//   - a successful Search has Parts whose prefix, match and suffix rebuild the subject;
//   - Grep's first match is Search's match;
//   - Merge copying the text between matches with the format "$&" returns the subject;
//   - Merge rewrites exactly the matches Grep reports, empty ones included: with
//     "<$&>" and copying, its output is rebuilt from Grep's events;
//   - Format and Merge give nothing for a format string they refuse as too deep;
//   - MatchAll succeeds only where Match does, with a match reaching the end.
// The engine's std::runtime_error (a match too complex, or out of its own
// stack) is an allowed outcome of any operation.
//
// Input: options (2 bytes, low first), match options (2 bytes), one byte of
// switches (bit 0: MergeCopy for the merge with the fuzzed format), then
// expression, format string and subject separated by the byte 0x01.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>

namespace {

using RegexComponent::CPPStringArray;
using RegexComponent::RegularExpressionCustom;
using Custom = RegularExpressionCustom;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "operations disagree: %s\n", what);
  std::abort();
}

// Keeps the first grep event and stops the walk there.
struct FirstGrepMatch {
  bool seen = false;
  CPPStringArray parts;
  void OnGrep(RegexComponent::TObject*, const CPPStringArray& p, unsigned, unsigned, bool& go) {
    seen = true;
    parts = p;
    go = false;
  }
};

// Keeps every grep event's match and where it starts in the subject (its
// suffix runs to the end of the subject).
struct AllGrepMatches {
  std::size_t subjectSize = 0;
  std::vector<std::pair<std::string, std::size_t>> matches;
  void OnGrep(RegexComponent::TObject*, const CPPStringArray& p, unsigned, unsigned, bool&) {
    const std::size_t end = subjectSize - p.back().size();
    matches.emplace_back(p[0], end - p[0].size());
  }
  // What Merge with "<$&>" and MergeCopy must write over `subject`.
  std::string Merged(const std::string& subject) const {
    std::string merged;
    std::size_t copied = 0;
    for (const auto& [text, start] : matches) {
      merged += subject.substr(copied, start - copied) + "<" + text + ">";
      copied = start + text.size();
    }
    return merged + subject.substr(copied);
  }
};

// Runs `operation`; returns false when the engine gave up with its runtime_error.
template <typename Operation>
bool Completes(Operation operation) {
  try {
    operation();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

struct Input {
  std::uint16_t options = 0;
  std::uint16_t matches = 0;
  bool mergeCopy = false;
  std::string expression, format, subject;
};

bool Parse(const std::uint8_t* data, std::size_t size, Input& in) {
  if (size < 5) return false;
  in.options = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  in.matches = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
  in.mergeCopy = data[4] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::size_t first = rest.find('\x01');
  if (first == std::string::npos) return false;
  const std::size_t second = rest.find('\x01', first + 1);
  if (second == std::string::npos) return false;
  in.expression = rest.substr(0, first);
  in.format = rest.substr(first + 1, second - first - 1);
  in.subject = rest.substr(second + 1);
  return true;
}

void CheckConsistency(Custom& component) {
  // The component keeps the text up to the first NUL byte; compare with that.
  const std::string subject = component.GetStringToMatch().c_str();
  bool found = false;
  if (!Completes([&] { found = component.Search(); })) return;
  CPPStringArray parts;
  if (found) {
    parts = component.GetMatchingStrings();
    const std::size_t n = parts.size();
    if (n < 4) Fail("too few parts");
    if (!parts[n - 3].empty()) Fail("the entry after the groups is not empty");
    if (parts[n - 2] + parts[0] + parts[n - 1] != subject) Fail("prefix + match + suffix");
  }

  if (!subject.empty()) {
    FirstGrepMatch first;
    component.OnGrepping = RegexComponent::GreppingEvent::Bind<&FirstGrepMatch::OnGrep>(&first);
    unsigned count = 0;
    const bool grepped = Completes([&] { count = component.Grep(); });
    component.OnGrepping = RegexComponent::GreppingEvent();
    if (grepped) {
      if (found != first.seen || count != (found ? 1u : 0u))
        Fail("Grep and Search disagree on finding");
      if (found && first.parts != parts) Fail("Grep's first match is not Search's");
    }
  }

  component.SetFormatString("$&");
  component.SetMergeCopy(true);
  std::string merged;
  if (Completes([&] { component.Merge(merged); }) && merged != subject)
    Fail("Merge with $& and copy");

  if (!subject.empty()) {
    AllGrepMatches all;
    all.subjectSize = subject.size();
    component.OnGrepping = RegexComponent::GreppingEvent::Bind<&AllGrepMatches::OnGrep>(&all);
    const bool grepped = Completes([&] { component.Grep(); });
    component.OnGrepping = RegexComponent::GreppingEvent();
    component.SetFormatString("<$&>");
    if (grepped && Completes([&] { component.Merge(merged); }) && merged != all.Merged(subject))
      Fail("Merge rewrote other matches than Grep reported");
  }

  bool matched = false, matchedAll = false;
  if (Completes([&] { matched = component.Match(); }) &&
      Completes([&] { matchedAll = component.MatchAll(); })) {
    if (matchedAll && !matched) Fail("MatchAll without Match");
    if (matchedAll) {
      const CPPStringArray all = component.GetMatchingStrings();
      if (all[0] != subject) Fail("MatchAll's match is not the whole subject");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (!Parse(data, size, in)) return 0;
  Custom component(nullptr);
  component.SetOptions(Custom::OptionSet::FromBits(in.options));
  component.SetMatches(Custom::MatchSet::FromBits(in.matches));
  component.SetExpression(RegexComponent::AnsiString(in.expression.data(), in.expression.size()));
  component.SetStringToMatch(RegexComponent::AnsiString(in.subject.data(), in.subject.size()));
  if (component.ParseExpression()) {
    // A failed compilation gives quiet failures everywhere.
    if (component.Search() || component.Match() || component.Grep() != 0)
      Fail("invalid expression matched");
    return 0;
  }
  CheckConsistency(component);

  // The fuzzed format, expanded for the stored match and merged over the subject.
  component.SetFormatString(RegexComponent::AnsiString(in.format.data(), in.format.size()));
  component.SetMergeCopy(in.mergeCopy);
  const bool refused = !component.GetFormatError().empty();
  std::string result;
  Completes([&] { component.Format(result); });
  if (refused && !result.empty()) Fail("Format expanded a refused format string");
  Completes([&] { component.Merge(result); });
  if (refused && !result.empty()) Fail("Merge expanded a refused format string");
  return 0;
}
