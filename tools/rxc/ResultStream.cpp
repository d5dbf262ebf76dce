/*
 * Writes each result to standard output after erasing the progress line under its lock.
 */
#include "tools/rxc/ResultStream.h"

#include <ostream>

#include "tools/rxc/Output.h"

namespace rxc {

void ResultStream::Write(const std::string& bytes) {
  const Progress::Guard guard = progress_ != nullptr ? progress_->Lock() : Progress::Guard();
  if (progress_ != nullptr) progress_->Erase(guard);
  out_ << bytes;
  // Otherwise the stream's buffer collects results until Close or the run's end flushes them.
  if (progress_ != nullptr || lineBuffered_) out_ << std::flush;
  CheckOutput(out_);
}

void ResultStream::Close(std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out_ << piece;
  out_ << std::flush;
}

}  // namespace rxc
