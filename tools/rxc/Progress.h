#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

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
//
// A ProgressTicker redraws the line from a thread of its own, so everything
// written to the terminal while a walk runs, the line and the results alike,
// is written under Lock(); the members that write take its guard as proof.
class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  using Guard = std::unique_lock<std::mutex>;

  // `columns` is the terminal's width; the line is cut to fit it, since a
  // line that wraps cannot be erased in place. `now` reads the clock that
  // spaces the drawings (a test passes its own).
  Progress(std::ostream& err, std::size_t columns,
           std::function<Clock::time_point()> now = Clock::now);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Serialises the writes to standard output and error with the drawing.
  Guard Lock() { return Guard(mutex_); }
  // Shows `text` now.
  void Show(const Guard& guard, const std::string& text);
  // Shows the text that `text` makes if the line is due: the last drawing is
  // a tenth of a second old. `text` runs under the lock.
  void Redraw(const Guard& guard, const std::function<std::string()>& text);
  // Takes the line away, if one is shown.
  void Erase(const Guard& guard);

 private:
  void Check(const Guard& guard) const;

  std::mutex mutex_;
  std::ostream& err_;
  std::size_t columns_;
  std::function<Clock::time_point()> now_;
  bool shown_ = false;
  Clock::time_point drawn_{};
};

// Keeps a progress line moving while it lives: a thread of its own redraws it
// every tenth of a second from `text`, so that the line goes on counting the
// files searched while a walk meets none that matches (the component raises
// no event per file). `text` runs on that thread under the line's lock; the
// progress line must outlive the ticker. Destroying the ticker stops the
// thread and waits for it. Where no thread can be started, the line moves at
// events only.
class ProgressTicker {
 public:
  ProgressTicker(Progress& progress, std::function<std::string()> text);
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

 private:
  void Run();

  Progress& progress_;
  std::function<std::string()> text_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace rxc
