/*
 * Keeps the counts the progress line shows during file walks. Begin starts one walk per
 * specification, and End adds the component's files searched to a running total, so the count
 * spans every specification. Count and Skipped change the counts under the lock the ticker draws
 * under.
 */
#include "tools/rxc/WalkProgress.h"

#include <ostream>

namespace rxc {

std::unique_ptr<ProgressTicker> WalkProgress::Begin(const std::string& spec, bool grep) {
  spec_ = spec;
  grep_ = grep;
  // The component counts only the current walk, so earlier walks' total is the starting point.
  count_.searched = searchedBefore_;
  if (progress_ == nullptr) return nullptr;
  progress_->Show(progress_->Lock(), ProgressText(spec_, grep_, count_));
  return std::make_unique<ProgressTicker>(*progress_, [this] { return Text(); });
}

void WalkProgress::End() { searchedBefore_ += component_.FilesSearched(); }

void WalkProgress::Count(const std::string& file) {
  // The ticker thread reads count_, so it is changed under the same lock.
  const Progress::Guard guard = Guard();
  ++count_.matches;
  count_.lastFile = file;
}

void WalkProgress::Skipped(const std::string& file, const std::string& message, std::ostream& err) {
  {
    const Progress::Guard guard = Guard();
    if (progress_ != nullptr) progress_->Erase(guard);
    err << message << std::flush;
    count_.lastFile = file;
  }
  // Redraw takes the lock itself, so it runs only after the guard's block has ended.
  Redraw();
}

void WalkProgress::Redraw() {
  if (progress_ == nullptr) return;
  progress_->Redraw(progress_->Lock(), [this] { return Text(); });
}

Progress::Guard WalkProgress::Guard() {
  return progress_ != nullptr ? progress_->Lock() : Progress::Guard();
}

std::string WalkProgress::Text() {
  count_.searched = searchedBefore_ + component_.FilesSearched();
  return ProgressText(spec_, grep_, count_);
}

}  // namespace rxc
