/*
 * Prints grep-style text for each event, steered by style_.shown. Nothing prints nothing,
 * FileNames prints names only, and Counts adds spans to text.lines and prints a count at EndText.
 * Lines adds spans there and prints the lines the collector hands back through Line, Formatted
 * prints each formatted text, and any other value prints each match with its line number.
 * BeginText resets the per-text state (name_, binary_, noticed_) that Prefix and Withheld read.
 * Finish writes a text result to standard output or a summary line to standard error.
 */
#include "tools/rxc/LinePrinter.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>

namespace rxc {
namespace {

// The end of the line on which a match ending at `end` is shown.
std::size_t LineEnd(std::string_view text, std::size_t begin, std::size_t end) {
  // A match that ends in a newline keeps its own line end. Otherwise the line runs to the next
  // newline or the text's end. In "ab\ncd", [0,3) gives 3 and [3,4) gives 5.
  if (end > begin && text[end - 1] == '\n') return end;
  const std::size_t newline = text.find('\n', end);
  return newline == std::string_view::npos ? text.size() : newline;
}

std::string Groups(const CPPStringArray& parts, std::size_t groups) {
  std::string text;
  // Groups are numbered from 1. The bound on parts.size() guards a Parts array shorter than
  // expected.
  for (std::size_t i = 1; i <= groups && i < parts.size(); ++i) {
    text += " " + std::to_string(i) + "='" + Visible(parts[i]) + "'";
  }
  // For two groups the result reads "  groups: 1='x' 2='y'", and it is empty when there are none.
  return text.empty() ? text : "  groups:" + text;
}

std::string WholeMatchShown(std::string_view match, bool highlight) {
  std::string shown;
  AppendShownMatch(shown, match, highlight);
  return shown;
}

void AppendNumber(std::string& out, std::size_t number) {
  // 24 characters hold the 20 digits of the largest 64-bit size_t, so to_chars cannot run out of
  // room.
  char digits[24];
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
  out.append(digits, end.ptr);
}

// `shown` (already free of control characters) between colour codes.
std::string Highlighted(const std::string& shown, bool highlight) {
  return ShownLine(shown, {Span{0, shown.size()}}, highlight);
}

// The column of a match, from 1, on the line that starts at `startOfLine`.
std::size_t Column(const TextMatch& match) {
  // The line start is clamped to the match start, so the column is at least 1. A startOfLine of 10
  // and a begin of 14 give column 5.
  return match.span.begin - std::min<std::size_t>(match.startOfLine, match.span.begin) + 1;
}

const char* UnitName(Unit unit, unsigned long long count) {
  // Only a count of exactly 1 takes the singular; 0 reads "0 matches".
  const bool one = count == 1;
  switch (unit) {
    case Unit::Files:
      return one ? "file" : "files";
    case Unit::Pieces:
      return one ? "piece" : "pieces";
    case Unit::Matches:
    case Unit::None:
      break;
  }
  return one ? "match" : "matches";
}

// The summary line: the operation and what it found.
std::string SummaryLine(const Summary& summary) {
  const OperationRow& op = summary.operation;
  if (op.result == Result::Found) {
    return std::string(op.name) + ": " + (summary.result.found ? "match" : "no match");
  }
  const unsigned long long count = summary.result.count;
  return std::string(op.name) + ": " + std::to_string(count) + " " + UnitName(op.unit, count);
}

}  // namespace

void LinePrinter::BeginText(const ShownText& text) {
  name_ = text.name;
  // -a turns off the binary notice, so matches in binary texts are printed like any others.
  binary_ = text.looksBinary && !style_.binaryAsText;
  // The binary notice is written at most once per text.
  noticed_ = false;
  // A walk's file is named at its first event, before the walk moves on.
  if (text.walked && style_.shown == Shown::FileNames) WriteName(text.name);
}

void LinePrinter::EndText(const ShownText& text) {
  // A walked text was already named in BeginText, so it is neither named again nor finished here.
  if (text.walked && style_.shown == Shown::FileNames) return;
  // The collector is finished before Counts reads its line count.
  text.lines->Finish();
  if (style_.shown == Shown::Counts) {
    out_.Write(Prefix() + std::to_string(text.lines->Lines()) + '\n');
  }
  // A text that was not walked is named only if at least one event came for it.
  if (style_.shown == Shown::FileNames && text.events > 0) WriteName(text.name);
}

void LinePrinter::Matched(const ShownText& text, const TextMatch& match) {
  if (style_.shown == Shown::Nothing) return;
  const Span span = match.span;
  // Clamping keeps lineStart at or before the match, so the substr offsets below cannot underflow.
  const std::size_t lineStart = std::min<std::size_t>(match.startOfLine, span.begin);
  const std::size_t lineEnd = LineEnd(text.bytes, span.begin, span.end);
  // Parts holds the whole match, the groups, one empty element, prefix and suffix.
  const std::size_t groups = match.parts.size() >= 4 ? match.parts.size() - 4 : 0;
  const std::string_view line = text.bytes.substr(lineStart, lineEnd - lineStart);
  // The line is split into the text before the match, the match and the text after it, and only
  // the middle gets colour codes.
  const std::string shown =
      Visible(line.substr(0, span.begin - lineStart)) +
      Highlighted(Visible(line.substr(span.begin - lineStart, span.end - span.begin)),
                  style_.highlight) +
      Visible(line.substr(span.end - lineStart));
  // This line has no file-name prefix; it starts with the lineIndex and the column.
  out_.Write(std::to_string(match.lineIndex) + ":" + std::to_string(Column(match)) + ": " + shown +
             Groups(match.parts, groups) + '\n');
}

void LinePrinter::Grepped(const ShownText& text, const TextMatch& match) {
  switch (style_.shown) {
    case Shown::Nothing:
    case Shown::FileNames:
      return;
    case Shown::Counts:
      // Each match's span is added to the collector, and the count it keeps is printed at EndText.
      return text.lines->Add(match.span);
    case Shown::Formatted:
      if (Withheld(text)) return;
      out_.Write(Prefix() + std::to_string(match.lineIndex) + ":" + std::to_string(Column(match)) +
                 ": " + Visible(*match.formatted) + '\n');
      return;
    default:
      ShowMatch(text, match.span);
  }
}

void LinePrinter::FileGrepped(const ShownText& text, const FileMatch& match) {
  if (style_.shown == Shown::Nothing || style_.shown == Shown::FileNames) return;
  // An event that is not in the bytes has no span in the text, so there is no line number: "?:"
  // and the whole match stand in. Counts leaves such events uncounted.
  if (!match.inBytes) {
    // Show what the event itself holds.
    if (style_.shown != Shown::Counts) {
      const std::string_view whole = match.parts.empty() ? std::string_view() : match.parts.view(0);
      out_.Write(Prefix() + "?:" + WholeMatchShown(whole, style_.highlight) + '\n');
    }
    return;
  }
  if (style_.shown == Shown::Counts) return text.lines->Add(match.span);
  ShowMatch(text, match.span);
}

void LinePrinter::ShowMatch(const ShownText& text, Span match) {
  // A binary text prints its one notice instead of any match.
  if (Withheld(text)) return;
  // In Lines mode the line is printed later, when the collector calls Line.
  if (style_.shown == Shown::Lines) return text.lines->Add(match);
  if (match.end == match.begin) return;  // -o shows no empty matches, as grep
  // StartResult reuses one buffer, which is overwritten at the next call.
  std::string& shown = StartResult();
  AppendNumber(shown, text.lines->LineNumberAt(match.begin));
  shown += ':';
  AppendShownMatch(shown, text.bytes.substr(match.begin, match.end - match.begin),
                   style_.highlight);
  shown += '\n';
  out_.Write(shown);
}

bool LinePrinter::Withheld(const ShownText& text) {
  if (!binary_) return false;
  if (!noticed_) {
    noticed_ = true;
    out_.Write("binary file " + Visible(text.name) + " matches\n");
  }
  return true;
}

void LinePrinter::FileFound(const std::string& file) {
  if (style_.shown != Shown::Nothing) WriteName(file);
}

void LinePrinter::Pieces(const CPPStringArray& pieces) {
  if (style_.shown == Shown::Nothing) return;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces.view(i);
    if (style_.nullAfterName) {
      // With -0 each piece goes out raw and ends in a NUL; otherwise control characters are made
      // visible and a newline ends it.
      out_.Write(std::string(piece) + '\0');
    } else {
      out_.Write(ShownLine(piece, {}, false) + '\n');
    }
  }
}

void LinePrinter::Line(std::size_t number, std::string_view line, const std::vector<Span>& marks) {
  if (style_.shown != Shown::Lines) return;
  std::string& shown = StartResult();
  AppendNumber(shown, number);
  shown += ':';
  AppendShownLine(shown, line, marks, style_.highlight);
  shown += '\n';
  out_.Write(shown);
}

void LinePrinter::Finish(const Summary& summary) {
  // The expression's error goes to standard error in every format.
  if (summary.failure != nullptr || style_.shown == Shown::Nothing) return;
  if (summary.operation.result == Result::Text) {
    // The text is the result: it goes to standard output.
    const std::string& text = summary.result.text;
    // A newline is added only to a non-empty text that lacks one, so an empty result prints
    // nothing.
    out_.Close({text, !text.empty() && text.back() != '\n' ? "\n" : ""});
  } else if (style_.summaryLine) {
    err_ << SummaryLine(summary) << '\n' << std::flush;
  }
}

void LinePrinter::WriteName(const std::string& name) {
  out_.Write(ShownName(name) + (style_.nullAfterName ? '\0' : '\n'));
}

std::string LinePrinter::ShownName(const std::string& name) const {
  // With -0 the name goes out as it is, for xargs -0 and the like.
  return style_.nullAfterName ? name : Visible(name);
}

std::string& LinePrinter::StartResult() {
  result_.clear();
  if (style_.fileNames) result_ += Prefix();
  return result_;
}

std::string LinePrinter::Prefix() const {
  if (!style_.fileNames) return std::string();
  // The name ends in ':' or, with -0, in a NUL, so names with any bytes stay separable.
  return ShownName(name_) + (style_.nullAfterName ? '\0' : ':');
}

}  // namespace rxc
