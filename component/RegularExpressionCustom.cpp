#include <RegexComponent/RegularExpressionCustom.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <utility>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/internal/EngineFlags.h>
#include <RegexComponent/internal/Escape.h>
#include <RegexComponent/internal/FileWalk.h>
#include <RegexComponent/internal/LineCounter.h>

namespace RegexComponent {

Framework::TCriticalSection* FileOperationLock = nullptr;
RegularExpressionCustom* RegularExpressionCustom::CurrentPointer = nullptr;

namespace {

using Custom = RegularExpressionCustom;
using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;

// Values each element adds to the component's syntax flag word, by ordinal.
constexpr unsigned kOptionFlags[16] = {FlagWords::kEscapeInCharacterSets,
                                       FlagWords::kCharacterClasses,
                                       FlagWords::kIntervals,
                                       FlagWords::kLimitedOperations,
                                       FlagWords::kNewlineAsAlternationOperator,
                                       FlagWords::kQuestionmarkPlusNotOperators,
                                       FlagWords::kBracesNotOperators,
                                       FlagWords::kParenthesesNotOperators,
                                       FlagWords::kBackReferences,
                                       FlagWords::kVerticalbarNotOperator,
                                       FlagWords::kLiterals,
                                       FlagWords::kCaseInsensitive,
                                       FlagWords::kNoLocaleSpecificCollation,
                                       FlagWords::kBasic,
                                       FlagWords::kExtended,
                                       FlagWords::kNormal};
// Values each element adds to the component's match flag word, by ordinal.
constexpr unsigned kMatchFlags[12] = {FlagWords::kMatchDefault,
                                      FlagWords::kMatchNotBeginningOfLine,
                                      FlagWords::kMatchNotEndOfLine,
                                      FlagWords::kMatchNotBeginningOfBuffer,
                                      FlagWords::kMatchNotEndOfBuffer,
                                      FlagWords::kMatchNotBeginningOfWord,
                                      FlagWords::kMatchNotEndOfWord,
                                      FlagWords::kMatchNotDotNewline,
                                      FlagWords::kMatchNotDotNullCharacter,
                                      FlagWords::kMatchShortest,
                                      FlagWords::kMatchNotNullString,
                                      FlagWords::kMatchContinuous};

constexpr std::initializer_list<Custom::Options> kExtendedMembers = {
    Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences};
// Members that Normal has beyond those of Extended.
constexpr std::initializer_list<Custom::Options> kNormalOnly = {Custom::NoLocaleSpecificCollation,
                                                                Custom::EscapeInCharacterSets};
// Members that Basic has beyond those of Extended.
constexpr std::initializer_list<Custom::Options> kBasicOnly = {
    Custom::LimitedOperations, Custom::BracesNotOperators, Custom::ParenthesesNotOperators};

constexpr std::initializer_list<Custom::Matches> kRestrictions = {
    Custom::MatchNotBeginningOfLine,   Custom::MatchNotEndOfLine,
    Custom::MatchNotBeginningOfBuffer, Custom::MatchNotEndOfBuffer,
    Custom::MatchNotBeginningOfWord,   Custom::MatchNotEndOfWord,
    Custom::MatchNotDotNewline,        Custom::MatchNotDotNullCharacter};

template <typename S, typename E>
void AddAll(S& set, std::initializer_list<E> elements) {
  for (E e : elements) set << e;
}
template <typename S, typename E>
void RemoveAll(S& set, std::initializer_list<E> elements) {
  for (E e : elements) set >> e;
}
template <typename S, typename E>
bool HasAll(const S& set, std::initializer_list<E> elements) {
  for (E e : elements) {
    if (!set.Contains(e)) return false;
  }
  return true;
}
template <typename S, typename E>
bool HasAny(const S& set, std::initializer_list<E> elements) {
  for (E e : elements) {
    if (set.Contains(e)) return true;
  }
  return false;
}

bool Added(OptionSet now, OptionSet before, Custom::Options e) {
  return now.Contains(e) && !before.Contains(e);
}

// Drops the first group element present whose members are no longer complete.
void DemoteGroup(OptionSet& set) {
  if (set.Contains(Custom::Extended)) {
    if (!HasAll(set, kExtendedMembers)) set >> Custom::Extended;
  } else if (set.Contains(Custom::Normal)) {
    if (!HasAll(set, kExtendedMembers) || !HasAll(set, kNormalOnly)) set >> Custom::Normal;
  } else if (set.Contains(Custom::Basic)) {
    if (!HasAll(set, kExtendedMembers) || !HasAll(set, kBasicOnly)) set >> Custom::Basic;
  }
}

// Adds the group element whose members are complete, preferring Normal, then Basic.
void PromoteGroup(OptionSet& set) {
  if (!HasAll(set, kExtendedMembers)) return;
  if (HasAll(set, kNormalOnly)) {
    set << Custom::Normal >> Custom::Basic >> Custom::Extended;
  } else if (HasAll(set, kBasicOnly)) {
    set << Custom::Basic >> Custom::Extended;
  } else {
    set << Custom::Extended;
  }
}

// Applies the group rules to `set`, which has just replaced `old`.
void ApplyOptionRules(OptionSet& set, OptionSet old) {
  // A write may add several group elements at once: the added one that wins
  // drops every other group element, so that at most one is ever present.
  if (Added(set, old, Custom::Extended)) {
    AddAll(set, kExtendedMembers);
    if (set.Contains(Custom::Normal)) {
      RemoveAll(set, kNormalOnly);
      set >> Custom::Normal;
    }
    if (set.Contains(Custom::Basic)) {
      RemoveAll(set, kBasicOnly);
      set >> Custom::Basic;
    }
  } else if (Added(set, old, Custom::Normal)) {
    AddAll(set, kExtendedMembers);
    AddAll(set, kNormalOnly);
    if (set.Contains(Custom::Basic)) {
      RemoveAll(set, kBasicOnly);
      set >> Custom::Basic;
    }
    set >> Custom::Extended;
  } else if (Added(set, old, Custom::Basic)) {
    AddAll(set, kExtendedMembers);
    AddAll(set, kBasicOnly);
    if (set.Contains(Custom::Normal)) {
      RemoveAll(set, kNormalOnly);
      set >> Custom::Normal;
    } else {
      set >> Custom::Extended;
    }
  } else if (Added(old, set, Custom::Extended)) {
    RemoveAll(set, kExtendedMembers);
  } else if (Added(old, set, Custom::Normal)) {
    RemoveAll(set, kExtendedMembers);
    RemoveAll(set, kNormalOnly);
  } else if (Added(old, set, Custom::Basic)) {
    RemoveAll(set, kExtendedMembers);
    RemoveAll(set, kBasicOnly);
  } else {
    DemoteGroup(set);
    PromoteGroup(set);
  }
}

void ApplyMatchRules(MatchSet& set, MatchSet old) {
  const bool had = old.Contains(Custom::MatchDefault);
  const bool has = set.Contains(Custom::MatchDefault);
  if (has && !had) {
    RemoveAll(set, kRestrictions);
  } else if (had && !has) {
    AddAll(set, kRestrictions);
  } else if (has && HasAny(set, kRestrictions)) {
    set >> Custom::MatchDefault;
  } else if (!has && !HasAny(set, kRestrictions)) {
    set << Custom::MatchDefault;
  }
}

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

 private:
  std::lock_guard<Framework::TCriticalSection>
      lock_;  // taken before the pointer is set, left after
  Custom* outer_;
};

// Returns the text of one sub-expression, empty when it took no part: what
// sub_match::str() returns. str() appends one character at a time, several
// nanoseconds a byte, which made the suffix of every grep event (the rest of
// the subject) the bulk of a grep; the range constructor copies in one go.
std::string PartText(const boost::sub_match<const char*>& part) {
  return part.matched ? std::string(part.first, part.second) : std::string();
}

bool HoldsMatch(const MatchResults* m) { return m != nullptr && !m->empty() && (*m)[0].matched; }

template <typename S, std::size_t N>
unsigned FlagWord(S set, const unsigned (&values)[N]) {
  unsigned word = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (set.Bits() & (1u << i)) word |= values[i];
  }
  return word;
}

// The first components of a process may be created on several threads at
// once: the check and the creation must be one step, or two locks get made
// and file operations on different threads stop excluding each other. Every
// thread that later uses the lock has created a component, so it has passed
// this mutex after the lock was stored.
void CreateFileOperationLockIfMissing() {
  static std::mutex creation;
  const std::lock_guard<std::mutex> guard(creation);
  if (FileOperationLock == nullptr) FileOperationLock = new Framework::TCriticalSection;
}

}  // namespace

RegularExpressionCustom::RegularExpressionCustom(TComponent* owner)
    : TComponent(owner),
      FLocale(std::locale()),
      FStringToMatch(std::make_shared<const std::string>()) {
  CreateFileOperationLockIfMissing();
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
void RegularExpressionCustom::SetFormatString(AnsiString value) { FFormatString = value.c_str(); }

void RegularExpressionCustom::SetOptions(OptionSet value) {
  if (value == FExpressionOptions) return;
  FExpressionParsed = false;
  const OptionSet old = FExpressionOptions;
  FExpressionOptions = value;
  if (!ComponentState().Contains(Framework::csLoading)) ApplyOptionRules(FExpressionOptions, old);
}

void RegularExpressionCustom::SetMatches(MatchSet value) {
  const MatchSet old = FMatchOptions;
  FMatchOptions = value;
  if (!ComponentState().Contains(Framework::csLoading)) ApplyMatchRules(FMatchOptions, old);
}

unsigned int RegularExpressionCustom::GetFlagOptions() const {
  return FlagWord(FExpressionOptions, kOptionFlags);
}

unsigned int RegularExpressionCustom::GetMatchFlags() const {
  return FlagWord(FMatchOptions, kMatchFlags);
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
  return FCompileStatus == 0;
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
  return EscapeForSyntax(text, FlagWord(options, kOptionFlags), perlSyntax);
}

void RegularExpressionCustom::SetExpressionLocale(const std::locale& locale) { FLocale = locale; }

unsigned RegularExpressionCustom::NumberOfSubexpressions() const {
  if (!FExpressionParsed) return 0;
  // Boost's count leaves out the whole match, and means nothing after a failure.
  return FCompileStatus == 0 ? static_cast<unsigned>(FCompiledExpression.mark_count()) + 1 : 0;
}

// The line bookkeeping of one running grep.
struct RegularExpressionCustom::GrepWalk {
  LineCounter lines;
};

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
  if (!boost::regex_search(begin, end, FMatchResults->results, FCompiledExpression, flags)) {
    return false;
  }
  if (wholeText && m[0].second != end) return false;
  if (event) {
    const LinePosition line = LineCounter(begin).At(m[0].first);
    event(this, GetMatchingStrings(), line.index, line.start);
  }
  return true;
}

const MatchResults* RegularExpressionCustom::CurrentResults() const {
  if (FCurrentMatch != nullptr) return FCurrentMatch;
  return FMatchResults ? &FMatchResults->results : nullptr;
}

CPPStringArray RegularExpressionCustom::GetMatchingStrings() const {
  const MatchResults* m = CurrentResults();
  const std::size_t entries = (m != nullptr && !m->empty()) ? m->size() : 1;
  // Without a match the bounds of prefix and suffix mean nothing: report empty texts.
  if (!HoldsMatch(m)) return CPPStringArray(entries + 3);
  CPPStringArray parts;
  parts.reserve(entries + 3);
  // Entry `entries` is one past the last group and never takes part: its
  // empty text is part of the layout handlers rely on.
  for (std::size_t i = 0; i <= entries; ++i) parts.push_back(PartText((*m)[static_cast<int>(i)]));
  parts.push_back(PartText(m->prefix()));
  parts.push_back(PartText(m->suffix()));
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
  GrepWalk walk{LineCounter(subject->data())};
  ScopedAssign<GrepWalk*> activeWalk(FGrepWalk, &walk);
  FGrepPredicate = GrepPredicate::Bind<&RegularExpressionCustom::GrepCallbackPredicate>(this);
  return boost::regex_grep(FGrepPredicate, subject->data(), subject->data() + subject->size(),
                           expression, flags);
}

bool RegularExpressionCustom::GrepCallbackPredicate(const MatchResults& match) {
  bool bcontinue = true;
  // Cleared again when this returns or a handler's exception passes through:
  // the engine destroys `match` as soon as we leave.
  ScopedAssign<const MatchResults*> current(FCurrentMatch, &match);
  if (OnGrepping) {
    const LinePosition line =
        FGrepWalk != nullptr ? FGrepWalk->lines.At(match[0].first) : LinePosition();
    OnGrepping(this, GetMatchingStrings(), line.index, line.start, bcontinue);
  }
  return bcontinue;
}

void RegularExpressionCustom::Format(std::string& result) const {
  result.clear();
  if (FFormatString.empty()) return;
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
  if (OnReplacing) {
    MergeWithHandler(result);
    return;
  }
  if (FFormatString.empty() || FStringToMatch->empty()) return;
  if (ParseExpression()) return;
  boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax) | boost::regex_constants::format_all;
  if (!FMergeCopy) flags |= boost::regex_constants::format_no_copy;
  const Subject subject = FStringToMatch;
  std::string text;
  boost::regex_merge(std::back_inserter(text), subject->data(), subject->data() + subject->size(),
                     FCompiledExpression, FFormatString.c_str(), flags);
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
  if (FExpression.empty() || FFilesToMatch.empty()) return 0;
  const EngineExpression engine =
      TranslateSyntax(FExpression, FlagWord(FileOperationOptions(), kOptionFlags), FPerlSyntax);
  const boost::regex expression(engine.text, engine.flags | boost::regex_constants::no_except);
  if (expression.status() != 0) return 0;
  FFileExpressionResult = static_cast<int>(expression.mark_count());
  const boost::regex_constants::match_flag_type flags =
      TranslateMatchFlags(GetMatchFlags(), FPerlSyntax);
  FileWalkSettings settings;
  settings.recursive = FDirectoryRecursion;
  settings.maxMatchOffset = kLargestPosition;
  settings.onError = [this, &skipped](const std::string& file, const std::string& error) {
    ++skipped;
    if (OnFileError) OnFileError(this, file.c_str(), error.c_str());
  };
  FileOperationScope scope(this);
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
  CPPStringArray parts;
  CPPUnsignedArray positions;
  // The count is read again each step, as a handler may start another file
  // operation on the same component.
  for (int i = 0; i <= component->FFileExpressionResult; ++i) {
    // A group that took no part has the position 0xFFFFFFFF, Boost's -1.
    positions.push_back(match[i].matched ? static_cast<unsigned>(match[i].first - fileBegin)
                                         : static_cast<unsigned>(-1));
    parts.push_back(PartText(match[i]));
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
