#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include <RegexComponent/RegularExpressionCustom.h>
#include "tools/rxc/Progress.h"

namespace rxc {

// The progress line of a run's file walks, one walk per file specification:
// what the walks have found so far, the folder they are in, and the files the
// component has searched. Without a progress line it only keeps the count.
// The component and the progress line must outlive it.
class WalkProgress {
 public:
  // `progress` is null when no progress line is shown.
  WalkProgress(RegexComponent::RegularExpressionCustom& component, Progress* progress)
      : component_(component), progress_(progress) {}
  WalkProgress(const WalkProgress&) = delete;
  WalkProgress& operator=(const WalkProgress&) = delete;

  // Shows the line for a walk over `spec` (`grep` counts matches, else files
  // found) and returns the ticker that keeps it moving between the walk's
  // events; null without a progress line. Destroy the ticker as soon as the
  // walk returns or unwinds, before anything else is written, and before End.
  [[nodiscard]] std::unique_ptr<ProgressTicker> Begin(const std::string& spec, bool grep);
  // Adds the files the walk searched to those of the earlier walks.
  void End();
  // Counts an event of the walk, in `file`.
  void Count(const std::string& file);
  // Writes `message` about `file`, which the walk skipped, on `err`, taking
  // the line away first.
  void Skipped(const std::string& file, const std::string& message, std::ostream& err);
  // Redraws the line if it is due.
  void Redraw();

 private:
  // The lock that every write to the terminal takes while a ticker may
  // draw; holds nothing without a progress line.
  Progress::Guard Guard();
  // The line's text; runs under the lock.
  std::string Text();

  RegexComponent::RegularExpressionCustom& component_;
  Progress* progress_;
  // The running walk. A ticker reads count_ (under the line's lock) and the
  // rest (only while Begin's ticker lives, in which they do not change).
  std::string spec_;
  bool grep_ = false;
  WalkCount count_;
  unsigned long searchedBefore_ = 0;  // files searched by the earlier walks of this run
};

}  // namespace rxc
