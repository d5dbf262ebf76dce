#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/FormFile.h>
#include "tools/rxc/Json.h"
#include "tools/rxc/Lines.h"
#include "tools/rxc/Progress.h"

namespace rxc {

using RegexComponent::AnsiString;
using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;
using RegexComponent::RegularExpressionCustom;
using RegexComponent::TObject;

// What people see of grep and grepfiles (the other operations print their
// events one per line).
enum class Shown {
  Lines,      // each line that holds matches, once
  Matches,    // -o: each match
  Formatted,  // grep --format: Format's text for each match
  Counts,     // -c: the number of lines with matches, per text or file
  FileNames,  // -l, findfiles: the names of the files with matches
  Nothing,    // -q
};

// How events are printed.
struct OutputStyle {
  bool json = false;       // one JSON object per event
  bool highlight = false;  // colour the matches
  Shown shown = Shown::Lines;
  bool fileNames = false;      // results start with the name of their file
  bool nullAfterName = false;  // -0: a NUL follows a file name instead of ':' or a line end
  bool binaryAsText = false;   // -a: lines of binary files are printed too
  unsigned stopAfter = 0;      // the event that clears bcontinue; 0 never does
  bool parts = false;          // --parts: JSON events carry the whole Parts array too
  bool lineBuffered = false;   // each result is flushed at once (standard output is a terminal)
};

// The name shown for a text read from standard input.
inline constexpr const char* kStandardInputName = "(standard input)";

// Prints the events of one component as they are raised: results on `out`,
// the files a walk skipped on `err`. The component, the streams and the
// progress line must outlive the reporter. A write that `out` does not take
// throws OutputError out of the handler, which ends the operation.
class Reporter {
 public:
  // `progress` is null when no progress line is shown.
  Reporter(RegularExpressionCustom& component, OutputStyle style, std::ostream& out,
           std::ostream& err, Progress* progress);
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Assigns every event of the component to this reporter.
  void Attach();
  // Returns the reporter's handlers by name, for form files that name them.
  Framework::EventHandlers Handlers();

  // Returns the number of events so far.
  unsigned Events() const { return events_; }
  // True once a handler has stopped a walk (--stop-after, -q).
  bool Stopped() const { return stopped_; }

  // The subject-text operations: `text` is the StringToMatch the next
  // operation runs over, `name` the name shown for it and `binary` whether
  // its file looked binary. The reporter shows lines from `text` without
  // copying it (a subject may be as large as a log file), so the caller
  // keeps it alive and unchanged until EndText, which prints what waits for
  // the text's end.
  void BeginText(const std::string& name, std::string_view text, bool binary);
  void EndText();
  // Prints split's pieces, one a line (control characters escaped as in
  // lines shown), or with -0 each as it is, ended by a NUL; with --json one
  // {"piece":…} object each.
  void ShowPieces(const CPPStringArray& pieces);
  // The file walks: one per file specification. On a terminal BeginWalk
  // returns the ticker that keeps the progress line moving between the
  // walk's events (else null): destroy it as soon as the walk returns or
  // unwinds, before anything else is written, and before EndWalk.
  [[nodiscard]] std::unique_ptr<ProgressTicker> BeginWalk(const std::string& spec, bool grep);
  void EndWalk();

  void OnMatching(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                  unsigned startOfLine);
  void OnSearching(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                   unsigned startOfLine);
  void OnGrepping(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                  unsigned startOfLine, bool& bcontinue);
  void OnGreppingFiles(TObject* sender, AnsiString file, const CPPStringArray& parts,
                       CPPUnsignedArray positions, bool& bcontinue);
  void OnFindFiles(TObject* sender, AnsiString file, bool& bcontinue);
  // Names the skipped file and the reason on standard error.
  void OnFileError(TObject* sender, AnsiString file, AnsiString error);
  // Assigned only by a form that names it: leaves the replacement as the
  // format string made it; with --json, prints the event.
  void OnReplacing(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                   unsigned startOfLine, std::string& replacement, bool& bcontinue);

 private:
  void SubjectEvent(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                    unsigned startOfLine);
  // The fields of a subject-text event's JSON object that every such event
  // has (see the README for the shape); the caller may add more.
  JsonObject SubjectJson(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                         unsigned startOfLine);
  void FileJson(const std::string& file, const CPPStringArray& parts,
                const CPPUnsignedArray& positions);
  // The expression's group names by index, or nothing when no group is named.
  const std::vector<std::string>& GroupNames();
  void GrepEvent(Span match, unsigned lineIndex, unsigned startOfLine);
  void StartFile(const std::string& file, std::string_view bytes);
  void FileMatch(const CPPStringArray& parts, const CPPUnsignedArray& positions);
  void FinishFile();
  void ShowMatch(Span match);
  void ShowLine(std::size_t number, std::string_view line, const std::vector<Span>& marks);
  void BinaryNotice();
  // The lock that every write to the terminal takes while a ticker may
  // draw; holds nothing without a progress line.
  Progress::Guard Guard();
  // Counts an event of the walk for the progress line, which a ticker reads.
  void CountWalkEvent(const std::string& file);
  // The progress line's text; runs under the lock.
  std::string WalkText();
  void ShowProgress();
  void CountEvent(bool& bcontinue);
  // Prints `bytes` as they are, taking the progress line away first.
  void Emit(const std::string& bytes);
  void EmitName(const std::string& name);
  std::string Prefix() const;
  // Empties the buffer of one result line and starts it with Prefix().
  std::string& StartResult();
  std::string ShownName(const std::string& name) const;

  RegularExpressionCustom& component_;
  OutputStyle style_;
  std::ostream& out_;
  std::ostream& err_;
  Progress* progress_;
  unsigned events_ = 0;
  bool stopped_ = false;

  // The text whose matches are being shown: the subject, or the file of the
  // walk's current event.
  std::string name_;
  std::string_view text_;  // a subject text, lent by BeginText; empty during a walk
  // The bytes the events' offsets index: text_, or the bytes the walk lends
  // while an OnGreppingFiles handler runs (empty at other times).
  std::string_view shownText_;
  std::string result_;  // the result line being built, reused for every line
  bool binary_ = false;
  bool noticed_ = false;  // "binary file ... matches" printed for this text
  unsigned textEvents_ = 0;
  MatchedLines lines_;
  bool namesRead_ = false;
  std::vector<std::string> names_;

  // The running walk. A ticker reads walk_ (under the progress line's lock)
  // and the rest (only while BeginWalk's ticker lives, in which they do not
  // change).
  std::string spec_;
  bool grepWalk_ = false;
  bool inFile_ = false;
  WalkCount walk_;
  unsigned long searchedBefore_ = 0;  // files searched by the earlier walks of this run
};

}  // namespace rxc
