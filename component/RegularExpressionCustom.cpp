#include <RegexComponent/RegularExpressionCustom.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/OptionElements.h>
#include <RegexComponent/internal/EngineFlags.h>
#include <RegexComponent/internal/Escape.h>
#include <RegexComponent/internal/FileOperationLock.h>
#include <RegexComponent/internal/files/FileWalk.h>
#include <RegexComponent/internal/FormatNesting.h>
#include <RegexComponent/internal/GrepWalk.h>
#include <RegexComponent/internal/LineCounter.h>
#include <RegexComponent/internal/MatchWalk.h>
#include <RegexComponent/internal/OptionRules.h>
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>

namespace RegexComponent {

using internal::CallerOffset;
using internal::EngineExpression;
using internal::EscapeForSyntax;
using internal::TranslateMatchFlags;
using internal::TranslateSyntax;

Framework::TCriticalSection* FileOperationLock = nullptr;
RegularExpressionCustom* RegularExpressionCustom::CurrentPointer = nullptr;

namespace {

using Custom = RegularExpressionCustom;
using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;

// Gives `target` a value for the life of the guard and puts the previous value
// back on every way out, exceptions included.
template <typename T>
class ScopedAssign {
 public:
  ScopedAssign(T& target, T value) : target_(target), saved_(std::exchange(target, value)) {}
  ~ScopedAssign() { target_ = saved_; }
  ScopedAssign(const ScopedAssign&) = delete;
  ScopedAssign& operator=(const ScopedAssign&) = delete;

 private:
  T& target_;
  T saved_;
};

// Copies `source` into `target` when the guard goes, on every way out.
template <typename T>
class AssignOnExit {
 public:
  AssignOnExit(T& target, const T& source) : target_(target), source_(source) {}
  ~AssignOnExit() { target_ = source_; }
  AssignOnExit(const AssignOnExit&) = delete;
  AssignOnExit& operator=(const AssignOnExit&) = delete;

 private:
  T& target_;
  const T& source_;
};

// Starts a file operation's count of the files it searches at 0. The count
// stays for FilesSearched once the operation ends; a nested operation of the
// same component gives the outer one its count back instead, on every way out.
class SearchedCountScope {
 public:
  SearchedCountScope(std::atomic<unsigned>& count, bool& counting)
      : count_(count),
        counting_(counting),
        nested_(std::exchange(counting, true)),
        outer_(count.exchange(0, std::memory_order_relaxed)) {}
  ~SearchedCountScope() {
    if (nested_) count_.store(outer_, std::memory_order_relaxed);
    counting_ = nested_;
  }
  SearchedCountScope(const SearchedCountScope&) = delete;
  SearchedCountScope& operator=(const SearchedCountScope&) = delete;

 private:
  std::atomic<unsigned>& count_;
  bool& counting_;
  bool nested_;
  unsigned outer_;
};

// The largest offset a position of OnGreppingFiles can carry: 0xFFFFFFFF
// stands for a sub-expression that took no part.
constexpr std::uint64_t kLargestPosition = 0xFFFFFFFEu;

// Holds FileOperationLock and names the running component in CurrentPointer
// for the life of a file walk. A walk started from a handler of another walk
// on the same thread re-enters the lock and gives the outer component back
// when it ends, also when an exception passes through.
class FileOperationScope {
 public:
  explicit FileOperationScope(Custom* component)
      : lock_(*FileOperationLock), outer_(std::exchange(Custom::CurrentPointer, component)) {}
  ~FileOperationScope() { Custom::CurrentPointer = outer_; }
  FileOperationScope(const FileOperationScope&) = delete;
  FileOperationScope& operator=(const FileOperationScope&) = delete;

  // The component whose walk this one runs inside, or null.
  Custom* Outer() const { return outer_; }

 private:
  std::lock_guard<Framework::TCriticalSection>
      lock_;  // taken before the pointer is set, left after
  Custom* outer_;
};

// Returns the text of one sub-expression, empty when it took no part: what
// sub_match::str() returns. str() appends one character at a time, several
// nanoseconds a byte; the range constructor copies in one go.
std::string PartText(const boost::sub_match<const char*>& part) {
  return part.matched ? std::string(part.first, part.second) : std::string();
}

std::string_view PartView(const boost::sub_match<const char*>& part) {
  return part.matched
             ? std::string_view(part.first, static_cast<std::size_t>(part.second - part.first))
             : std::string_view();
}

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

// Returns the OR of the values of the elements in `set`, read from `rows`.
template <typename Set, typename Rows>
unsigned FlagWord(Set set, const Rows& rows) {
  unsigned word = 0;
  for (const auto& row : rows) {
    if (set.Contains(row.element)) word |= row.flag;
  }
  return word;
}

}  // namespace

namespace {
// Guards the creation and destruction of FileOperationLock. Constant-
// initialised and never destroyed, so the unload hook can use it whatever
// order static objects are torn down in.
std::mutex gLockLifetime;
}  // namespace

// The first components of a process may be created on several threads at
// once: the check and the creation must be one step, or two locks get made
// and file operations on different threads stop excluding each other. Every
// thread that later uses the lock has created a component (or loaded the
// package), so it has passed this mutex after the lock was stored.
void CreateFileOperationLock() {
  const std::lock_guard<std::mutex> guard(gLockLifetime);
  if (FileOperationLock == nullptr) FileOperationLock = new Framework::TCriticalSection;
}

void DestroyFileOperationLock() {
  const std::lock_guard<std::mutex> guard(gLockLifetime);
  delete FileOperationLock;
  FileOperationLock = nullptr;
}

RegularExpressionCustom::RegularExpressionCustom(TComponent* owner)
    : TComponent(owner),
      FLocale(std::locale()),
      FStringToMatch(std::make_shared<const std::string>()) {
  CreateFileOperationLock();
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

RegularExpressionCustom::OptionSet RegularExpressionCustom::FileOperationOptions() const {
  OptionSet options = DefaultExpressionOptions();
  if (FExpressionOptions.Contains(CaseInsensitive)) options << CaseInsensitive;
  return options;
}

template <typename Walk>
unsigned RegularExpressionCustom::RunFileOperation(const Walk& walk) {
  // Counted for this call alone and stored on every way out, so that a
  // nested file operation of a handler does not add to it.
  unsigned skipped = 0;
  const AssignOnExit<unsigned> storeSkipped(FSkippedFiles, skipped);
  const SearchedCountScope searched(FFilesSearched, FCountingSearched);
  if (FExpression.empty() || FFilesToMatch.empty()) return 0;
  const EngineExpression engine =
      TranslateSyntax(FExpression, FlagWord(FileOperationOptions(), kOptionElements), FPerlSyntax);
  const boost::regex expression(engine.text, engine.flags | boost::regex_constants::no_except);
  if (expression.status() != 0) return 0;
  const int groups = static_cast<int>(expression.mark_count());
  const boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  FileWalkSettings settings;
  settings.recursive = FDirectoryRecursion;
  settings.maxMatchOffset = kLargestPosition;
  settings.searched = &FFilesSearched;
  // A file without the literal every match holds never reaches the engine,
  // and in one that has it the engine may see only the lines that do.
  const std::shared_ptr<const LiteralPrefilter> filter =
      PrefilterEnabled() ? LiteralPrefilter::Analyse(engine, expression) : nullptr;
  if (filter) {
    settings.prefilter = [&filter](std::string_view text) {
      return prefilter_detail::OccursOrCount(*filter, text.data(), text.data() + text.size());
    };
    settings.literal = filter.get();
  }
  settings.onError = [this, &skipped](const std::string& file, const std::string& error) {
    ++skipped;
    if (OnFileError) OnFileError(this, file.c_str(), error.c_str());
  };
  FileOperationScope scope(this);
  // A walk started from a handler of this component's own walk gives the
  // outer walk its group count back when it ends, on every way out; an
  // outermost walk leaves its count behind.
  std::optional<ScopedAssign<int>> outerWalk;
  if (scope.Outer() == this) {
    outerWalk.emplace(FFileExpressionResult, groups);
  } else {
    FFileExpressionResult = groups;
  }
  return walk(FFilesToMatch, expression, flags, settings);
}

unsigned RegularExpressionCustom::GrepFiles() {
  return RunFileOperation([](const std::string& spec, const boost::regex& expression,
                             boost::regex_constants::match_flag_type flags,
                             const FileWalkSettings& settings) {
    return GrepFileTree(
        spec, expression, flags, settings,
        [](const std::string& file, const MatchResults& match, const FileText& text) {
          const ScopedAssign<const FileText*> current(CurrentPointer->FCurrentFile, &text);
          return GrepFilesCallback(file.c_str(), match, text.bytes.data());
        });
  });
}

unsigned RegularExpressionCustom::FindFiles() {
  return RunFileOperation([](const std::string& spec, const boost::regex& expression,
                             boost::regex_constants::match_flag_type flags,
                             const FileWalkSettings& settings) {
    return FindFileTree(
        spec, expression, flags, settings, [](const std::string& file, const FileText& text) {
          const ScopedAssign<const FileText*> current(CurrentPointer->FCurrentFile, &text);
          return FindFilesCallback(file.c_str());
        });
  });
}

std::string_view RegularExpressionCustom::CurrentFileText() const {
  return FCurrentFile != nullptr ? FCurrentFile->bytes : std::string_view();
}

bool RegularExpressionCustom::GrepFilesCallback(const char* file, const MatchResults& match,
                                                const char* fileBegin) {
  Custom* component = CurrentPointer;
  if (component == nullptr || !component->OnGreppingFiles) return true;
  // Views into the walked file's bytes, which the walk's owner keeps and the
  // array borrows; copies of the array share them. Called from elsewhere,
  // with no file being walked, the texts are copied.
  const FileText* walked = component->FCurrentFile;
  CPPStringArray parts(CPPStringArray::Borrowing{}, walked != nullptr ? &walked->owner : nullptr,
                       nullptr, nullptr, 0);
  CPPUnsignedArray positions;
  // The count is read again each step, as a handler may start another file
  // operation on the same component.
  for (int i = 0; i <= component->FFileExpressionResult; ++i) {
    // A group that took no part has the position 0xFFFFFFFF, Boost's -1.
    positions.push_back(match[i].matched ? static_cast<unsigned>(match[i].first - fileBegin)
                                         : static_cast<unsigned>(-1));
    if (walked != nullptr) {
      parts.AppendView(PartView(match[i]));
    } else {
      parts.push_back(PartText(match[i]));
    }
  }
  bool bcontinue = true;
  component->OnGreppingFiles(component, file, parts, positions, bcontinue);
  return bcontinue;
}

bool RegularExpressionCustom::FindFilesCallback(const char* file) {
  Custom* component = CurrentPointer;
  if (component == nullptr || !component->OnFindFiles) return true;
  bool bcontinue = true;
  component->OnFindFiles(component, file, bcontinue);
  return bcontinue;
}

}  // namespace RegexComponent
