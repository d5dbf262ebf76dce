// Finding the literal in a text: the search itself, the byte it starts from,
// and the lines of a text that hold the literal.

#include <RegexComponent/internal/prefilter/LiteralPrefilter.h>
#include <RegexComponent/internal/prefilter/PrefilteredCalls.h>
#include <RegexComponent/internal/prefilter/StretchScan.h>

#include <string.h>  // memrchr

#include <algorithm>
#include <cstring>
#include <string_view>

namespace RegexComponent::internal {

namespace {
namespace rc = boost::regex_constants;
}  // namespace

// How often a byte turns up in ordinary text, source code and logs, on a
// rough scale of 0 (never) to 255 (all the time). Only the order matters:
// the literal's least common byte is the one searched for.
unsigned LiteralPrefilter::Commonness(unsigned char c) {
  static constexpr struct {
    unsigned rank;
    std::string_view bytes;
  } kTiers[] = {
      {255, " "},
      {240, "etaoinsr"},
      {225, "hldcum\n01._"},
      {210, "fpgywb,()=/-2\t;\":"},
      {190, "vk3456789*'><{}[]ETASIRONCLD"},
      {170, "xjqzPMFUBHGWVYK#&|+!\\%$@?"},
      {150, "XQZJ^~`"},
  };
  for (const auto& tier : kTiers) {
    if (tier.bytes.find(static_cast<char>(c)) != std::string_view::npos) return tier.rank;
  }
  return 30;  // other control bytes and bytes above 0x7F
}

bool LiteralPrefilter::SkipsStretches(MatchFlags flags) const {
  const bool dotStopsAtNewline = !hasDot_ || (flags & rc::match_not_dot_newline) != 0;
  return !mayMatchNewline_ && !bufferAnchor_ && dotStopsAtNewline &&
         (flags & (rc::match_continuous | rc::match_partial)) == 0;
}

const char* LiteralPrefilter::Find(const char* from, const char* end) const {
  const std::size_t length = literal_.size();
  if (from >= end || static_cast<std::size_t>(end - from) < length) return end;
  // Candidates for the anchor byte lie in [from + anchor_, stop).
  const char* p = from + anchor_;
  const char* const stop = end - (length - 1 - anchor_);
  if (folded_) return FindFolded(p, stop, end);
  const char anchor = literal_[anchor_];
  const char guard = literal_[guard_];
  while (p < stop) {
    const auto* candidate =
        static_cast<const char*>(std::memchr(p, anchor, static_cast<std::size_t>(stop - p)));
    if (candidate == nullptr) break;
    const char* start = candidate - anchor_;
    // The guard, a second rare byte, turns most near misses away before the
    // whole comparison.
    if (start[guard_] == guard && std::memcmp(start, literal_.data(), length) == 0) return start;
    p = candidate + 1;
  }
  return end;
}

const char* LiteralPrefilter::FindFolded(const char* p, const char* stop, const char* end) const {
  const std::size_t length = literal_.size();
  const unsigned char target = fold_[static_cast<unsigned char>(literal_[anchor_])];
  // The next byte in [at, stop) that folds to the anchor, or stop.
  const auto nextCandidate = [&](const char* at) -> const char* {
    if (anchorByteCount_ <= 3) {
      const char* best = stop;
      for (int i = 0; i < anchorByteCount_; ++i) {
        const void* hit = std::memchr(at, anchorBytes_[i], static_cast<std::size_t>(best - at));
        if (hit != nullptr) best = static_cast<const char*>(hit);
      }
      return best;
    }
    while (at < stop && fold_[static_cast<unsigned char>(*at)] != target) ++at;
    return at;
  };
  const auto matchesAt = [&](const char* start) {
    for (std::size_t i = 0; i < length; ++i) {
      if (fold_[static_cast<unsigned char>(start[i])] !=
          fold_[static_cast<unsigned char>(literal_[i])]) {
        return false;
      }
    }
    return true;
  };
  while (p < stop) {
    const char* candidate = nextCandidate(p);
    if (candidate >= stop) break;
    if (matchesAt(candidate - anchor_)) return candidate - anchor_;
    p = candidate + 1;
  }
  return end;
}

namespace prefilter_detail {

bool StretchScan::Next(const char* from, Stretch& stretch) {
  PrefilterCounters& counters = PrefilterCountersOfThisThread();
  const char* hit = next_ != nullptr ? next_ : filter_.Find(scanned_, last_);
  next_ = nullptr;
  if (hit == last_) {
    if (stretches_ == 0) ++counters.textsSkipped;
    counters.bytesSkipped += static_cast<unsigned long long>(last_ - scanned_);
    scanned_ = last_;
    return false;
  }
  // A match holding this occurrence starts on its line (no match holds a
  // newline) and not before the end of the previous match.
  const char* start = from;
  if (hit > from) {
    const void* newline = ::memrchr(from, '\n', static_cast<std::size_t>(hit - from));
    if (newline != nullptr) start = static_cast<const char*>(newline) + 1;
  }
  stretch.first = start;
  // Decided before any joining: on a text where almost every line holds the
  // literal, joining would scan the whole text line by line only to hand it
  // all to the engine.
  if (stretches_ == 0 && Dense(hit)) {
    // The engine would be set up for almost every line: it is cheaper to let
    // it walk the text on its own.
    stretch.rest = true;
    return true;
  }
  stretch.last = LineEnd(hit);
  // Lines with the literal that follow closely join the stretch: the engine
  // walks the few lines between them for less than a set-up of its own.
  constexpr std::ptrdiff_t kJoinGap = 64;
  while (stretch.last < last_) {
    const char* following = filter_.Find(stretch.last, last_);
    if (following == last_ || following - stretch.last > kJoinGap) {
      next_ = following;
      break;
    }
    stretch.last = LineEnd(following);
  }
  const auto skipped = static_cast<unsigned long long>(std::max(start, scanned_) - scanned_);
  skipped_ += skipped;
  ++stretches_;
  counters.bytesSkipped += skipped;
  ++counters.stretches;
  scanned_ = stretch.last;
  // One stretch costs a few engine set-ups; when the lines between them are
  // too short to pay for that, the plain engine takes the rest of the text.
  constexpr unsigned long long kTrialStretches = 16;
  constexpr unsigned long long kBytesWorthAStretch = 256;
  stretch.rest = stretches_ >= kTrialStretches && skipped_ < kBytesWorthAStretch * stretches_;
  return true;
}

const char* StretchScan::LineEnd(const char* hit) const {
  const char* afterHit = hit + filter_.Literal().size();
  const void* newline = std::memchr(afterHit, '\n', static_cast<std::size_t>(last_ - afterHit));
  return newline != nullptr ? static_cast<const char*>(newline) + 1 : last_;
}

bool StretchScan::Dense(const char* hit) const {
  constexpr std::ptrdiff_t kProbe = 2048;
  constexpr int kOccurrences = 8;
  const char* const end = last_ - hit > kProbe ? hit + kProbe : last_;
  int seen = 1;
  for (const char* p = hit + 1; seen < kOccurrences; ++seen) {
    p = filter_.Find(p, end);
    if (p == end) return false;
    ++p;
  }
  return true;
}

}  // namespace prefilter_detail

}  // namespace RegexComponent::internal
