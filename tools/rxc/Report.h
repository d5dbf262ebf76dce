#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/FormFile.h>
#include "tools/rxc/Lines.h"
#include "tools/rxc/Printer.h"
#include "tools/rxc/Progress.h"
#include "tools/rxc/ResultStream.h"
#include "tools/rxc/WalkProgress.h"

namespace rxc {

using RegexComponent::AnsiString;
using RegexComponent::RegularExpressionCustom;
using RegexComponent::TObject;

// The name shown for a text read from standard input.
inline constexpr const char* kStandardInputName = "(standard input)";

// Takes the events of one component as they are raised and hands each to the
// printer of the output format (LinePrinter, or JsonPrinter with --json) as
// the match, offsets, groups, lines and file it reports; keeps the walk's
// progress line; names the files a walk skipped on `err`; and stops the
// operation at --stop-after or -q. The component, the streams and the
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
  // Prints split's pieces.
  void ShowPieces(const CPPStringArray& pieces);
  // The file walks: one per file specification. On a terminal BeginWalk
  // returns the ticker that keeps the progress line moving between the
  // walk's events (else null): destroy it as soon as the walk returns or
  // unwinds, before anything else is written, and before EndWalk.
  [[nodiscard]] std::unique_ptr<ProgressTicker> BeginWalk(const std::string& spec, bool grep);
  void EndWalk();
  // Prints how the operation ended, once it has.
  void Finish(const Summary& summary);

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
  // format string made it.
  void OnReplacing(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                   unsigned startOfLine, std::string& replacement, bool& bcontinue);

 private:
  TextMatch SubjectMatch(const char* event, const CPPStringArray& parts, unsigned lineIndex,
                         unsigned startOfLine, const std::string* formatted = nullptr);
  FileMatch MatchInFile(const CPPStringArray& parts, const CPPUnsignedArray& positions);
  // The expression's group names by index, or nothing when no group is named.
  const std::vector<std::string>& GroupNames();
  // Makes `file`, whose bytes the walk lends as `bytes`, the text shown.
  void LendFile(const std::string& file, std::string_view bytes);
  void StartText(const std::string& name, std::string_view bytes, bool binary, bool walked);
  void FinishFile();
  void CountEvent(bool& bcontinue);

  RegularExpressionCustom& component_;
  OutputStyle style_;
  std::ostream& err_;
  ResultStream out_;
  WalkProgress walk_;
  std::unique_ptr<Printer> printer_;
  unsigned events_ = 0;
  bool stopped_ = false;
  ShownText text_;
  MatchedLines lines_;
  bool inFile_ = false;  // a walk's file is being shown
  bool namesRead_ = false;
  std::vector<std::string> names_;
};

}  // namespace rxc
