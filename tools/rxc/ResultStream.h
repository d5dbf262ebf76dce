#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

#include "tools/rxc/Progress.h"

namespace rxc {

// Standard output as the printers write to it. It shares the terminal with
// the progress line: each result takes the line away first, under the lock
// that the ticker draws under. Off a terminal the stream's buffer collects
// the results, so that a grep with many matches does not write them one by
// one. The stream and the progress line must outlive it.
class ResultStream {
 public:
  // `progress` is null when no progress line is shown; `lineBuffered` flushes
  // each result at once.
  ResultStream(std::ostream& out, Progress* progress, bool lineBuffered)
      : out_(out), progress_(progress), lineBuffered_(lineBuffered) {}

  // Writes one result. Throws OutputError when standard output does not
  // take it, which ends the operation.
  void Write(const std::string& bytes);
  // Writes the run's closing output (a summary, or the text an operation
  // made, whole) and flushes it, so that it stands before whatever standard
  // error says next. Not checked here: the run checks standard output once,
  // at its end.
  void Close(std::initializer_list<std::string_view> pieces);

 private:
  std::ostream& out_;
  Progress* progress_;
  bool lineBuffered_;
};

}  // namespace rxc
