#include "tools/rxc/Report.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/rxc/Json.h"

namespace rxc {
namespace {

using RegexComponent::FindFilesEvent;
using RegexComponent::GreppingEvent;
using RegexComponent::GreppingFilesEvent;
using RegexComponent::MatchingEvent;

constexpr const char* kMatchColour = "\x1b[1;31m";
constexpr const char* kResetColour = "\x1b[0m";
constexpr const char* kEraseLine = "\r\x1b[K";

// Where a match lies in the text it was found in.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// The match of a subject-text event, found from its suffix: the match ends
// where the suffix (the last element of Parts) begins.
Span MatchSpan(const CPPStringArray& parts, const std::string& subject) {
  const std::size_t suffix = parts.empty() ? 0 : parts.back().size();
  const std::size_t end = subject.size() >= suffix ? subject.size() - suffix : 0;
  const std::size_t length = parts.empty() ? 0 : parts.front().size();
  return {end >= length ? end - length : 0, end};
}

// The end of the line on which a match ending at `end` is shown.
std::size_t LineEnd(const std::string& text, std::size_t begin, std::size_t end) {
  if (end > begin && text[end - 1] == '\n') return end;
  const std::size_t newline = text.find('\n', end);
  return newline == std::string::npos ? text.size() : newline;
}

std::string Groups(const CPPStringArray& parts, std::size_t groups) {
  std::string text;
  for (std::size_t i = 1; i <= groups && i < parts.size(); ++i) {
    text += " " + std::to_string(i) + "='" + Visible(parts[i]) + "'";
  }
  return text.empty() ? text : "  groups:" + text;
}

}  // namespace

std::string Visible(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

Reporter::Reporter(RegularExpressionCustom& component, OutputStyle style, std::ostream& out,
                   std::ostream& err)
    : component_(component), style_(style), out_(out), err_(err) {}

Reporter::~Reporter() { EndProgress(); }

void Reporter::Attach() {
  component_.OnMatching = MatchingEvent::Bind<&Reporter::OnMatching>(this);
  component_.OnSearching = MatchingEvent::Bind<&Reporter::OnSearching>(this);
  component_.OnGrepping = GreppingEvent::Bind<&Reporter::OnGrepping>(this);
  component_.OnGreppingFiles = GreppingFilesEvent::Bind<&Reporter::OnGreppingFiles>(this);
  component_.OnFindFiles = FindFilesEvent::Bind<&Reporter::OnFindFiles>(this);
}

Framework::EventHandlers Reporter::Handlers() {
  Framework::EventHandlers table;
  table.Add("PrintMatching", MatchingEvent::Bind<&Reporter::OnMatching>(this));
  table.Add("PrintSearching", MatchingEvent::Bind<&Reporter::OnSearching>(this));
  table.Add("PrintGrepping", GreppingEvent::Bind<&Reporter::OnGrepping>(this));
  table.Add("PrintGreppingFiles", GreppingFilesEvent::Bind<&Reporter::OnGreppingFiles>(this));
  table.Add("PrintFindFiles", FindFilesEvent::Bind<&Reporter::OnFindFiles>(this));
  return table;
}

void Reporter::OnMatching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine) {
  ++events_;
  SubjectEvent("OnMatching", parts, lineIndex, startOfLine, nullptr);
}

void Reporter::OnSearching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                           unsigned startOfLine) {
  ++events_;
  SubjectEvent("OnSearching", parts, lineIndex, startOfLine, nullptr);
}

void Reporter::OnGrepping(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine, bool& bcontinue) {
  CountEvent(bcontinue);
  std::string formatted;
  // Called inside the handler, Format expands the match being reported.
  if (style_.format) component_.Format(formatted);
  SubjectEvent("OnGrepping", parts, lineIndex, startOfLine, style_.format ? &formatted : nullptr);
}

void Reporter::SubjectEvent(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                            unsigned startOfLine, const std::string* formatted) {
  if (style_.json) {
    JsonObject event;
    event.Add("event", name).Add("parts", parts).AddNumber("lineIndex", lineIndex);
    event.AddNumber("startOfLine", startOfLine);
    if (formatted != nullptr) event.Add("format", *formatted);
    Print(event.Text());
    return;
  }
  const std::string subject = component_.GetStringToMatch().c_str();
  const Span match = MatchSpan(parts, subject);
  const std::size_t lineStart = std::min<std::size_t>(startOfLine, match.begin);
  const std::string where =
      std::to_string(lineIndex) + ":" + std::to_string(match.begin - lineStart + 1) + ": ";
  if (formatted != nullptr) {
    Print(where + Visible(*formatted));
    return;
  }
  const std::size_t lineEnd = LineEnd(subject, match.begin, match.end);
  // Parts holds the whole match, the groups, one empty element, prefix and suffix.
  const std::size_t groups = parts.size() >= 4 ? parts.size() - 4 : 0;
  Print(where + Visible(subject.substr(lineStart, match.begin - lineStart)) +
        Highlight(Visible(subject.substr(match.begin, match.end - match.begin))) +
        Visible(subject.substr(match.end, lineEnd - match.end)) + Groups(parts, groups));
}

void Reporter::OnGreppingFiles(TObject*, AnsiString file, const CPPStringArray& parts,
                               CPPUnsignedArray positions, bool& bcontinue) {
  CountEvent(bcontinue);
  const std::string name = file.c_str();
  if (style_.json) {
    Print(JsonObject()
              .Add("event", "OnGreppingFiles")
              .Add("file", name)
              .Add("parts", parts)
              .Add("positions", positions)
              .Text());
    return;
  }
  const unsigned offset = positions.empty() ? 0 : positions.front();
  const auto [line, text] = FileLine(name, offset, parts.empty() ? std::string() : parts.front());
  Print(name + ":" + (line > 0 ? std::to_string(line) : std::string("?")) + ":" + text);
  if (style_.progress) {
    progress_ = "rxc: " + std::to_string(events_) + " matches, last in " + Visible(name);
    err_ << progress_ << std::flush;
  }
}

void Reporter::OnFindFiles(TObject*, AnsiString file, bool& bcontinue) {
  CountEvent(bcontinue);
  if (style_.json) {
    Print(JsonObject().Add("event", "OnFindFiles").Add("file", file.c_str()).Text());
  } else {
    Print(Visible(file.c_str()));
  }
}

std::pair<unsigned, std::string> Reporter::FileLine(const std::string& file, unsigned offset,
                                                    const std::string& match) {
  if (file != cachedFile_) {
    std::ifstream in(file, std::ios::binary);
    cachedText_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    cachedReadable_ = !in.bad() && in.is_open();
    cachedFile_ = file;
    countedTo_ = 0;
    linesBefore_ = 0;
  }
  const std::string& text = cachedText_;
  if (!cachedReadable_ || offset > text.size()) return {0, Highlight(Visible(match))};
  const std::size_t end = std::min(text.size(), offset + match.size());
  // Matches arrive in file order: count on from the previous one.
  if (offset < countedTo_) countedTo_ = linesBefore_ = 0;
  linesBefore_ += static_cast<std::size_t>(
      std::count(text.begin() + static_cast<std::ptrdiff_t>(countedTo_),
                 text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  countedTo_ = offset;
  const auto line = static_cast<unsigned>(linesBefore_ + 1);
  const std::size_t newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  const std::size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
  const std::size_t lineEnd = LineEnd(text, offset, end);
  return {line, Visible(text.substr(lineStart, offset - lineStart)) +
                    Highlight(Visible(text.substr(offset, end - offset))) +
                    Visible(text.substr(end, lineEnd - end))};
}

void Reporter::StartProgress(const std::string& spec) {
  if (!style_.progress) return;
  progress_ = "rxc: searching " + Visible(spec) + " ...";
  err_ << progress_ << std::flush;
}

void Reporter::EndProgress() {
  if (progress_.empty()) return;
  err_ << kEraseLine << std::flush;
  progress_.clear();
}

void Reporter::Print(const std::string& line) {
  // The progress line shares the terminal: take it away while a result is printed.
  if (!progress_.empty()) err_ << kEraseLine << std::flush;
  out_ << line << '\n' << std::flush;
  progress_.clear();
}

void Reporter::CountEvent(bool& bcontinue) {
  ++events_;
  if (style_.stopAfter != 0 && events_ >= style_.stopAfter) bcontinue = false;
}

std::string Reporter::Highlight(const std::string& text) const {
  if (!style_.highlight || text.empty()) return text;
  return kMatchColour + text + kResetColour;
}

}  // namespace rxc
