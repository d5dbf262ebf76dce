#pragma once

// A literal that every match of an expression contains, and the engine calls
// rebuilt to use it: a text without the literal is never handed to the
// engine, and where that is sound, only the lines that hold the literal are.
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
//
// Where the literal comes from: the expression text as Boost compiles it (the
// output of TranslateSyntax: Boost's perl syntax without its extensions, or a
// literal string), read conservatively. Anything the reader does not know for
// certain (a syntax flag it was not written for, a \x or \c escape, nesting
// deeper than it follows) gives no literal. Case-insensitive expressions get
// a literal that is searched for under the expression's own case folding.
//
// Stretches: a text is cut into the lines that hold the literal only when no
// match can contain a newline (no construct of the expression can consume
// one), no buffer anchor (\A \z \Z \` \' \G) makes a match depend on more
// than the bytes next to it, and MatchContinuous does not tie each match to
// the end of the one before. The engine then runs over each such line with
// the text before it as context, and a match found there is rebuilt with the
// prefix and suffix it has in the whole text.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

#include <RegexComponent/internal/EngineFlags.h>

namespace RegexComponent {

using MatchFlags = boost::regex_constants::match_flag_type;

class LiteralPrefilter {
 public:
  // Returns the prefilter of `expression`, which was compiled from `engine`
  // and succeeded, or null when no literal is certain.
  static std::shared_ptr<const LiteralPrefilter> Analyse(const internal::EngineExpression& engine,
                                                         const boost::regex& expression);

  // The literal, as written in the expression (before case folding).
  const std::string& Literal() const { return literal_; }
  bool CaseFolded() const { return folded_; }

  // Returns the first occurrence of the literal that starts in [from, end)
  // and ends by `end`, or `end` when there is none.
  const char* Find(const char* from, const char* end) const;
  // True when the literal occurs in `text`: only then may the engine match.
  bool Occurs(std::string_view text) const {
    return Find(text.data(), text.data() + text.size()) != text.data() + text.size();
  }

  // True when, under `flags`, only the lines that hold the literal need the
  // engine (see the header's comment).
  bool SkipsStretches(MatchFlags flags) const;

 private:
  LiteralPrefilter() = default;
  const char* FindFolded(const char* p, const char* stop, const char* end) const;

  std::string literal_;
  bool folded_ = false;
  // The byte of the literal that is searched for first: the rarest in
  // ordinary text, so that the search stops rarely.
  std::size_t anchor_ = 0;
  // The byte of the literal checked first at each candidate: the next rarest.
  std::size_t guard_ = 0;
  // Case folding as the expression's traits do it (only when folded_).
  unsigned char fold_[256] = {};
  // The bytes that fold to the anchor, at most three of them searched with
  // memchr; more are searched byte by byte.
  unsigned char anchorBytes_[3] = {};
  int anchorByteCount_ = 0;
  bool mayMatchNewline_ = true;  // some construct may consume a newline byte
  bool hasDot_ = false;          // '.' occurs; it consumes a newline unless told not to
  bool bufferAnchor_ = true;     // \A \z \Z \` \' or \G occurs
};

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

}  // namespace RegexComponent
