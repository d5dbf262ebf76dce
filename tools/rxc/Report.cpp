#include "tools/rxc/Report.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <utility>

#include "tools/rxc/Json.h"
#include "tools/rxc/Output.h"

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

// The groups of a subject-text event's Parts: the elements after the whole
// match, without the always-empty one, the prefix and the suffix.
std::vector<std::string_view> GroupViews(const CPPStringArray& parts) {
  std::vector<std::string_view> groups;
  for (std::size_t i = 1; i + 3 < parts.size(); ++i) groups.push_back(parts.view(i));
  return groups;
}

// The end of the line on which a match ending at `end` is shown.
std::size_t LineEnd(std::string_view text, std::size_t begin, std::size_t end) {
  if (end > begin && text[end - 1] == '\n') return end;
  const std::size_t newline = text.find('\n', end);
  return newline == std::string_view::npos ? text.size() : newline;
}

std::string Groups(const CPPStringArray& parts, std::size_t groups) {
  std::string text;
  for (std::size_t i = 1; i <= groups && i < parts.size(); ++i) {
    text += " " + std::to_string(i) + "='" + Visible(parts[i]) + "'";
  }
  return text.empty() ? text : "  groups:" + text;
}

std::string WholeMatchShown(std::string_view match, bool highlight) {
  std::string shown;
  AppendShownMatch(shown, match, highlight);
  return shown;
}

void AppendNumber(std::string& out, std::size_t number) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(digits, end.ptr);
}

// `shown` (already free of control characters) between colour codes.
std::string Highlighted(const std::string& shown, bool highlight) {
  return ShownLine(shown, {Span{0, shown.size()}}, highlight);
}

}  // namespace

Reporter::Reporter(RegularExpressionCustom& component, OutputStyle style, std::ostream& out,
                   std::ostream& err, Progress* progress)
    : component_(component),
      style_(style),
      out_(out),
      err_(err),
      progress_(progress),
      lines_([this](std::size_t number, std::string_view line, const std::vector<Span>& marks) {
        ShowLine(number, line, marks);
      }) {}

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

// --- Subject texts.

void Reporter::BeginText(const std::string& name, std::string_view text, bool binary) {
  name_ = name;
  text_ = text;
  shownText_ = text_;
  binary_ = binary && !style_.binaryAsText;
  noticed_ = false;
  textEvents_ = 0;
  lines_.Start(text_);
}

void Reporter::EndText() {
  if (!style_.json) {
    lines_.Finish();
    if (style_.shown == Shown::Counts) Emit(Prefix() + std::to_string(lines_.Lines()) + '\n');
    if (style_.shown == Shown::FileNames && textEvents_ > 0) EmitName(name_);
  }
  // The text was only lent.
  text_ = std::string_view();
  shownText_ = std::string_view();
}

void Reporter::OnMatching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine) {
  ++events_;
  SubjectEvent("OnMatching", parts, lineIndex, startOfLine);
}

void Reporter::OnSearching(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                           unsigned startOfLine) {
  ++events_;
  SubjectEvent("OnSearching", parts, lineIndex, startOfLine);
}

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

JsonObject Reporter::SubjectJson(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                                 unsigned startOfLine) {
  // Offsets instead of the prefix and the suffix, which together are the
  // whole subject: an event costs what its match and groups cost.
  const std::vector<std::string_view> groups = GroupViews(parts);
  JsonObject event;
  event.Add("event", name)
      .Add("match", parts.empty() ? std::string_view() : parts.view(0))
      .AddNumber("offset", MatchSpan(parts, text_.size()).begin)
      .AddTexts("groups", groups);
  const std::vector<std::string>& names = GroupNames();
  if (!names.empty()) {
    // Parallel to "groups": the name of group i, or "" when it has none.
    std::vector<std::string_view> shown;
    for (std::size_t i = 1; i <= groups.size(); ++i) {
      shown.push_back(i < names.size() ? std::string_view(names[i]) : std::string_view());
    }
    event.AddTexts("names", shown);
  }
  event.AddNumber("lineIndex", lineIndex).AddNumber("startOfLine", startOfLine);
  return event;
}

void Reporter::SubjectEvent(const char* name, const CPPStringArray& parts, unsigned lineIndex,
                            unsigned startOfLine) {
  if (style_.json) {
    JsonObject event = SubjectJson(name, parts, lineIndex, startOfLine);
    if (style_.parts) event.AddTexts("parts", parts);
    Emit(event.Text() + '\n');
    return;
  }
  if (style_.shown == Shown::Nothing) return;
  const Span match = MatchSpan(parts, text_.size());
  const std::size_t lineStart = std::min<std::size_t>(startOfLine, match.begin);
  const std::size_t lineEnd = LineEnd(text_, match.begin, match.end);
  // Parts holds the whole match, the groups, one empty element, prefix and suffix.
  const std::size_t groups = parts.size() >= 4 ? parts.size() - 4 : 0;
  const std::string_view line = text_.substr(lineStart, lineEnd - lineStart);
  const std::string shown =
      Visible(line.substr(0, match.begin - lineStart)) +
      Highlighted(Visible(line.substr(match.begin - lineStart, match.end - match.begin)),
                  style_.highlight) +
      Visible(line.substr(match.end - lineStart));
  Emit(std::to_string(lineIndex) + ":" + std::to_string(match.begin - lineStart + 1) + ": " +
       shown + Groups(parts, groups) + '\n');
}

void Reporter::OnGrepping(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                          unsigned startOfLine, bool& bcontinue) {
  CountEvent(bcontinue);
  ++textEvents_;
  if (style_.json) {
    JsonObject event = SubjectJson("OnGrepping", parts, lineIndex, startOfLine);
    if (style_.shown == Shown::Formatted) {
      // Called inside the handler, Format expands the match being reported.
      std::string formatted;
      component_.Format(formatted);
      event.Add("format", formatted);
    }
    if (style_.parts) event.AddTexts("parts", parts);
    Emit(event.Text() + '\n');
    return;
  }
  GrepEvent(MatchSpan(parts, text_.size()), lineIndex, startOfLine);
}

void Reporter::GrepEvent(Span match, unsigned lineIndex, unsigned startOfLine) {
  switch (style_.shown) {
    case Shown::Nothing:
    case Shown::FileNames:
      return;
    case Shown::Counts:
      lines_.Add(match);
      return;
    case Shown::Formatted: {
      if (binary_) return BinaryNotice();
      std::string formatted;
      component_.Format(formatted);
      const std::size_t lineStart = std::min<std::size_t>(startOfLine, match.begin);
      Emit(Prefix() + std::to_string(lineIndex) + ":" +
           std::to_string(match.begin - lineStart + 1) + ": " + Visible(formatted) + '\n');
      return;
    }
    default:
      ShowMatch(match);
  }
}

void Reporter::ShowMatch(Span match) {
  if (binary_) return BinaryNotice();
  if (style_.shown == Shown::Lines) return lines_.Add(match);
  if (match.end == match.begin) return;  // -o shows no empty matches, as grep
  std::string& shown = StartResult();
  AppendNumber(shown, lines_.LineNumberAt(match.begin));
  shown += ':';
  AppendShownMatch(shown, shownText_.substr(match.begin, match.end - match.begin),
                   style_.highlight);
  shown += '\n';
  Emit(shown);
}

void Reporter::ShowPieces(const CPPStringArray& pieces) {
  if (style_.shown == Shown::Nothing) return;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces.view(i);
    if (style_.json) {
      Emit(JsonObject().Add("piece", piece).Text() + '\n');
    } else if (style_.nullAfterName) {
      Emit(std::string(piece) + '\0');
    } else {
      Emit(ShownLine(piece, {}, false) + '\n');
    }
  }
}

void Reporter::ShowLine(std::size_t number, std::string_view line, const std::vector<Span>& marks) {
  if (style_.shown != Shown::Lines) return;
  std::string& shown = StartResult();
  AppendNumber(shown, number);
  shown += ':';
  AppendShownLine(shown, line, marks, style_.highlight);
  shown += '\n';
  Emit(shown);
}

void Reporter::BinaryNotice() {
  if (noticed_) return;
  noticed_ = true;
  Emit("binary file " + Visible(name_) + " matches\n");
}

// --- File walks. The walk lends the bytes of the file being searched for the
// duration of each event (CurrentFileText): lines are shown from them, and
// what has to wait for the next event (the lines still held back) is copied.
// A file is never opened again by name, which could show another file's
// bytes or block on one that was replaced.

std::unique_ptr<ProgressTicker> Reporter::BeginWalk(const std::string& spec, bool grep) {
  spec_ = spec;
  grepWalk_ = grep;
  walk_.searched = searchedBefore_;
  if (progress_ == nullptr) return nullptr;
  progress_->Show(progress_->Lock(), ProgressText(spec_, grepWalk_, walk_));
  return std::make_unique<ProgressTicker>(*progress_, [this] { return WalkText(); });
}

void Reporter::EndWalk() {
  FinishFile();
  searchedBefore_ += component_.FilesSearched();
}

void Reporter::StartFile(const std::string& file, std::string_view bytes) {
  inFile_ = true;
  name_ = file;
  text_ = std::string_view();
  shownText_ = bytes;
  binary_ = !style_.binaryAsText && LooksBinary(bytes);
  noticed_ = false;
  textEvents_ = 0;
  lines_.Start(bytes);
  if (!style_.json && style_.shown == Shown::FileNames) EmitName(file);
}

void Reporter::FinishFile() {
  if (!inFile_) return;
  inFile_ = false;
  if (style_.json || style_.shown == Shown::FileNames) return;
  EndText();
}

void Reporter::OnGreppingFiles(TObject*, AnsiString file, const CPPStringArray& parts,
                               CPPUnsignedArray positions, bool& bcontinue) {
  CountEvent(bcontinue);
  const std::string_view bytes = component_.CurrentFileText();
  const std::string name = file.c_str();
  if (!inFile_ || name != name_) {
    FinishFile();
    StartFile(name, bytes);
  } else {
    shownText_ = bytes;
    lines_.Rebind(bytes);
  }
  ++textEvents_;
  CountWalkEvent(name);
  if (style_.json) {
    FileJson(name, parts, positions);
  } else if (style_.shown != Shown::Nothing && style_.shown != Shown::FileNames) {
    FileMatch(parts, positions);
  }
  // The bytes are the walk's again once this returns.
  lines_.Hold();
  shownText_ = std::string_view();
  ShowProgress();
}

void Reporter::FileJson(const std::string& file, const CPPStringArray& parts,
                        const CPPUnsignedArray& positions) {
  JsonObject event;
  event.Add("event", "OnGreppingFiles").Add("file", file).AddTexts("parts", parts);
  event.Add("positions", positions);
  const std::vector<std::string>& names = GroupNames();
  if (!names.empty()) {
    // Parallel to "parts", which starts with the whole match here.
    std::vector<std::string_view> shown;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      shown.push_back(i < names.size() ? std::string_view(names[i]) : std::string_view());
    }
    event.AddTexts("names", shown);
  }
  if (!positions.empty() && positions.front() <= shownText_.size()) {
    const LinePosition line = lines_.PositionAt(positions.front());
    event.AddNumber("lineIndex", line.number).AddNumber("startOfLine", line.start);
  }
  Emit(event.Text() + '\n');
}

void Reporter::FileMatch(const CPPStringArray& parts, const CPPUnsignedArray& positions) {
  const std::string_view match = parts.empty() ? std::string_view() : parts.view(0);
  const std::size_t begin = positions.empty() ? 0 : positions.front();
  if (begin > shownText_.size() || match.size() > shownText_.size() - begin) {
    // Positions that do not lie in the bytes lent (which the component
    // never gives): show what the event itself holds.
    if (style_.shown != Shown::Counts) {
      Emit(Prefix() + "?:" + WholeMatchShown(match, style_.highlight) + '\n');
    }
    return;
  }
  const Span span{begin, begin + match.size()};
  if (style_.shown == Shown::Counts) {
    lines_.Add(span);
  } else {
    ShowMatch(span);
  }
}

void Reporter::OnFindFiles(TObject*, AnsiString file, bool& bcontinue) {
  CountEvent(bcontinue);
  CountWalkEvent(file.c_str());
  if (style_.json) {
    Emit(JsonObject().Add("event", "OnFindFiles").Add("file", file.c_str()).Text() + '\n');
  } else if (style_.shown != Shown::Nothing) {
    EmitName(file.c_str());
  }
  ShowProgress();
}

Progress::Guard Reporter::Guard() {
  return progress_ != nullptr ? progress_->Lock() : Progress::Guard();
}

void Reporter::CountWalkEvent(const std::string& file) {
  const Progress::Guard guard = Guard();
  ++walk_.matches;
  walk_.lastFile = file;
}

std::string Reporter::WalkText() {
  walk_.searched = searchedBefore_ + component_.FilesSearched();
  return ProgressText(spec_, grepWalk_, walk_);
}

void Reporter::ShowProgress() {
  if (progress_ == nullptr) return;
  progress_->Redraw(progress_->Lock(), [this] { return WalkText(); });
}

void Reporter::OnFileError(TObject*, AnsiString file, AnsiString error) {
  {
    const Progress::Guard guard = Guard();
    if (progress_ != nullptr) progress_->Erase(guard);
    err_ << "rxc: " << Visible(file.c_str()) << ": " << error.c_str() << '\n' << std::flush;
    walk_.lastFile = file.c_str();
  }
  ShowProgress();
}

void Reporter::OnReplacing(TObject*, const CPPStringArray& parts, unsigned lineIndex,
                           unsigned startOfLine, std::string& replacement, bool&) {
  ++events_;
  if (!style_.json) return;  // the merged text shows the replacement
  // The shape of the other subject-text events, plus the replacement.
  JsonObject event = SubjectJson("OnReplacing", parts, lineIndex, startOfLine);
  event.Add("replacement", replacement);
  if (style_.parts) event.AddTexts("parts", parts);
  Emit(event.Text() + '\n');
}

// --- Output.

void Reporter::CountEvent(bool& bcontinue) {
  ++events_;
  if ((style_.stopAfter != 0 && events_ >= style_.stopAfter) || style_.shown == Shown::Nothing) {
    bcontinue = false;
    stopped_ = true;
  }
}

void Reporter::Emit(const std::string& bytes) {
  // The progress line shares the terminal: take it away while a result is
  // printed. Off a terminal the stream's buffer collects the lines, so that
  // a grep with many matches does not write them one by one.
  const Progress::Guard guard = Guard();
  if (progress_ != nullptr) progress_->Erase(guard);
  out_ << bytes;
  if (progress_ != nullptr || style_.lineBuffered) out_ << std::flush;
  CheckOutput(out_);
}

void Reporter::EmitName(const std::string& name) {
  Emit(ShownName(name) + (style_.nullAfterName ? '\0' : '\n'));
}

std::string Reporter::ShownName(const std::string& name) const {
  // With -0 the name goes out as it is, for xargs -0 and the like.
  return style_.nullAfterName ? name : Visible(name);
}

std::string& Reporter::StartResult() {
  result_.clear();
  if (style_.fileNames) result_ += Prefix();
  return result_;
}

std::string Reporter::Prefix() const {
  if (!style_.fileNames) return std::string();
  return ShownName(name_) + (style_.nullAfterName ? '\0' : ':');
}

}  // namespace rxc
