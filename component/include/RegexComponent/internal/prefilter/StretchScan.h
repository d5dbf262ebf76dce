#pragma once

// The lines of a text that hold a prefilter's literal, found in order: where
// the prefiltered engine calls run the engine when the literal allows it
// (LiteralPrefilter::SkipsStretches).

#include <RegexComponent/internal/prefilter/LiteralPrefilter.h>

namespace RegexComponent::internal {
namespace prefilter_detail {

// One line of the text that holds the literal: the engine's search starts at
// `first` (never before the end of the previous match) and ends at `last`
// (after the line's newline, or the end of the text). `rest` says that
// skipping has not paid so far: the caller runs the plain engine from the
// end of the previous match to the end of the text instead.
struct Stretch {
  const char* first = nullptr;
  const char* last = nullptr;
  bool rest = false;
};

// Finds the stretches of one text in order.
class StretchScan {
 public:
  StretchScan(const LiteralPrefilter& filter, const char* first, const char* last)
      : filter_(filter), last_(last), scanned_(first) {}
  // The next stretch whose line holds an occurrence of the literal at or
  // after the end of the previous stretch; `from` is the end of the previous
  // match (or the start of the text). False when no occurrence is left; when
  // there was none at all, the text counts as skipped.
  bool Next(const char* from, Stretch& stretch);

 private:
  // True when the literal occurs so often from `hit` on that a stretch per
  // line would cost more than the engine's own walk.
  bool Dense(const char* hit) const;
  // The end of the line `hit` is on: past its newline, or the end of the text.
  const char* LineEnd(const char* hit) const;

  const LiteralPrefilter& filter_;
  const char* last_;
  const char* scanned_;         // the literal is searched for from here on
  const char* next_ = nullptr;  // the next occurrence, when already found
  unsigned long long stretches_ = 0;
  unsigned long long skipped_ = 0;
};

}  // namespace prefilter_detail
}  // namespace RegexComponent::internal
