#include "tools/rxc/Report.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "tools/rxc/JsonPrinter.h"
#include "tools/rxc/LinePrinter.h"

namespace rxc {
namespace {

using RegexComponent::FileErrorEvent;
using RegexComponent::FindFilesEvent;
using RegexComponent::GreppingEvent;
using RegexComponent::GreppingFilesEvent;
using RegexComponent::MatchingEvent;
using RegexComponent::ReplacingEvent;

// The match of a subject-text event in its subject of `size` bytes, found
// from the sizes of the match and the suffix (the last element of Parts),
// which reach the end of the subject: the prefix of a grep's match starts
// where the previous match ended, not at the start. Reads neither text, so
// an event costs the same wherever its match lies.
Span MatchSpan(const CPPStringArray& parts, std::size_t size) {
  if (parts.empty()) return {};
  const std::size_t suffix = parts.view(parts.size() - 1).size();
  const std::size_t end = size >= suffix ? size - suffix : 0;
  const std::size_t length = parts.view(0).size();
  return {end >= length ? end - length : 0, end};
}

std::unique_ptr<Printer> PrinterFor(const OutputStyle& style, ResultStream& out,
                                    std::ostream& err) {
  if (style.json) return std::make_unique<JsonPrinter>(out, style.parts);
  return std::make_unique<LinePrinter>(out, err, style);
}

}  // namespace

Reporter::Reporter(RegularExpressionCustom& component, OutputStyle style, std::ostream& out,
                   std::ostream& err, Progress* progress)
    : component_(component),
      style_(style),
      err_(err),
      out_(out, progress, style.lineBuffered),
      walk_(component, progress),
      printer_(PrinterFor(style, out_, err)),
      lines_([this](std::size_t number, std::string_view line, const std::vector<Span>& marks) {
        printer_->Line(number, line, marks);
      }) {
  text_.lines = &lines_;
}

void Reporter::Attach() {
  component_.OnMatching = MatchingEvent::Bind<&Reporter::OnMatching>(this);
  component_.OnSearching = MatchingEvent::Bind<&Reporter::OnSearching>(this);
  component_.OnGrepping = GreppingEvent::Bind<&Reporter::OnGrepping>(this);
  component_.OnGreppingFiles = GreppingFilesEvent::Bind<&Reporter::OnGreppingFiles>(this);
  component_.OnFindFiles = FindFilesEvent::Bind<&Reporter::OnFindFiles>(this);
  component_.OnFileError = FileErrorEvent::Bind<&Reporter::OnFileError>(this);
}

Framework::EventHandlers Reporter::Handlers() {
  Framework::EventHandlers table;
  table.Add("PrintMatching", MatchingEvent::Bind<&Reporter::OnMatching>(this));
  table.Add("PrintSearching", MatchingEvent::Bind<&Reporter::OnSearching>(this));
  table.Add("PrintGrepping", GreppingEvent::Bind<&Reporter::OnGrepping>(this));
  table.Add("PrintGreppingFiles", GreppingFilesEvent::Bind<&Reporter::OnGreppingFiles>(this));
  table.Add("PrintFindFiles", FindFilesEvent::Bind<&Reporter::OnFindFiles>(this));
  table.Add("PrintFileError", FileErrorEvent::Bind<&Reporter::OnFileError>(this));
  table.Add("PrintReplacing", ReplacingEvent::Bind<&Reporter::OnReplacing>(this));
  return table;
}

void Reporter::Finish(const Summary& summary) { printer_->Finish(summary); }

// --- Subject texts.

void Reporter::StartText(const std::string& name, std::string_view bytes, bool binary,
                         bool walked) {
  text_.name = name;
  text_.bytes = bytes;
  text_.looksBinary = binary;
  text_.walked = walked;
  text_.events = 0;
  lines_.Start(bytes);
  printer_->BeginText(text_);
}

void Reporter::BeginText(const std::string& name, std::string_view text, bool binary) {
  StartText(name, text, binary, false);
}

void Reporter::EndText() {
  printer_->EndText(text_);
  text_.bytes = std::string_view();  // the text was only lent
}

void Reporter::ShowPieces(const CPPStringArray& pieces) { printer_->Pieces(pieces); }

const std::vector<std::string>& Reporter::GroupNames() {
  if (!namesRead_) {
    namesRead_ = true;
    names_ = component_.GroupNames();
    if (std::all_of(names_.begin(), names_.end(), [](const std::string& n) { return n.empty(); })) {
      names_.clear();
    }
  }
  return names_;
}

TextMatch Reporter::SubjectMatch(const char* event, const CPPStringArray& parts, unsigned lineIndex,
                                 unsigned startOfLine, const std::string* formatted) {
  return TextMatch{event,     parts,       MatchSpan(parts, text_.bytes.size()),
                   lineIndex, startOfLine, GroupNames(),
                   formatted};
}

void Reporter::OnMatching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine) {
  ++events_;
  printer_->Matched(text_, SubjectMatch("OnMatching", parts, lineIndex, startOfLine));
}

void Reporter::OnSearching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                           unsigned startOfLine) {
  ++events_;
  printer_->Matched(text_, SubjectMatch("OnSearching", parts, lineIndex, startOfLine));
}

void Reporter::OnGrepping(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine, bool& bcontinue) {
  CountEvent(bcontinue);
  ++text_.events;
  const bool withFormat = style_.shown == Shown::Formatted;
  std::string formatted;
  // Called inside the handler, Format expands the match being reported.
  if (withFormat) component_.Format(formatted);
  printer_->Grepped(text_, SubjectMatch("OnGrepping", parts, lineIndex, startOfLine,
                                        withFormat ? &formatted : nullptr));
}

void Reporter::OnReplacing(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                           unsigned startOfLine, std::string& replacement, bool&) {
  ++events_;
  printer_->Replaced(text_, SubjectMatch("OnReplacing", parts, lineIndex, startOfLine),
                     replacement);
}

// --- File walks. The walk lends the bytes of the file being searched for the
// duration of each event (CurrentFileText): lines are shown from them, and
// what has to wait for the next event (the lines still held back) is copied.
// A file is never opened again by name, which could show another file's
// bytes or block on one that was replaced.

std::unique_ptr<ProgressTicker> Reporter::BeginWalk(const std::string& spec, bool grep) {
  return walk_.Begin(spec, grep);
}

void Reporter::EndWalk() {
  FinishFile();
  walk_.End();
}

void Reporter::LendFile(const std::string& file, std::string_view bytes) {
  if (inFile_ && file == text_.name) {
    text_.bytes = bytes;
    lines_.Rebind(bytes);
    return;
  }
  FinishFile();
  inFile_ = true;
  StartText(file, bytes, LooksBinary(bytes), true);
}

void Reporter::FinishFile() {
  if (!inFile_) return;
  inFile_ = false;
  printer_->EndText(text_);
}

FileMatch Reporter::MatchInFile(const CPPStringArray& parts, const CPPUnsignedArray& positions) {
  const std::size_t size = text_.bytes.size();
  const std::size_t length = parts.empty() ? 0 : parts.view(0).size();
  const std::size_t begin = positions.empty() ? 0 : positions.front();
  std::optional<LinePosition> line;
  if (!positions.empty() && begin <= size) line = lines_.PositionAt(begin);
  return FileMatch{
      parts, positions,   Span{begin, begin + length}, begin <= size && length <= size - begin,
      line,  GroupNames()};
}

void Reporter::OnGreppingFiles(TObject*, AnsiString file, const CPPStringArray& parts,
                               CPPUnsignedArray positions, bool& bcontinue) {
  CountEvent(bcontinue);
  const std::string name = file.c_str();
  LendFile(name, component_.CurrentFileText());
  ++text_.events;
  walk_.Count(name);
  printer_->FileGrepped(text_, MatchInFile(parts, positions));
  // The bytes are the walk's again once this returns.
  lines_.Hold();
  text_.bytes = std::string_view();
  walk_.Redraw();
}

void Reporter::OnFindFiles(TObject*, AnsiString file, bool& bcontinue) {
  CountEvent(bcontinue);
  walk_.Count(file.c_str());
  printer_->FileFound(file.c_str());
  walk_.Redraw();
}

void Reporter::OnFileError(TObject*, AnsiString file, AnsiString error) {
  walk_.Skipped(file.c_str(),
                "rxc: " + Visible(file.c_str()) + ": " + std::string(error.c_str()) + '\n', err_);
}

void Reporter::CountEvent(bool& bcontinue) {
  ++events_;
  if ((style_.stopAfter != 0 && events_ >= style_.stopAfter) || style_.shown == Shown::Nothing) {
    bcontinue = false;
    stopped_ = true;
  }
}

}  // namespace rxc
