#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How rxc shows the lines of a text that hold matches, as grep does: each
// line once, with every match on it marked.

namespace rxc {

// One stretch of a text, [begin, end) in bytes.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Returns `bytes` with control characters escaped (\n, \t, \r, \xNN) so that
// an event always fits on one line for people.
std::string Visible(std::string_view bytes);

// Returns one line of text for a terminal or a pipe: tabs as they are, other
// control characters escaped as \xNN (so that a line can never move the
// cursor or change colours), and the stretches `marks` (relative to `line`,
// in order, not overlapping) between colour codes when `highlight` is set.
std::string ShownLine(std::string_view line, const std::vector<Span>& marks, bool highlight);
// ShownLine, appended to `out`: a grep prints a line per match, and one
// buffer for all of them saves an allocation for each.
void AppendShownLine(std::string& out, std::string_view line, const std::vector<Span>& marks,
                     bool highlight);
// AppendShownLine of `match` marked whole.
void AppendShownMatch(std::string& out, std::string_view match, bool highlight);

// True when `bytes` look binary as grep decides it: a NUL byte in the first
// 32 KiB.
bool LooksBinary(std::string_view bytes);

// Where a byte of a text lies: its 1-based line and the offset at which that
// line starts (just after the LF before it).
struct LinePosition {
  std::size_t number = 1;
  std::size_t start = 0;
};

// Collects the matches found in one text, in text order, and hands each line
// that holds (part of) a match to a sink exactly once, with the matches on
// it. A match that spans lines gives each line it touches. A line is handed
// over without its line end; a CR right before the LF is left out too.
//
// Every call costs time in proportion to the text it passes over since the
// last one, so a whole text costs time in proportion to its size and its
// matches, however long its lines are.
//
// The text may go away between matches (a file walk lends its bytes for one
// event at a time): Hold keeps a copy of the lines still held back, which is
// all Finish needs, and Rebind hands the same bytes back for the next match.
class MatchedLines {
 public:
  // Receives the 1-based number of a line, its text and its marks (relative
  // to the line). The text is valid only during the call.
  using Sink = std::function<void(std::size_t number, std::string_view line,
                                  const std::vector<Span>& marks)>;

  // An empty sink only counts the lines.
  explicit MatchedLines(Sink sink) : sink_(std::move(sink)) {}

  // Starts a new text; the text must stay alive and unchanged until Finish
  // or Hold.
  void Start(std::string_view text);
  // Gives back the text of Start, the same bytes, perhaps at a new address,
  // after Hold.
  void Rebind(std::string_view text);
  // Copies the lines still held back, so that the text may go away; only
  // Finish, Lines and Rebind may follow.
  void Hold();
  // Adds the next match of the text.
  void Add(Span match);
  // Hands over the lines still held back.
  void Finish();
  // Returns the number of lines handed over since Start.
  std::size_t Lines() const { return lines_; }
  // Returns the 1-based number of the line holding `offset`; offsets must
  // not go backwards between calls (the count runs on from the last one).
  std::size_t LineNumberAt(std::size_t offset) { return PositionAt(offset).number; }
  // Returns the line of `offset` and where it starts; the same order applies.
  LinePosition PositionAt(std::size_t offset);

 private:
  std::size_t LineEnd(std::size_t offset) const;
  // The bytes Finish reads, and the offset in the text at which they begin:
  // the text itself, or the copy Hold made.
  std::string_view Block() const;
  std::size_t BlockBase() const { return live_ ? 0 : heldBegin_; }

  Sink sink_;
  std::string_view text_;
  bool live_ = true;  // text_ holds the text (else only Hold's copy is left)
  bool pending_ = false;
  std::size_t blockBegin_ = 0;  // start of the first line held back
  std::size_t blockEnd_ = 0;    // end (the LF or the text's end) of the last one
  std::size_t blockNumber_ = 0;
  std::vector<Span> marks_;
  std::size_t lines_ = 0;
  std::size_t countedTo_ = 0;
  std::size_t newlinesBefore_ = 0;
  std::size_t lineStart_ = 0;  // start of the line holding countedTo_
  // Hold's copy of text_[heldBegin_, heldBegin_ + held_.size()).
  bool holding_ = false;
  std::string held_;
  std::size_t heldBegin_ = 0;
};

}  // namespace rxc
