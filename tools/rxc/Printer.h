#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tools/rxc/Lines.h"
#include "tools/rxc/Operations.h"

// What rxc prints of a component's events, whatever the output format: the
// Reporter turns each event into one of the results below, and a Printer
// (LinePrinter for people, JsonPrinter for programs) writes it.

namespace rxc {

using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;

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
  bool summaryLine = false;    // people get the summary line on standard error
};

// The text whose matches are being printed: a subject, or the file of the
// walk's current event.
struct ShownText {
  std::string name;  // a file name, or kStandardInputName
  // The bytes the events' offsets index: the subject, or the bytes the walk
  // lends while an OnGreppingFiles handler runs (empty at other times).
  std::string_view bytes;
  bool looksBinary = false;
  bool walked = false;  // a file of a walk, which starts at its first event
  unsigned events = 0;  // grep's or grepfiles' events in it so far
  // The lines of the text that hold matches: a printer adds matches, and
  // each line comes back to it through Printer::Line.
  MatchedLines* lines = nullptr;
};

// A match that a subject-text event reported (OnMatching, OnSearching,
// OnGrepping, OnReplacing).
struct TextMatch {
  const char* event;  // the event's name
  const CPPStringArray& parts;
  Span span;  // the whole match in the subject
  unsigned lineIndex;
  unsigned startOfLine;
  const std::vector<std::string>& groupNames;  // by index; empty when no group is named
  const std::string* formatted;                // grep --format: Format's text for the match
};

// A match that OnGreppingFiles reported in the file being walked.
struct FileMatch {
  const CPPStringArray& parts;
  const CPPUnsignedArray& positions;
  Span span;  // the whole match at its position
  // The span lies in the bytes lent, as it does for every match the
  // component reports.
  bool inBytes;
  std::optional<LinePosition> line;  // the line of its position, when that lies in the bytes
  const std::vector<std::string>& groupNames;
};

// Why the expression that an operation would run does not compile.
struct CompileFailure {
  std::string message;
  std::ptrdiff_t offset = -1;
};

// How an operation ended.
struct Summary {
  const OperationRow& operation;
  const OperationResult& result;
  const CompileFailure* failure;  // the operation did not run
};

// Writes the results of one run in one output format.
class Printer {
 public:
  virtual ~Printer() = default;

  // A subject begins, or the first event of a walk's file arrives.
  virtual void BeginText(const ShownText& text) = 0;
  // The text is done: the subject, or the walk's file before the next one.
  virtual void EndText(const ShownText& text) = 0;
  // OnMatching or OnSearching.
  virtual void Matched(const ShownText& text, const TextMatch& match) = 0;
  virtual void Grepped(const ShownText& text, const TextMatch& match) = 0;
  // OnReplacing: `replacement` is what the match becomes.
  virtual void Replaced(const ShownText& text, const TextMatch& match,
                        const std::string& replacement) = 0;
  virtual void FileGrepped(const ShownText& text, const FileMatch& match) = 0;
  // OnFindFiles.
  virtual void FileFound(const std::string& file) = 0;
  // split's pieces of one text.
  virtual void Pieces(const CPPStringArray& pieces) = 0;
  // A line with matches that ShownText::lines hands back, with the matches
  // on it (relative to the line).
  virtual void Line(std::size_t number, std::string_view line, const std::vector<Span>& marks) = 0;
  // The run's closing output.
  virtual void Finish(const Summary& summary) = 0;
};

}  // namespace rxc
