#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/FormFile.h>

namespace rxc {

using RegexComponent::AnsiString;
using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;
using RegexComponent::RegularExpressionCustom;
using RegexComponent::TObject;

// How events are printed.
struct OutputStyle {
  bool json = false;       // one JSON object per event
  bool highlight = false;  // colour the match (standard output is a terminal)
  bool progress = false;   // progress line for file walks (standard error is a terminal)
  bool format = false;     // grep events carry Format's result for the match
  unsigned stopAfter = 0;  // the event that clears bcontinue; 0 never does
};

// Returns `bytes` with control characters escaped (\n, \t, \r, \xNN) so that
// an event always fits on one line for people.
std::string Visible(const std::string& bytes);

// Prints the events of one component as they are raised. The component and
// the streams must outlive the reporter.
class Reporter {
 public:
  Reporter(RegularExpressionCustom& component, OutputStyle style, std::ostream& out,
           std::ostream& err);
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Assigns every event of the component to this reporter.
  void Attach();
  // Returns the reporter's handlers by name, for form files that name them.
  Framework::EventHandlers Handlers();

  // Returns the number of events printed so far.
  unsigned Events() const { return events_; }
  // Shows a progress line for a file walk over `spec` (only on a terminal).
  void StartProgress(const std::string& spec);
  // Erases the progress line, if one is shown.
  void EndProgress();

  void OnMatching(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                  unsigned startOfLine);
  void OnSearching(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                   unsigned startOfLine);
  void OnGrepping(TObject* sender, const CPPStringArray& parts, unsigned lineIndex,
                  unsigned startOfLine, bool& bcontinue);
  void OnGreppingFiles(TObject* sender, AnsiString file, const CPPStringArray& parts,
                       CPPUnsignedArray positions, bool& bcontinue);
  void OnFindFiles(TObject* sender, AnsiString file, bool& bcontinue);

 private:
  void SubjectEvent(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                    unsigned startOfLine, const std::string* formatted);
  // Returns the line number of `offset` in `file` (0 when the file cannot be
  // read) and the line's text with `match` (found at `offset`) highlighted.
  std::pair<unsigned, std::string> FileLine(const std::string& file, unsigned offset,
                                            const std::string& match);
  void Print(const std::string& line);
  void CountEvent(bool& bcontinue);
  std::string Highlight(const std::string& text) const;

  RegularExpressionCustom& component_;
  OutputStyle style_;
  std::ostream& out_;
  std::ostream& err_;
  unsigned events_ = 0;
  std::string progress_;  // the progress line shown, empty when none
  std::string cachedFile_;
  std::string cachedText_;
  bool cachedReadable_ = false;
  std::size_t countedTo_ = 0;    // offset in cachedText_ up to which lines are counted
  std::size_t linesBefore_ = 0;  // newlines before countedTo_
};

}  // namespace rxc
