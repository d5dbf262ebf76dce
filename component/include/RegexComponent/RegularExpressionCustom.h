#pragma once

#include <atomic>
#include <cstddef>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/framework/AnsiString.h>
#include <RegexComponent/framework/Closure.h>
#include <RegexComponent/framework/Component.h>
#include <RegexComponent/framework/CriticalSection.h>
#include <RegexComponent/framework/SmallSet.h>

#include <RegexComponent/ExpressionTokens.h>
#include <RegexComponent/StringArray.h>

namespace RegexComponent {

using Framework::AnsiString;
using Framework::TComponent;
using Framework::TObject;

// Positions of sub-expressions 0..n of one match in a file.
using CPPUnsignedArray = std::vector<unsigned int>;

// The engine's results for one match over read-only characters.
using MatchResults = boost::match_results<const char*>;

// The event types. Assign a lambda, any other callable or a bound method
// (Framework::Closure); an unassigned event is skipped.
using MatchingEvent = Framework::Closure<void(TObject* Sender, const CPPStringArray& Parts,
                                              unsigned LineIndex, unsigned StartOfLine)>;
using GreppingEvent =
    Framework::Closure<void(TObject* Sender, const CPPStringArray& Parts, unsigned LineIndex,
                            unsigned StartOfLine, bool& bcontinue)>;
using GreppingFilesEvent =
    Framework::Closure<void(TObject* Sender, AnsiString file, const CPPStringArray& Parts,
                            CPPUnsignedArray Positions, bool& bcontinue)>;
using FindFilesEvent = Framework::Closure<void(TObject* Sender, AnsiString file, bool& bcontinue)>;
// Names a file or directory that a file operation skipped, and says why.
using FileErrorEvent = Framework::Closure<void(TObject* Sender, AnsiString file, AnsiString error)>;
using GrepPredicate = Framework::Closure<bool(const MatchResults& match)>;
// Raised by Merge for each match it rewrites; `replacement` arrives holding
// FormatString expanded for the match (empty without a format string).
using ReplacingEvent =
    Framework::Closure<void(TObject* Sender, const CPPStringArray& Parts, unsigned LineIndex,
                            unsigned StartOfLine, std::string& replacement, bool& bcontinue)>;

// Private to the library (internal headers, not installed).
namespace internal {
class LiteralPrefilter;
struct FileText;
}  // namespace internal

// Serialises the file operations of every component in the process. Created
// when the package is loaded (or by the first component that finds it null),
// destroyed when the package is unloaded; never destroyed by a component.
extern Framework::TCriticalSection* FileOperationLock;

// All state and logic of the regular-expression component. The registered
// classes RegularExpression and RegularExpressionInterface only choose which
// properties they publish.
//
// An instance is used by one thread at a time. Failures are reported through
// return values (false, 0, an empty text), never through exceptions of the
// component's own; exceptions from the engine or from event handlers pass
// through to the caller.
class RegularExpressionCustom : public TComponent {
 public:
  enum Options {
    EscapeInCharacterSets,
    CharacterClasses,
    Intervals,
    LimitedOperations,
    NewlineAsAlternationOperator,
    QuestionmarkPlusNotOperators,
    BracesNotOperators,
    ParenthesesNotOperators,
    BackReferences,
    VerticalbarNotOperator,
    Literals,
    CaseInsensitive,
    NoLocaleSpecificCollation,
    Basic,
    Extended,
    Normal
  };
  enum Matches {
    MatchDefault,
    MatchNotBeginningOfLine,
    MatchNotEndOfLine,
    MatchNotBeginningOfBuffer,
    MatchNotEndOfBuffer,
    MatchNotBeginningOfWord,
    MatchNotEndOfWord,
    MatchNotDotNewline,
    MatchNotDotNullCharacter,
    MatchShortest,
    MatchNotNullString,
    MatchContinuous
  };
  using OptionSet = Framework::Set<Options, EscapeInCharacterSets, Normal>;
  using MatchSet = Framework::Set<Matches, MatchDefault, MatchContinuous>;

  // The owner, if any, destroys the component.
  explicit RegularExpressionCustom(TComponent* owner);
  ~RegularExpressionCustom() override;

  static const Framework::TMetaClass ClassInfo;

  // --- Text properties. Getters return independent copies; setters store the
  // text up to its first NUL byte.
  AnsiString GetExpression() const;
  // Always marks the compiled expression stale, even for the same text.
  void SetExpression(AnsiString value);
  AnsiString GetStringToMatch() const;
  void SetStringToMatch(AnsiString value);
  AnsiString GetFilesToMatch() const;
  void SetFilesToMatch(AnsiString value);
  AnsiString GetFormatString() const;
  void SetFormatString(AnsiString value);
  // Deepest nesting of groups `(` and conditionals `?N` that Format and Merge
  // accept in FormatString. The engine parses a format string recursively,
  // so a deeper one could exhaust the stack; real formats use a few levels.
  static constexpr std::size_t MaxFormatNesting = 100;
  // Returns why Format and Merge refuse the current FormatString (nested
  // deeper than MaxFormatNesting), or the empty string when they accept it.
  std::string GetFormatError() const;

  // --- Option sets. Reading returns the stored set; writing applies the
  // consistency rules between group elements and their members (OptionRules),
  // except while a form is loading (csLoading): then the set is stored as it
  // stands, so that the form comes back exactly as saved, and the rules apply
  // again at the next ordinary write. A write of several group elements at
  // once may leave two of them. Bits that name no element are never stored.
  // The elements' names and flag values: OptionElements.h.
  OptionSet GetExpressionOptions() const { return FExpressionOptions; }
  // Marks the compiled expression stale when the set changes.
  void SetOptions(OptionSet value);
  MatchSet GetMatchOptions() const { return FMatchOptions; }
  void SetMatches(MatchSet value);
  // Return the sets a new instance starts with: the engine's normal syntax
  // and MatchDefault alone.
  static OptionSet DefaultExpressionOptions();
  static MatchSet DefaultMatchOptions();
  // Returns the syntax flag word built from ExpressionOptions (component values).
  unsigned int GetFlagOptions() const;
  // Returns the match flag word built from MatchOptions (component values).
  unsigned int GetMatchFlags() const;
  // Returns true when `code` reports a failure (is non-zero).
  static bool ConvertREXResult(unsigned int code) { return code != 0; }

  // --- Booleans and events: plain fields behind published properties.
  bool DirectoryRecursion() const { return FDirectoryRecursion; }
  void SetDirectoryRecursion(bool value) { FDirectoryRecursion = value; }
  bool MergeCopy() const { return FMergeCopy; }
  void SetMergeCopy(bool value) { FMergeCopy = value; }

  MatchingEvent OnMatching;
  MatchingEvent OnSearching;
  GreppingEvent OnGrepping;
  GreppingFilesEvent OnGreppingFiles;
  FindFilesEvent OnFindFiles;
  // An addition to the classic surface, unassigned by default: raised by
  // GrepFiles and FindFiles, like their other events, for each file or
  // directory they meant to search and had to skip (unreadable, vanished,
  // over the size limit, a match beyond the reach of 32-bit Positions, ...).
  FileErrorEvent OnFileError;

  // --- Compilation.
  // Compiles the expression if it changed since the last attempt. Returns
  // true when there is no usable compiled expression (empty or invalid),
  // false when matching may proceed. A failed compilation is remembered.
  bool ParseExpression();
  // Returns the engine's message for a failed compilation, or the empty
  // string (also before the first compilation). Never compiles.
  std::string GetExpressionError() const;
  // Returns the byte offset in Expression, as the caller wrote it, at which
  // the last compilation failed, or -1 when there is no failed compilation of
  // the current expression (also before the first one). Never compiles.
  std::ptrdiff_t GetExpressionErrorOffset() const;
  // Stores the locale used by the next compilation; no recompilation now.
  void SetExpressionLocale(const std::locale& locale);
  // Returns the number of marked sub-expressions plus one for the whole
  // match, or 0 when the current expression has not been compiled.
  unsigned NumberOfSubexpressions() const;

  // --- Matching over StringToMatch. Each returns false (or 0) without an
  // event when the expression is empty or does not compile.
  // True when the expression matches at the start of the subject text;
  // raises OnMatching.
  bool Match();
  // True when the expression matches the whole subject text (one match at the
  // start that reaches the end); raises OnMatching.
  bool MatchAll();
  // True when the expression matches anywhere; raises OnSearching for the first match.
  bool Search();
  // Returns the texts of the current match: while a handler of OnMatching,
  // OnSearching or OnGrepping runs, the match its event reports (the
  // innermost event's when a handler starts another operation); else the
  // results of the last Match, MatchAll or Search. Layout for N entries:
  // [whole match, groups 1..N-1, "", prefix, suffix]; all empty when there is
  // no match to read.
  CPPStringArray GetMatchingStrings() const;

  // Reports every match of the expression in the subject text through
  // OnGrepping, until a handler clears bcontinue. Returns the number of
  // matches found (the one that stopped the walk included); 0 for an empty
  // subject text, which is not even compiled against.
  unsigned Grep();
  // The grep's per-match step: exposes `match` to GetMatchingStrings and
  // Format while OnGrepping runs. Returns false to end the walk. Called by the
  // engine during Grep only.
  bool GrepCallbackPredicate(const MatchResults& match);

  // Replaces `result` with FormatString expanded for the current match (see
  // GetMatchingStrings); empty when there is no format string or no match,
  // or when GetFormatError() names a reason to refuse the format string.
  void Format(std::string& result) const;
  // Replaces `result` with FormatString expanded for every match that Grep
  // reports, the empty ones included, with the text between matches when
  // MergeCopy is set; empty when Format would refuse the format string.
  //
  // With OnReplacing assigned, Merge runs also when FormatString is empty and
  // raises it for every match, in Grep's order, with `replacement` preset to
  // the expansion; the handler's replacement is written instead. While it
  // runs, GetMatchingStrings and Format read the match being replaced.
  // Clearing bcontinue stops the rewriting after this match (which is still
  // written); with MergeCopy the rest of the text is copied unchanged.
  void Merge(std::string& result);

  // --- File operations over the files FilesToMatch names (a path whose last
  // element may hold `*` and `?`), below it too with DirectoryRecursion. Each
  // call compiles Expression afresh in the engine's normal syntax, honouring
  // only CaseInsensitive of ExpressionOptions, and holds FileOperationLock
  // while it walks. Both return 0 without an event or the lock when
  // Expression or FilesToMatch is empty or the expression does not compile.
  // With PerlSyntax they compile in the engine's Perl syntax instead.
  //
  // Returns the options the file operations compile Expression with: the
  // engine's normal syntax, plus CaseInsensitive when ExpressionOptions holds
  // it. A component given these options and this one's PerlSyntax compiles
  // exactly what they compile (a front end asking where it fails, say).
  OptionSet FileOperationOptions() const;
  // Returns the number of matches in all files; raises OnGreppingFiles per match.
  unsigned GrepFiles();
  // Returns the number of files holding a match; raises OnFindFiles per file.
  unsigned FindFiles();
  //
  // The walk reads every regular file it names to its end, whatever size the
  // file reports, and skips, reporting each through OnFileError: files and
  // directories that cannot be opened, listed or read, dangling links,
  // directories replaced by links during the walk (links to directories are
  // never followed below FilesToMatch's own directory part), files larger
  // than 16 GiB or for which no memory can be had, and, in GrepFiles, a file
  // with a match that starts beyond byte 4,294,967,294, the last position
  // Positions can carry (0xFFFFFFFF means a group took no part); the matches
  // before it are reported. Depth and name length are not limited.

  // Additions to the classic surface:
  // The number of files and directories that the last GrepFiles or FindFiles
  // call skipped and reported through OnFileError (0 after a call that did
  // not walk). Kept whether or not OnFileError is assigned.
  unsigned SkippedFiles() const { return FSkippedFiles; }
  // The number of files the running GrepFiles or FindFiles call has read and
  // searched so far, with a match or without (a handler of its events reads
  // its progress here); after the call, the number that call searched. Skipped
  // files do not count. A nested walk counts for itself. Unlike the rest of
  // the component, it may be read from another thread while the walk runs
  // (a progress display that does not wait for the next event).
  unsigned FilesSearched() const { return FFilesSearched.load(std::memory_order_relaxed); }
  // The bytes of the file being walked, for a handler of OnGreppingFiles or
  // OnFindFiles during its call (the match positions index into them);
  // empty at any other time. The view is invalid once the handler returns.
  std::string_view CurrentFileText() const;

  // The component whose file operation is walking, or null. The callbacks
  // below reach their component through it.
  static RegularExpressionCustom* CurrentPointer;
  // Raises OnGreppingFiles of CurrentPointer for one match in `file`, whose
  // bytes start at `fileBegin`. Returns false to end the walk.
  static bool GrepFilesCallback(const char* file, const MatchResults& match, const char* fileBegin);
  // Raises OnFindFiles of CurrentPointer for `file`. Returns false to end the walk.
  static bool FindFilesCallback(const char* file);

  // Number of compilations this instance has run; lets callers and tests see
  // that the outcome is cached.
  unsigned long CompileCount() const { return compileCount_; }

  // --- Perl syntax, named groups, split, a replace handler and escaping.
  // None of these changes what the members above do while PerlSyntax is
  // false and OnReplacing is unset.

  // When true, Expression is compiled in the engine's Perl syntax (lazy
  // repeats, lookaround, named groups, inline modifiers, \d \w \s, (?:...))
  // and matched leftmost-first: at each position the first alternative that
  // matches wins, as in Perl, not the longest. Of ExpressionOptions only
  // Literals, CaseInsensitive and NoLocaleSpecificCollation still count, and
  // MatchShortest of MatchOptions is ignored (docs/syntax-mapping.md).
  // GrepFiles and FindFiles honour it too. Changing it marks the compiled
  // expression stale.
  bool PerlSyntax() const { return FPerlSyntax; }
  void SetPerlSyntax(bool value) {
    if (value == FPerlSyntax) return;
    FPerlSyntax = value;
    FExpressionParsed = false;
  }

  // Returns the index of the capturing group named `name` ((?<name>...) or
  // (?'name'...) under PerlSyntax), the lowest one when several share the
  // name, or -1 when none has it or the expression does not compile.
  // Compiles the expression if it changed, as the operations do.
  int GroupIndex(const std::string& name);
  // Returns one name per index, from 0 (the whole match, never named) to the
  // last group: NumberOfSubexpressions() names, empty for an unnamed group.
  // Empty when the expression does not compile. Compiles like GroupIndex.
  std::vector<std::string> GroupNames();

  // Replaces `pieces` with the texts around the matches Grep would report
  // over StringToMatch: before the first, between each two, after the last;
  // n matches give n + 1 pieces, empty ones included. A `limit` above 0 caps
  // the number of pieces, the last holding the rest of the text. Returns the
  // number of pieces; 0, with `pieces` empty, for an empty subject text or an
  // expression that does not compile. Raises no event.
  unsigned Split(CPPStringArray& pieces, unsigned limit = 0);

  // Assigned, it makes Merge raise it for every match, also without a
  // FormatString, and write the replacement the handler leaves (see Merge).
  ReplacingEvent OnReplacing;

  // Returns `text` with every character that is an operator under `options`
  // (and `perlSyntax`) escaped, so that the result, compiled under the same
  // options, matches exactly what `text` matches under Literals. Under
  // Literals the text is returned unchanged. A NUL byte becomes \x{00}.
  static std::string Escape(const std::string& text, OptionSet options = DefaultExpressionOptions(),
                            bool perlSyntax = false);

  // Returns the tokens of `expression` as the engine reads it under
  // `options` (and `perlSyntax`): literal text, escapes, bracket
  // expressions, groups with their number and name, quantifiers with their
  // bounds, anchors, alternation, references, comments, and Error where the
  // engine would refuse the text (see ExpressionTokens.h). Their spans tile
  // the expression. Compiles nothing and raises no event.
  static std::vector<ExpressionToken> Tokens(const std::string& expression,
                                             OptionSet options = DefaultExpressionOptions(),
                                             bool perlSyntax = false);

 private:
  // The subject text never changes in place: a new text is a new string. So
  // stored results and a running grep keep the text they refer to alive, and
  // reassigning StringToMatch never leaves them pointing at released memory.
  using Subject = std::shared_ptr<const std::string>;
  struct StoredMatch {
    Subject subject;
    MatchResults results;
  };
  struct GrepWalk;
  // The Parts of an event for `match`, a match in `text`.
  static CPPStringArray EventParts(const MatchResults& match,
                                   const std::shared_ptr<const void>& text);

  bool CompileExpression();
  // The literal every match of the compiled expression holds, read from the
  // expression the first time a text of `textSize` bytes makes it worth it;
  // null when there is none or the text is too short.
  std::shared_ptr<const internal::LiteralPrefilter> PrefilterFor(std::size_t textSize);
  template <typename Walk>
  unsigned RunFileOperation(const Walk& walk);
  bool RunMatch(bool anywhere, bool wholeText, const MatchingEvent& event);
  const MatchResults* CurrentResults() const;

  OptionSet FExpressionOptions;
  MatchSet FMatchOptions;
  std::locale FLocale;
  std::string FExpression;
  Subject FStringToMatch;
  std::string FFilesToMatch;
  std::string FFormatString;
  // FormatNestingDepth of FFormatString, kept with it so that a Format per
  // grep event does not scan the string again.
  std::size_t FFormatNesting = 0;
  bool FDirectoryRecursion = false;
  bool FMergeCopy = false;
  bool FExpressionParsed = false;
  boost::regex FCompiledExpression;
  // Error code of the last compilation, 0 for success. Kept beside the
  // engine object because Boost keeps no failure flag for no_except compiles.
  unsigned FCompileStatus = 0;
  // Where in FExpression the last compilation failed; -1 after a success.
  std::ptrdiff_t FCompileErrorOffset = -1;
  // See PrefilterFor; FPrefilterRead is cleared by every compilation.
  std::shared_ptr<const internal::LiteralPrefilter> FPrefilter;
  bool FPrefilterRead = false;
  std::unique_ptr<StoredMatch> FMatchResults;
  // The match being reported: set only while an event's handler runs.
  const MatchResults* FCurrentMatch = nullptr;
  // The share of the text FCurrentMatch lies in, which the Parts read from
  // it must hold; null when the component does not own that text.
  const std::shared_ptr<const void>* FCurrentText = nullptr;
  // The running grep's line bookkeeping; null outside Grep.
  GrepWalk* FGrepWalk = nullptr;
  GrepPredicate FGrepPredicate;
  // The file being walked, while an event of a file operation runs.
  const internal::FileText* FCurrentFile = nullptr;
  unsigned FSkippedFiles = 0;
  // The running walk's count as it goes, else the last walk's (see
  // FilesSearched, which another thread may call).
  std::atomic<unsigned> FFilesSearched{0};
  // A file operation of this component is running: a nested one hands the
  // outer one its count back.
  bool FCountingSearched = false;
  // Highest sub-expression index the last file operation's expression has;
  // OnGreppingFiles reports groups 0 up to it. A file operation started from
  // a handler of this component's own walk puts the outer walk's back.
  int FFileExpressionResult = 0;
  unsigned long compileCount_ = 0;
  bool FPerlSyntax = false;

  void MergeWithHandler(std::string& result);
};

}  // namespace RegexComponent
