#include <RegexComponent/RegularExpressionCustom.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include <RegexComponent/OptionElements.h>
#include <RegexComponent/internal/FlagWord.h>
#include <RegexComponent/internal/FormatNesting.h>
#include <RegexComponent/internal/GrepWalk.h>
#include <RegexComponent/internal/LineCounter.h>
#include <RegexComponent/internal/MatchParts.h>
#include <RegexComponent/internal/MatchWalk.h>
#include <RegexComponent/internal/OptionRules.h>
#include <RegexComponent/internal/ScopedAssign.h>
#include <RegexComponent/internal/files/FileOperationLock.h>
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>
#include <RegexComponent/internal/syntax/Escape.h>
#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent {

using internal::ApplyMatchRules;
using internal::ApplyOptionRules;
using internal::CallerOffset;
using internal::ElementsOnly;
using internal::EngineExpression;
using internal::EscapeForSyntax;
using internal::FlagWord;
using internal::FormatNestingDepth;
using internal::LineCounter;
using internal::LinePosition;
using internal::LiteralPrefilter;
using internal::PartText;
using internal::PartView;
using internal::PrefilteredGrep;
using internal::PrefilteredSearch;
using internal::PrefilterEnabled;
using internal::PrefilterMinimumText;
using internal::ScopedAssign;
using internal::TranslateMatchFlags;
using internal::TranslateSyntax;
using internal::WalkMatches;
namespace prefilter_detail = internal::prefilter_detail;

namespace {

using Custom = RegularExpressionCustom;
using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;

bool HoldsMatch(const MatchResults* m) { return m != nullptr && !m->empty() && (*m)[0].matched; }

// Appends views of the texts of `m`, which holds a match, in the layout
// GetMatchingStrings documents. Runs once per grep event: kept to a few
// stores per element.
void AppendViews(CPPStringArray& parts, const MatchResults& m) {
  parts.reserve(m.size() + 3);
  for (const boost::sub_match<const char*>& part : m) parts.AppendView(PartView(part));
  // The entry one past the last group never takes part: its empty text is
  // part of the layout handlers rely on.
  parts.AppendView(std::string_view());
  parts.AppendView(PartView(m.prefix()));
  parts.AppendView(PartView(m.suffix()));
}

// Element i of the layout above, read from the results `source` points to.
std::string_view ReadPart(const void* source, std::size_t i) {
  const MatchResults& m = *static_cast<const MatchResults*>(source);
  const std::size_t entries = m.size();
  if (i < entries) return PartView(m.begin()[static_cast<std::ptrdiff_t>(i)]);
  if (i == entries) return std::string_view();
  return PartView(i == entries + 1 ? m.prefix() : m.suffix());
}

// Appends the texts of `m` in the same layout: as views when `parts` shares
// the text they lie in, else as copies; all empty without a match.
void AppendParts(CPPStringArray& parts, const MatchResults* m, bool asViews) {
  if (!HoldsMatch(m)) {
    const std::size_t entries = (m != nullptr && !m->empty()) ? m->size() : 1;
    for (std::size_t i = 0; i < entries + 3; ++i) parts.AppendView(std::string_view());
    return;
  }
  if (asViews) return AppendViews(parts, *m);
  const std::size_t entries = m->size();
  parts.reserve(entries + 3);
  for (std::size_t i = 0; i <= entries; ++i) parts.push_back(PartText((*m)[static_cast<int>(i)]));
  parts.push_back(PartText(m->prefix()));
  parts.push_back(PartText(m->suffix()));
}

}  // namespace

RegularExpressionCustom::RegularExpressionCustom(TComponent* owner)
    : TComponent(owner),
      FLocale(std::locale()),
      FStringToMatch(std::make_shared<const std::string>()) {
  internal::CreateFileOperationLock();
  // The defaults go straight into the fields: the writers' rules would not
  // leave this set as it stands.
  FExpressionOptions = DefaultExpressionOptions();
  FMatchOptions = DefaultMatchOptions();
}

RegularExpressionCustom::OptionSet RegularExpressionCustom::DefaultExpressionOptions() {
  OptionSet set;
  set << CharacterClasses << Intervals << BackReferences << NoLocaleSpecificCollation
      << EscapeInCharacterSets << Normal;
  return set;
}

RegularExpressionCustom::MatchSet RegularExpressionCustom::DefaultMatchOptions() {
  MatchSet set;
  set << MatchDefault;
  return set;
}

RegularExpressionCustom::~RegularExpressionCustom() = default;

namespace {
TComponent* CreateCustom(TComponent* owner) { return new RegularExpressionCustom(owner); }
}  // namespace

// Never registered on the palette, so it publishes only what the base does.
const Framework::TMetaClass RegularExpressionCustom::ClassInfo = {
    "RegularExpressionCustom", "RegularExpressionCustom", &CreateCustom,
    &TComponent::InheritedProperties};

AnsiString RegularExpressionCustom::GetExpression() const { return FExpression.c_str(); }

void RegularExpressionCustom::SetExpression(AnsiString value) {
  FExpression = value.c_str();
  FExpressionParsed = false;
}

AnsiString RegularExpressionCustom::GetStringToMatch() const { return FStringToMatch->c_str(); }
void RegularExpressionCustom::SetStringToMatch(AnsiString value) {
  FStringToMatch = std::make_shared<const std::string>(value.c_str());
}
AnsiString RegularExpressionCustom::GetFilesToMatch() const { return FFilesToMatch.c_str(); }
void RegularExpressionCustom::SetFilesToMatch(AnsiString value) { FFilesToMatch = value.c_str(); }
AnsiString RegularExpressionCustom::GetFormatString() const { return FFormatString.c_str(); }
void RegularExpressionCustom::SetFormatString(AnsiString value) {
  FFormatString = value.c_str();
  FFormatNesting = FormatNestingDepth(FFormatString);
}

std::string RegularExpressionCustom::GetFormatError() const {
  if (FFormatNesting <= MaxFormatNesting) return std::string();
  return "format string nested too deeply: " + std::to_string(FFormatNesting) +
         " levels of groups and conditionals, at most " + std::to_string(MaxFormatNesting);
}

// The rules live in OptionRules.cpp. A form load stores the sets as saved.
void RegularExpressionCustom::SetOptions(OptionSet value) {
  value = ElementsOnly(value);
  if (value == FExpressionOptions) return;
  FExpressionParsed = false;
  const bool loading = ComponentState().Contains(Framework::csLoading);
  FExpressionOptions = loading ? value : ApplyOptionRules(value, FExpressionOptions);
}

void RegularExpressionCustom::SetMatches(MatchSet value) {
  value = ElementsOnly(value);
  const bool loading = ComponentState().Contains(Framework::csLoading);
  FMatchOptions = loading ? value : ApplyMatchRules(value, FMatchOptions);
}

unsigned int RegularExpressionCustom::GetFlagOptions() const {
  return FlagWord(FExpressionOptions, kOptionElements);
}

unsigned int RegularExpressionCustom::GetMatchFlags() const {
  return FlagWord(FMatchOptions, kMatchElements);
}

bool RegularExpressionCustom::ParseExpression() {
  if (FExpressionParsed) return ConvertREXResult(FCompileStatus);
  if (FExpression.empty()) return true;
  return ConvertREXResult(CompileExpression() ? 0 : FCompileStatus);
}

// Compiles FExpression and records the outcome. Returns true on success.
bool RegularExpressionCustom::CompileExpression() {
  const unsigned syntax = GetFlagOptions();
  const EngineExpression engine = TranslateSyntax(FExpression, syntax, FPerlSyntax);
  FCompiledExpression.imbue(FLocale);
  ++compileCount_;
  FCompileErrorOffset = -1;
  // Compiled with exceptions on: only the exception says where Boost stopped.
  // The code it carries is the one a no_except compile would have stored,
  // and a failed assign leaves the freshly imbued (empty) expression behind.
  try {
    FCompiledExpression.assign(engine.text.data(), engine.text.data() + engine.text.size(),
                               engine.flags);
    FCompileStatus = static_cast<unsigned>(FCompiledExpression.status());
  } catch (const boost::regex_error& e) {
    FCompileStatus = static_cast<unsigned>(e.code());
    const std::ptrdiff_t at = std::max<std::ptrdiff_t>(e.position(), 0);
    FCompileErrorOffset = static_cast<std::ptrdiff_t>(
        CallerOffset(FExpression, syntax, FPerlSyntax, static_cast<std::size_t>(at)));
  }
  FExpressionParsed = true;
  FPrefilter.reset();
  FPrefilterRead = false;
  return FCompileStatus == 0;
}

std::shared_ptr<const LiteralPrefilter> RegularExpressionCustom::PrefilterFor(
    std::size_t textSize) {
  if (textSize < PrefilterMinimumText() || !PrefilterEnabled()) return nullptr;
  if (!FPrefilterRead) {
    // Compiled from the same text and options, as nothing has changed them
    // since the compilation (that would have made the expression stale).
    FPrefilter = LiteralPrefilter::Analyse(
        TranslateSyntax(FExpression, GetFlagOptions(), FPerlSyntax), FCompiledExpression);
    FPrefilterRead = true;
  }
  return FPrefilter;
}

std::string RegularExpressionCustom::GetExpressionError() const {
  if (!FExpressionParsed || FCompileStatus == 0) return std::string();
  boost::regex_traits<char> traits;
  traits.imbue(FCompiledExpression.getloc());
  return traits.error_string(static_cast<boost::regex_constants::error_type>(FCompileStatus));
}

std::ptrdiff_t RegularExpressionCustom::GetExpressionErrorOffset() const {
  return FExpressionParsed && FCompileStatus != 0 ? FCompileErrorOffset : -1;
}

std::string RegularExpressionCustom::Escape(const std::string& text, OptionSet options,
                                            bool perlSyntax) {
  return EscapeForSyntax(text, FlagWord(options, kOptionElements), perlSyntax);
}

std::vector<ExpressionToken> RegularExpressionCustom::Tokens(const std::string& expression,
                                                             OptionSet options, bool perlSyntax) {
  return internal::Tokenize(expression,
                            internal::DialectOf(FlagWord(options, kOptionElements), perlSyntax));
}

void RegularExpressionCustom::SetExpressionLocale(const std::locale& locale) { FLocale = locale; }

unsigned RegularExpressionCustom::NumberOfSubexpressions() const {
  if (!FExpressionParsed) return 0;
  // Boost's count leaves out the whole match, and means nothing after a failure.
  return FCompileStatus == 0 ? static_cast<unsigned>(FCompiledExpression.mark_count()) + 1 : 0;
}

bool RegularExpressionCustom::Match() { return RunMatch(false, false, OnMatching); }
bool RegularExpressionCustom::MatchAll() { return RunMatch(false, true, OnMatching); }
bool RegularExpressionCustom::Search() { return RunMatch(true, false, OnSearching); }

bool RegularExpressionCustom::RunMatch(bool anywhere, bool wholeText, const MatchingEvent& event) {
  if (ParseExpression()) return false;
  // The new results replace the old ones whatever the outcome, and keep the
  // subject they point into alive.
  FMatchResults = std::make_unique<StoredMatch>(StoredMatch{FStringToMatch, MatchResults()});
  const char* begin = FMatchResults->subject->data();
  const char* end = begin + FMatchResults->subject->size();
  boost::regex_constants::match_flag_type flags = TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  if (!anywhere) flags |= boost::regex_constants::match_continuous;
  const MatchResults& m = FMatchResults->results;
  // Match and MatchAll try the first position only; a search may skip text.
  const std::shared_ptr<const LiteralPrefilter> filter =
      anywhere ? PrefilterFor(FMatchResults->subject->size()) : nullptr;
  if (!PrefilteredSearch(filter.get(), begin, end, FMatchResults->results, FCompiledExpression,
                         flags)) {
    return false;
  }
  if (wholeText && m[0].second != end) return false;
  if (event) {
    // While the handler runs, GetMatchingStrings and Format read this call's
    // match, also inside a grep's handler and after the handler has started
    // another match operation, which replaces the stored results: it gets
    // its own copy, which the text it points into outlives. The enclosing
    // event's match comes back when the handler returns.
    const StoredMatch reported = *FMatchResults;
    const std::shared_ptr<const void> text = reported.subject;
    ScopedAssign<const MatchResults*> current(FCurrentMatch, &reported.results);
    ScopedAssign<const std::shared_ptr<const void>*> currentText(FCurrentText, &text);
    const LinePosition line = LineCounter(begin).At(m[0].first);
    event(this, EventParts(reported.results, text), line.index, line.start);
  }
  return true;
}

const MatchResults* RegularExpressionCustom::CurrentResults() const {
  if (FCurrentMatch != nullptr) return FCurrentMatch;
  return FMatchResults ? &FMatchResults->results : nullptr;
}

// Parts read from `match` only where the handler asks, borrowing the walk's
// share of the text: an event costs no copy of any part the handler does not
// read, and no work at all for one it does not look at. Returned as a
// prvalue, so that the borrowing array reaches the handler without a move.
CPPStringArray RegularExpressionCustom::EventParts(const MatchResults& match,
                                                   const std::shared_ptr<const void>& text) {
  const std::size_t count = match.size() + 3;
  if (count <= CPPStringArray::kInlineElements) {
    return CPPStringArray(CPPStringArray::Borrowing{}, &text, &match, &ReadPart, count);
  }
  CPPStringArray parts(text);
  AppendViews(parts, match);
  return parts;
}

CPPStringArray RegularExpressionCustom::GetMatchingStrings() const {
  // The array shares the text its match lies in. A grep's match without a
  // running Grep (the predicate called from outside) lies in text the
  // component does not own: copy it.
  std::shared_ptr<const void> text;
  if (FCurrentMatch != nullptr) {
    if (FCurrentText != nullptr) text = *FCurrentText;
  } else if (FMatchResults) {
    text = FMatchResults->subject;
  }
  const bool asViews = text != nullptr;
  CPPStringArray parts(std::move(text));
  AppendParts(parts, CurrentResults(), asViews);
  return parts;
}

unsigned RegularExpressionCustom::Grep() {
  if (FStringToMatch->empty()) return 0;
  if (ParseExpression()) return 0;
  const boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  // The walk holds its own references to the text and the compiled program:
  // a handler may assign StringToMatch or Expression and run other operations
  // on this component while the engine is still walking.
  const Subject subject = FStringToMatch;
  const boost::regex expression = FCompiledExpression;
  const std::shared_ptr<const LiteralPrefilter> filter = PrefilterFor(subject->size());
  GrepWalk walk{subject, LineCounter(subject->data())};
  ScopedAssign<GrepWalk*> activeWalk(FGrepWalk, &walk);
  FGrepPredicate = GrepPredicate::Bind<&RegularExpressionCustom::GrepCallbackPredicate>(this);
  // A literal makes every match non-empty, so the prefiltered walk never
  // takes the engine's step after an empty match (see MatchWalk.h).
  if (filter) {
    return PrefilteredGrep(filter.get(), FGrepPredicate, subject->data(),
                           subject->data() + subject->size(), expression, flags);
  }
  return WalkMatches(subject->data(), subject->data() + subject->size(), expression, flags,
                     FGrepPredicate);
}

bool RegularExpressionCustom::GrepCallbackPredicate(const MatchResults& match) {
  bool bcontinue = true;
  // Cleared again when this returns or a handler's exception passes through:
  // the engine destroys `match` as soon as we leave.
  ScopedAssign<const MatchResults*> current(FCurrentMatch, &match);
  ScopedAssign<const std::shared_ptr<const void>*> currentText(
      FCurrentText, FGrepWalk != nullptr ? &FGrepWalk->text : nullptr);
  if (OnGrepping) {
    if (FGrepWalk == nullptr) {
      OnGrepping(this, GetMatchingStrings(), 1, 0, bcontinue);
    } else {
      const LinePosition line = FGrepWalk->lines.At(match.begin()->first);
      OnGrepping(this, EventParts(match, FGrepWalk->text), line.index, line.start, bcontinue);
    }
  }
  return bcontinue;
}

void RegularExpressionCustom::Format(std::string& result) const {
  result.clear();
  if (FFormatString.empty() || FFormatNesting > MaxFormatNesting) return;
  const MatchResults* m = CurrentResults();
  if (!HoldsMatch(m)) return;
  // The format's case conversions follow this component's locale, which an
  // otherwise empty expression object carries to the engine.
  boost::regex localeCarrier;
  localeCarrier.imbue(FLocale);
  std::string text;
  m->format(std::back_inserter(text), FFormatString.c_str(), boost::regex_constants::format_all,
            localeCarrier);
  result = std::move(text);
}

void RegularExpressionCustom::Merge(std::string& result) {
  result.clear();
  if (FFormatNesting > MaxFormatNesting) return;
  if (OnReplacing) {
    MergeWithHandler(result);
    return;
  }
  if (FFormatString.empty() || FStringToMatch->empty()) return;
  if (ParseExpression()) return;
  const boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  const Subject subject = FStringToMatch;
  const char* const end = subject->data() + subject->size();
  const std::shared_ptr<const LiteralPrefilter> filter = PrefilterFor(subject->size());
  if (prefilter_detail::Applies(filter.get(), flags) &&
      !filter->Occurs(std::string_view(*subject))) {
    // No match anywhere: what the walk below would give without running it.
    prefilter_detail::CountSkippedText(subject->data(), end);
    if (FMergeCopy) result = *subject;
    return;
  }
  std::string text;
  const char* copied = subject->data();  // the text up to here is written or skipped
  // Each match is formatted as Boost's merge formats it: every format
  // feature, and the locale of the compiled expression.
  WalkMatches(subject->data(), end, FCompiledExpression, flags, [&](const MatchResults& match) {
    if (FMergeCopy && copied < match[0].first) text.append(copied, match[0].first);
    match.format(std::back_inserter(text), FFormatString.c_str(),
                 boost::regex_constants::format_all, FCompiledExpression);
    copied = match[0].second;
    return true;
  });
  if (FMergeCopy) text.append(copied, end);
  result = std::move(text);
}

}  // namespace RegexComponent
