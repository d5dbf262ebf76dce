#include "tools/rxc/Lines.h"

#include <algorithm>
#include <utility>

namespace rxc {
namespace {

constexpr const char* kMatchColour = "\x1b[1;31m";
constexpr const char* kResetColour = "\x1b[0m";
// grep looks this far into a file for a NUL byte.
constexpr std::size_t kBinaryProbe = std::size_t{32} * 1024;
constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

void AppendShown(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && ch != '\t') || c == 0x7F) {
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
}

}  // namespace

std::string Visible(std::string_view bytes) {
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
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ShownLine(std::string_view line, const std::vector<Span>& marks, bool highlight) {
  std::string out;
  std::size_t at = 0;
  for (const Span& mark : marks) {
    const std::size_t begin = std::clamp(mark.begin, at, line.size());
    const std::size_t end = std::clamp(mark.end, begin, line.size());
    AppendShown(out, line.substr(at, begin - at));
    if (highlight && end > begin) out += kMatchColour;
    AppendShown(out, line.substr(begin, end - begin));
    if (highlight && end > begin) out += kResetColour;
    at = end;
  }
  AppendShown(out, line.substr(at));
  return out;
}

bool LooksBinary(std::string_view bytes) {
  return bytes.substr(0, kBinaryProbe).find('\0') != std::string_view::npos;
}

void MatchedLines::Start(std::string_view text) {
  text_ = text;
  pending_ = false;
  marks_.clear();
  lines_ = 0;
  countedTo_ = 0;
  newlinesBefore_ = 0;
}

std::size_t MatchedLines::LineEnd(std::size_t offset) const {
  const std::size_t newline = text_.find('\n', offset);
  return newline == std::string_view::npos ? text_.size() : newline;
}

std::size_t MatchedLines::LineNumberAt(std::size_t offset) {
  offset = std::min(offset, text_.size());
  if (offset < countedTo_) countedTo_ = newlinesBefore_ = 0;
  newlinesBefore_ += static_cast<std::size_t>(
      std::count(text_.begin() + static_cast<std::ptrdiff_t>(countedTo_),
                 text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  countedTo_ = offset;
  return newlinesBefore_ + 1;
}

void MatchedLines::Add(Span match) {
  match.begin = std::min(match.begin, text_.size());
  match.end = std::clamp(match.end, match.begin, text_.size());
  // An empty match after the last line end sits on no line.
  if (match.begin == match.end && match.begin == text_.size() && !text_.empty() &&
      text_.back() == '\n') {
    return;
  }
  // A match ending with a line end touches the line that LF ends, not the next.
  const std::size_t last = match.end > match.begin ? match.end - 1 : match.begin;
  if (pending_ && match.begin > blockEnd_) Finish();
  if (!pending_) {
    const std::size_t newline =
        match.begin == 0 ? std::string_view::npos : text_.rfind('\n', match.begin - 1);
    blockBegin_ = newline == std::string_view::npos ? 0 : newline + 1;
    blockEnd_ = 0;
    blockNumber_ = LineNumberAt(match.begin);
    pending_ = true;
  }
  blockEnd_ = std::max(blockEnd_, LineEnd(last));
  marks_.push_back(match);
}

void MatchedLines::Finish() {
  if (!pending_) return;
  pending_ = false;
  std::size_t lineBegin = blockBegin_;
  std::size_t number = blockNumber_;
  std::vector<Span> lineMarks;
  for (;;) {
    const std::size_t lineEnd = LineEnd(lineBegin);
    std::size_t shownEnd = lineEnd;
    if (lineEnd < text_.size() && shownEnd > lineBegin && text_[shownEnd - 1] == '\r') --shownEnd;
    lineMarks.clear();
    for (const Span& m : marks_) {
      const std::size_t begin = std::max(m.begin, lineBegin);
      const std::size_t end = std::min(m.end, shownEnd);
      if (begin < end) lineMarks.push_back({begin - lineBegin, end - lineBegin});
    }
    ++lines_;
    if (sink_) sink_(number, text_.substr(lineBegin, shownEnd - lineBegin), lineMarks);
    if (lineEnd >= blockEnd_) break;
    lineBegin = lineEnd + 1;
    ++number;
  }
  marks_.clear();
}

}  // namespace rxc
