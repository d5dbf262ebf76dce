// The additions beside the classic surface: group names, Split and Merge
// with an OnReplacing handler. Each walks the matches exactly as Grep does
// (WalkMatches with the same flags), so all of them agree on which matches a
// text has.

#include <RegexComponent/RegularExpressionCustom.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include <RegexComponent/internal/GrepWalk.h>
#include <RegexComponent/internal/LineCounter.h>
#include <RegexComponent/internal/MatchWalk.h>
#include <RegexComponent/internal/ScopedAssign.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>
#include <RegexComponent/internal/syntax/GroupNames.h>

namespace RegexComponent {

using internal::GroupNameTable;
using internal::LineCounter;
using internal::LinePosition;
using internal::ScanGroupNames;
using internal::ScopedAssign;
using internal::TranslateMatchFlags;
using internal::WalkMatches;

namespace {

// Returns the scan of an expression whose compilation counted `entries`
// entries (groups and the whole match), or nothing when names cannot come
// from it: only Perl syntax has them, and a scan that does not count the
// groups Boost counted would put names on the wrong indexes.
std::optional<GroupNameTable> TrustedNames(const std::string& expression, bool perlSyntax,
                                           std::size_t entries) {
  if (!perlSyntax) return std::nullopt;
  GroupNameTable table = ScanGroupNames(expression);
  if (table.byIndex.size() != entries) return std::nullopt;
  return table;
}

}  // namespace

std::vector<std::string> RegularExpressionCustom::GroupNames() {
  if (ParseExpression()) return {};
  const std::size_t entries = FCompiledExpression.mark_count() + 1;
  std::optional<GroupNameTable> table =
      TrustedNames(FExpression, FPerlSyntax && !FExpressionOptions.Contains(Literals), entries);
  return table ? std::move(table->byIndex) : std::vector<std::string>(entries);
}

int RegularExpressionCustom::GroupIndex(const std::string& name) {
  if (ParseExpression()) return -1;
  const std::optional<GroupNameTable> table =
      TrustedNames(FExpression, FPerlSyntax && !FExpressionOptions.Contains(Literals),
                   FCompiledExpression.mark_count() + 1);
  if (!table) return -1;
  // The full list, not byIndex: under (?|...) several names share an index.
  int found = -1;
  for (const auto& [groupName, index] : table->named) {
    if (groupName == name && (found < 0 || static_cast<int>(index) < found)) {
      found = static_cast<int>(index);
    }
  }
  return found;
}

unsigned RegularExpressionCustom::Split(CPPStringArray& pieces, unsigned limit) {
  pieces.clear();
  if (FStringToMatch->empty() || ParseExpression()) return 0;
  const Subject subject = FStringToMatch;
  const char* const begin = subject->data();
  const char* const end = begin + subject->size();
  CPPStringArray found;
  const char* pieceStart = begin;
  if (limit != 1) {
    WalkMatches(begin, end, FCompiledExpression, TranslateMatchFlags(GetMatchFlags(), FPerlSyntax),
                [&](const MatchResults& match) {
                  found.emplace_back(pieceStart, match[0].first);
                  pieceStart = match[0].second;
                  return limit == 0 || found.size() + 1 < limit;
                });
  }
  found.emplace_back(pieceStart, end);
  pieces = std::move(found);
  return static_cast<unsigned>(pieces.size());
}

void RegularExpressionCustom::MergeWithHandler(std::string& result) {
  if (FStringToMatch->empty() || ParseExpression()) return;
  const boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  // As in Grep, the walk keeps what it started with: a handler may assign
  // StringToMatch, Expression or FormatString and run other operations.
  const Subject subject = FStringToMatch;
  const boost::regex expression = FCompiledExpression;
  const std::string format = FFormatString;
  const bool copy = FMergeCopy;
  const char* const begin = subject->data();
  const char* const end = begin + subject->size();
  // Parts of the events share the walked text, as Grep's do.
  GrepWalk walk{subject, LineCounter(begin)};
  const ScopedAssign<GrepWalk*> activeWalk(FGrepWalk, &walk);
  std::string text;
  const char* copiedTo = begin;
  WalkMatches(begin, end, expression, flags, [&](const MatchResults& match) {
    std::string replacement;
    if (!format.empty()) {
      match.format(std::back_inserter(replacement), format.c_str(),
                   boost::regex_constants::format_all, expression);
    }
    bool bcontinue = true;
    if (OnReplacing) {
      // Cleared again when the handler returns or throws: the engine
      // destroys `match` as soon as we leave.
      const ScopedAssign<const MatchResults*> current(FCurrentMatch, &match);
      const ScopedAssign<const std::shared_ptr<const void>*> currentText(FCurrentText, &walk.text);
      const LinePosition line = walk.lines.At(match[0].first);
      OnReplacing(this, EventParts(match, walk.text), line.index, line.start, replacement,
                  bcontinue);
    }
    if (copy) text.append(copiedTo, match[0].first);
    text += replacement;
    copiedTo = match[0].second;
    return bcontinue;
  });
  if (copy) text.append(copiedTo, end);
  result = std::move(text);
}

}  // namespace RegexComponent
