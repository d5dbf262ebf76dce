// The engine's search, find and merge rebuilt around the literal prefilter,
// with the switches and counters that tests and the fuzz target read.

#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>

#include <atomic>
#include <iterator>

namespace RegexComponent::internal {

namespace {

namespace rc = boost::regex_constants;
using Results = boost::match_results<const char*>;

std::atomic<bool> g_enabled{true};
std::atomic<std::size_t> g_minimumText{4096};

}  // namespace

void SetPrefilterEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }
bool PrefilterEnabled() { return g_enabled.load(std::memory_order_relaxed); }
void SetPrefilterMinimumText(std::size_t bytes) {
  g_minimumText.store(bytes, std::memory_order_relaxed);
}
std::size_t PrefilterMinimumText() { return g_minimumText.load(std::memory_order_relaxed); }

PrefilterCounters& PrefilterCountersOfThisThread() {
  thread_local PrefilterCounters counters;
  return counters;
}

namespace prefilter_detail {

bool Applies(const LiteralPrefilter* filter, MatchFlags flags) {
  // With MatchContinuous the engine tries the first position only: cheaper
  // than any search for the literal.
  return filter != nullptr && PrefilterEnabled() &&
         (flags & (rc::match_continuous | rc::match_partial)) == 0;
}

void CountSkippedText(const char* first, const char* last) {
  PrefilterCounters& counters = PrefilterCountersOfThisThread();
  ++counters.textsSkipped;
  counters.bytesSkipped += static_cast<unsigned long long>(last - first);
}

bool OccursOrCount(const LiteralPrefilter& filter, const char* first, const char* last) {
  if (filter.Occurs(std::string_view(first, static_cast<std::size_t>(last - first)))) return true;
  CountSkippedText(first, last);
  return false;
}

MatchFlags FlagsFrom(MatchFlags flags, const char* from, const char* first) {
  return from == first ? flags : flags | rc::match_prev_avail | rc::match_not_bob;
}

void Rebase(const Results& found, const char* prefixFirst, const char* stretchLast,
            const char* last, const char* base, const boost::regex& expression, Results& out) {
  // Over the whole text a group that took no part ends where the text ends,
  // not where the stretch did.
  const auto inText = [&](const char* p) { return p == stretchLast ? last : p; };
  const std::size_t n = found.size();
  out.set_size(n, prefixFirst, last);
  out.set_base(base);
  out.set_named_subs(expression.get_named_subs());
  out.set_first(found[0].first);
  out.set_second(found[0].second);
  int lastClosed = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto& group = found[static_cast<int>(i)];
    out.set_first(inText(group.first), i);
    out.set_second(inText(group.second), i, group.matched);
    if (&group == &found.get_last_closed_paren()) lastClosed = static_cast<int>(i);
  }
  // The engine records the group that closed last; setting it again last
  // records the same one.
  if (lastClosed > 0) {
    const auto& group = found[lastClosed];
    out.set_second(inText(group.second), static_cast<std::size_t>(lastClosed), group.matched);
  }
}

}  // namespace prefilter_detail

namespace {

namespace detail = prefilter_detail;

// Leaves `m` as a search that found nothing leaves it. Over an empty stretch
// the engine finds nothing either: every match holds the literal.
bool NoMatch(const char* first, const char* last, Results& m, const boost::regex& expression,
             MatchFlags flags) {
  return boost::regex_search(last, last, m, expression, flags, first);
}

}  // namespace

bool PrefilteredSearch(const LiteralPrefilter* filter, const char* first, const char* last,
                       Results& m, const boost::regex& expression, MatchFlags flags) {
  if (!detail::Applies(filter, flags))
    return boost::regex_search(first, last, m, expression, flags);
  if (!filter->SkipsStretches(flags)) {
    if (!detail::OccursOrCount(*filter, first, last)) {
      return NoMatch(first, last, m, expression, flags);
    }
    return boost::regex_search(first, last, m, expression, flags);
  }
  // The engine sizes `m` before it searches, so that results it leaves behind
  // when it gives up (an exception) have one entry per group: so do these.
  NoMatch(first, last, m, expression, flags);
  Results found;
  detail::StretchScan scan(*filter, first, last);
  detail::Stretch stretch;
  while (scan.Next(first, stretch)) {
    const char* end = stretch.rest ? last : stretch.last;
    if (boost::regex_search(stretch.first, end, found, expression, flags, first)) {
      detail::Rebase(found, first, end, last, first, expression, m);
      return true;
    }
    if (stretch.rest) break;
  }
  return false;
}

bool PrefilteredFind(const LiteralPrefilter* filter, const char* first, const char* last,
                     const boost::regex& expression, MatchFlags flags) {
  if (!detail::Applies(filter, flags)) return boost::regex_search(first, last, expression, flags);
  if (!filter->SkipsStretches(flags)) {
    return detail::OccursOrCount(*filter, first, last) &&
           boost::regex_search(first, last, expression, flags);
  }
  // Any match will do, as for the engine's own search without results.
  const MatchFlags anyMatch = flags | rc::match_any;
  Results found;
  detail::StretchScan scan(*filter, first, last);
  detail::Stretch stretch;
  while (scan.Next(first, stretch)) {
    const char* end = stretch.rest ? last : stretch.last;
    if (boost::regex_search(stretch.first, end, found, expression, anyMatch, first)) return true;
    if (stretch.rest) break;
  }
  return false;
}

void PrefilteredMerge(const LiteralPrefilter* filter, std::string& out, const char* first,
                      const char* last, const boost::regex& expression, const char* format,
                      MatchFlags flags) {
  const bool copy = (flags & rc::format_no_copy) == 0;
  if (!detail::Applies(filter, flags)) {
    boost::regex_merge(std::back_inserter(out), first, last, expression, format, flags);
    return;
  }
  if (!filter->SkipsStretches(flags)) {
    if (detail::OccursOrCount(*filter, first, last)) {
      boost::regex_merge(std::back_inserter(out), first, last, expression, format, flags);
    } else if (copy) {
      out.append(first, last);
    }
    return;
  }
  // regex_merge's own walk, over the lines that hold the literal: the text
  // between matches when copying, and each match expanded with the format.
  const char* from = first;  // end of the previous match
  Results found;
  Results reported;
  detail::StretchScan scan(*filter, first, last);
  detail::Stretch stretch;
  while (scan.Next(from, stretch)) {
    if (stretch.rest) {
      boost::regex_merge(std::back_inserter(out), from, last, expression, format,
                         detail::FlagsFrom(flags, from, first));
      return;
    }
    while (boost::regex_search(stretch.first, stretch.last, found, expression, flags, first)) {
      detail::Rebase(found, from, stretch.last, last, first, expression, reported);
      if (copy) out.append(from, found[0].first);
      reported.format(std::back_inserter(out), format, flags, expression);
      from = stretch.first = found[0].second;
    }
  }
  if (copy) out.append(from, last);
}

}  // namespace RegexComponent::internal
