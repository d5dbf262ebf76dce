// The file operations of the component: GrepFiles and FindFiles around the
// file walk (FileWalk.h), the process-wide FileOperationLock and the
// CurrentPointer through which the walk's plain-function callbacks reach the
// component that started it.
//
// Every walk runs inside a FileOperationScope: the lock is entered, then
// CurrentPointer is set; after the walk CurrentPointer is cleared, then the
// lock is left. Both steps are undone by destructors, so every way out of a
// walk, an exception from a handler or the engine included, clears and
// releases. A walk started from a handler on the same thread re-enters the
// lock and puts the outer walk's component back when it ends.

#include <RegexComponent/RegularExpressionCustom.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <RegexComponent/OptionElements.h>
#include <RegexComponent/internal/FlagWord.h>
#include <RegexComponent/internal/MatchParts.h>
#include <RegexComponent/internal/ScopedAssign.h>
#include <RegexComponent/internal/files/FileOperationLock.h>
#include <RegexComponent/internal/files/FileWalk.h>
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>

namespace RegexComponent {

using internal::AssignOnExit;
using internal::EngineExpression;
using internal::FileText;
using internal::FileWalkSettings;
using internal::FindFileTree;
using internal::FlagWord;
using internal::GrepFileTree;
using internal::LiteralPrefilter;
using internal::PartText;
using internal::PartView;
using internal::PrefilterEnabled;
using internal::ScopedAssign;
using internal::TranslateMatchFlags;
using internal::TranslateSyntax;

Framework::TCriticalSection* FileOperationLock = nullptr;
RegularExpressionCustom* RegularExpressionCustom::CurrentPointer = nullptr;

namespace {

using Custom = RegularExpressionCustom;

// Guards the creation and destruction of FileOperationLock. Constant-
// initialised and never destroyed, so the unload hook can use it whatever
// order static objects are torn down in.
std::mutex gLockLifetime;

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

// The walk's settings for `component`: its recursion, the limit of its
// positions, where the walk counts the files it searches, and a report of
// each skipped name through OnFileError, counted in `skipped`.
FileWalkSettings WalkSettings(Custom& component, std::atomic<unsigned>& searched,
                              unsigned& skipped) {
  FileWalkSettings settings;
  settings.recursive = component.DirectoryRecursion();
  settings.maxMatchOffset = kLargestPosition;
  settings.searched = &searched;
  settings.onError = [&component, &skipped](const std::string& file, const std::string& error) {
    ++skipped;
    if (component.OnFileError) component.OnFileError(&component, file.c_str(), error.c_str());
  };
  return settings;
}

// A file without the literal every match holds never reaches the engine,
// and in one that has it the engine may see only the lines that do.
// `literal` (or null: no literal) must outlive the walk.
void UseLiteral(FileWalkSettings& settings, const LiteralPrefilter* literal) {
  if (literal == nullptr) return;
  settings.prefilter = [literal](std::string_view text) {
    return internal::prefilter_detail::OccursOrCount(*literal, text.data(),
                                                     text.data() + text.size());
  };
  settings.literal = literal;
}

}  // namespace

namespace internal {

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

}  // namespace internal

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
  FileWalkSettings settings = WalkSettings(*this, FFilesSearched, skipped);
  const std::shared_ptr<const LiteralPrefilter> filter =
      PrefilterEnabled() ? LiteralPrefilter::Analyse(engine, expression) : nullptr;
  UseLiteral(settings, filter.get());
  // Guards, compilation and flags come first; from here to the end of the
  // walk the lock is held and CurrentPointer names this component.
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
