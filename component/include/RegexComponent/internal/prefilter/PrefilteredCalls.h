#pragma once

// The engine calls rebuilt around a literal prefilter (LiteralPrefilter.h): a
// text without the literal is never handed to the engine, and where that is
// sound, only the lines that hold the literal are (StretchScan.h).
//
//   const auto filter = LiteralPrefilter::Analyse(engine, expression);  // null: none
//   unsigned n = PrefilteredGrep(filter.get(), predicate, first, last, expression, flags);
//
// Each Prefiltered call gives exactly what the engine call it is named after
// gives with the same arguments: the same matches, in the same order, with
// the same sub-expressions, prefix and suffix. Two things differ, neither of
// which the component shows: match_results::position() counts from where the
// engine started rather than from `first`, and the engine's budget against
// runaway matching (std::runtime_error, "too complex") is measured over the
// stretch it was given, so a match the engine would give up on over the
// whole text may be found over a stretch, or the reverse.

#include <cstddef>
#include <string>

#include <boost/regex.hpp>

#include <RegexComponent/internal/prefilter/LiteralPrefilter.h>
#include <RegexComponent/internal/prefilter/StretchScan.h>

namespace RegexComponent::internal {

// Off makes every Prefiltered call the plain engine call: for tests that
// compare the two. Process-wide; on by default.
void SetPrefilterEnabled(bool enabled);
bool PrefilterEnabled();

// The shortest subject text for which the component reads its expression for
// a literal: below it, reading the expression and looking for the literal
// cannot win back their cost. Process-wide; tests lower it to 0.
void SetPrefilterMinimumText(std::size_t bytes);
std::size_t PrefilterMinimumText();

// What the prefilter saved on this thread, for tests and the fuzz target.
struct PrefilterCounters {
  unsigned long long textsSkipped = 0;  // texts the engine never ran over
  unsigned long long stretches = 0;     // lines handed to the engine on their own
  unsigned long long bytesSkipped = 0;  // bytes the engine never looked at
};
PrefilterCounters& PrefilterCountersOfThisThread();

namespace prefilter_detail {

// True when `filter` is to be used for a search under `flags`.
bool Applies(const LiteralPrefilter* filter, MatchFlags flags);
// Counts a text the engine never ran over.
void CountSkippedText(const char* first, const char* last);
// True when the literal occurs in [first, last); else counts the text as skipped.
bool OccursOrCount(const LiteralPrefilter& filter, const char* first, const char* last);
// Flags for running the plain engine from `from`, inside the text that starts
// at `first`: the byte before `from` is context, and `from` is not the buffer's start.
MatchFlags FlagsFrom(MatchFlags flags, const char* from, const char* first);
// Makes `out` the results the engine gives over [base, last) for the match in
// `found`, which it found over a stretch ending at `stretchLast`: prefix from
// `prefixFirst`, suffix to `last`.
void Rebase(const boost::match_results<const char*>& found, const char* prefixFirst,
            const char* stretchLast, const char* last, const char* base,
            const boost::regex& expression, boost::match_results<const char*>& out);

}  // namespace prefilter_detail

// boost::regex_search(first, last, m, expression, flags).
bool PrefilteredSearch(const LiteralPrefilter* filter, const char* first, const char* last,
                       boost::match_results<const char*>& m, const boost::regex& expression,
                       MatchFlags flags);

// boost::regex_search(first, last, expression, flags): whether there is a match.
bool PrefilteredFind(const LiteralPrefilter* filter, const char* first, const char* last,
                     const boost::regex& expression, MatchFlags flags);

// boost::regex_merge(back_inserter(out), first, last, expression, format, flags),
// appending to `out`.
void PrefilteredMerge(const LiteralPrefilter* filter, std::string& out, const char* first,
                      const char* last, const boost::regex& expression, const char* format,
                      MatchFlags flags);

// boost::regex_grep(predicate, first, last, expression, flags).
template <typename Predicate>
unsigned PrefilteredGrep(const LiteralPrefilter* filter, Predicate predicate, const char* first,
                         const char* last, const boost::regex& expression, MatchFlags flags) {
  namespace detail = prefilter_detail;
  if (!detail::Applies(filter, flags)) {
    return boost::regex_grep(predicate, first, last, expression, flags);
  }
  if (!filter->SkipsStretches(flags)) {
    if (!detail::OccursOrCount(*filter, first, last)) return 0;
    return boost::regex_grep(predicate, first, last, expression, flags);
  }
  unsigned count = 0;
  const char* from = first;  // end of the previous match: where the engine would go on
  boost::match_results<const char*> found;
  boost::match_results<const char*> reported;
  detail::StretchScan scan(*filter, first, last);
  detail::Stretch stretch;
  while (scan.Next(from, stretch)) {
    if (stretch.rest) {
      return count + boost::regex_grep(predicate, from, last, expression,
                                       detail::FlagsFrom(flags, from, first));
    }
    // Every match holds the literal, so none is empty and the engine's
    // special step after an empty match never applies.
    while (boost::regex_search(stretch.first, stretch.last, found, expression, flags, first)) {
      detail::Rebase(found, from, stretch.last, last, first, expression, reported);
      ++count;
      if (!predicate(static_cast<const boost::match_results<const char*>&>(reported))) {
        return count;
      }
      from = stretch.first = found[0].second;
      if (from == last) return count;
    }
  }
  return count;
}

}  // namespace RegexComponent::internal
