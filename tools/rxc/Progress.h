#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

namespace rxc {

// What a file walk has found so far, as the progress line tells it.
struct WalkCount {
  unsigned long matches = 0;   // grepfiles: the matches; findfiles: the files found
  unsigned long searched = 0;  // the files read and searched, with a match or without
  std::string lastFile;        // the file of the last event, which names the folder
};

// Returns the progress line for a walk over `spec` (without a line end);
// `grep` tells grepfiles (matches) from findfiles (files found).
std::string ProgressText(const std::string& spec, bool grep, const WalkCount& count);

// A progress line on standard error, which must be a terminal: redrawn in
// place at most ten times a second and erased before anything else is
// printed and when the walk ends.
class Progress {
 public:
  // `columns` is the terminal's width; the line is cut to fit it, since a
  // line that wraps cannot be erased in place.
  Progress(std::ostream& err, std::size_t columns) : err_(err), columns_(columns) {}
  ~Progress() { Erase(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows `text` now.
  void Show(const std::string& text);
  // True when the line may be drawn again: the last drawing is a tenth of a
  // second old.
  bool Due() const;
  // Takes the line away, if one is shown.
  void Erase();

 private:
  std::ostream& err_;
  std::size_t columns_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace rxc
