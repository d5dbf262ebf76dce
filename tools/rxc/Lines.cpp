#include "tools/rxc/Lines.h"

#include <algorithm>
#include <array>
#include <cstring>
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

// Appends runs of bytes shown as they are in one go: lines are mostly such
// bytes, and a byte-by-byte append costs more than the search that found them.
void AppendShown(std::string& out, std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  static const std::array<bool, 256> kAsIs = [] {
    std::array<bool, 256> asIs{};
    for (unsigned c = 0; c < 256; ++c) asIs[c] = (c >= 0x20 || c == '\t') && c != 0x7F;
    return asIs;
  }();
  const auto shownAsIs = [](char ch) { return kAsIs[static_cast<unsigned char>(ch)]; };
  while (p < end) {
    const char* run = std::find_if_not(p, end, shownAsIs);
    out.append(p, static_cast<std::size_t>(run - p));
    if (run == end) break;
    AppendEscaped(out, static_cast<unsigned char>(*run));
    p = run + 1;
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
  AppendShownLine(out, line, marks, highlight);
  return out;
}

void AppendShownMatch(std::string& out, std::string_view match, bool highlight) {
  const bool marked = highlight && !match.empty();
  if (marked) out += kMatchColour;
  AppendShown(out, match);
  if (marked) out += kResetColour;
}

void AppendShownLine(std::string& out, std::string_view line, const std::vector<Span>& marks,
                     bool highlight) {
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
}

bool LooksBinary(std::string_view bytes) {
  return bytes.substr(0, kBinaryProbe).find('\0') != std::string_view::npos;
}

void MatchedLines::Start(std::string_view text) {
  text_ = text;
  live_ = true;
  pending_ = false;
  marks_.clear();
  lines_ = 0;
  countedTo_ = 0;
  newlinesBefore_ = 0;
  lineStart_ = 0;
  holding_ = false;
  held_.clear();
}

void MatchedLines::Rebind(std::string_view text) {
  text_ = text;
  live_ = true;
}

void MatchedLines::Hold() {
  if (pending_ && live_) {
    // The block's last line with its LF, which tells Finish that a CR
    // before it is part of the line end.
    const std::size_t end = std::min(blockEnd_ + 1, text_.size());
    if (holding_ && heldBegin_ == blockBegin_) {
      // The block only grows while it is pending: copy what is new of it.
      const std::size_t heldEnd = heldBegin_ + held_.size();
      if (end > heldEnd) held_.append(text_.substr(heldEnd, end - heldEnd));
    } else {
      held_.assign(text_.substr(blockBegin_, end - blockBegin_));
      heldBegin_ = blockBegin_;
      holding_ = true;
    }
  }
  text_ = std::string_view();
  live_ = false;
}

std::string_view MatchedLines::Block() const { return live_ ? text_ : std::string_view(held_); }

std::size_t MatchedLines::LineEnd(std::size_t offset) const {
  const std::size_t newline = text_.find('\n', offset);
  return newline == std::string_view::npos ? text_.size() : newline;
}

LinePosition MatchedLines::PositionAt(std::size_t offset) {
  offset = std::min(offset, text_.size());
  if (offset < countedTo_) countedTo_ = newlinesBefore_ = lineStart_ = 0;
  const char* const base = text_.data();
  const char* at = base + countedTo_;
  const char* const end = base + offset;
  while (at < end) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const char*>(found) + 1;
    ++newlinesBefore_;
    lineStart_ = static_cast<std::size_t>(at - base);
  }
  countedTo_ = offset;
  return {newlinesBefore_ + 1, lineStart_};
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
    const LinePosition line = PositionAt(match.begin);
    blockBegin_ = line.start;
    blockEnd_ = LineEnd(last);
    blockNumber_ = line.number;
    pending_ = true;
    holding_ = false;
  } else if (last > blockEnd_) {
    // Only a match reaching past the block's last line looks for a new end:
    // many matches on one long line cost no search each.
    blockEnd_ = LineEnd(last);
  }
  marks_.push_back(match);
}

void MatchedLines::Finish() {
  if (!pending_) return;
  pending_ = false;
  const std::string_view block = Block();
  const std::size_t base = BlockBase();
  // The end (the LF or the end of the bytes) of the line starting at `begin`.
  const auto lineEnd = [&](std::size_t begin) {
    const std::size_t newline = block.find('\n', begin - base);
    return base + (newline == std::string_view::npos ? block.size() : newline);
  };
  std::size_t lineBegin = blockBegin_;
  std::size_t number = blockNumber_;
  std::size_t firstMark = 0;  // the marks, in text order, end before the lines still to come
  std::vector<Span> lineMarks;
  for (;;) {
    const std::size_t end = lineEnd(lineBegin);
    std::size_t shownEnd = end;
    if (end - base < block.size() && shownEnd > lineBegin && block[shownEnd - 1 - base] == '\r') {
      --shownEnd;
    }
    lineMarks.clear();
    while (firstMark < marks_.size() && marks_[firstMark].end <= lineBegin) {
      ++firstMark;
    }
    for (std::size_t i = firstMark; i < marks_.size() && marks_[i].begin < shownEnd; ++i) {
      const std::size_t begin = std::max(marks_[i].begin, lineBegin);
      const std::size_t stop = std::min(marks_[i].end, shownEnd);
      if (begin < stop) lineMarks.push_back({begin - lineBegin, stop - lineBegin});
    }
    ++lines_;
    if (sink_) sink_(number, block.substr(lineBegin - base, shownEnd - lineBegin), lineMarks);
    if (end >= blockEnd_) break;
    lineBegin = end + 1;
    ++number;
  }
  marks_.clear();
  holding_ = false;
  held_.clear();
}

}  // namespace rxc
