// Many threads, each with its own components, mixing file operations (which
// share one process-wide lock and CurrentPointer) with subject-text operations
// (which share nothing) for a bounded time. Every result is checked, a
// deadlock fails the test through a watchdog instead of hanging it, and the
// ThreadSanitizer run (make test-thread) checks the same code for data races.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"

namespace RegexComponent {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds each soak runs; REGEXCOMPONENT_SOAK_SECONDS overrides it for long runs.
double SoakSeconds() {
  const char* text = std::getenv("REGEXCOMPONENT_SOAK_SECONDS");
  return text != nullptr ? std::atof(text) : 2.0;
}

// Lets every thread start its work at the same moment, so that the first
// components of the process are created concurrently.
class StartLine {
 public:
  explicit StartLine(int parties) : waiting_(parties) {}
  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      go_.notify_all();
      return;
    }
    go_.wait(lock, [this] { return waiting_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable go_;
  int waiting_;
};

// What one thread saw go wrong; the first description is kept for the report.
struct Faults {
  unsigned count = 0;
  std::string first;
  void Add(bool wrong, const std::string& what) {
    if (!wrong) return;
    if (count++ == 0) first = what;
  }
};

// The file events of one thread's component. Each checks that the file walk
// reached this component through CurrentPointer, and runs a subject-text
// operation on the same component from inside the walk.
struct FileSide {
  Faults* faults = nullptr;
  unsigned events = 0;
  std::vector<std::string> files;

  void OnGrep(TObject* sender, AnsiString file, const CPPStringArray& parts,
              CPPUnsignedArray positions, bool&) {
    Check(sender);
    ++events;
    files.push_back(file.c_str());
    faults->Add(parts.size() != 2 || parts[0] != "key=" + parts[1] || positions.size() != 2 ||
                    positions[1] != positions[0] + 4,
                "parts and positions of a file match: " + std::string(file.c_str()));
    auto& self = *static_cast<RegularExpressionCustom*>(sender);
    faults->Add(!self.Search() || self.GetMatchingStrings()[0] != "key=9",
                "a subject search inside a file event");
  }
  void OnFind(TObject* sender, AnsiString file, bool&) {
    Check(sender);
    ++events;
    files.push_back(file.c_str());
  }
  void Check(TObject* sender) {
    faults->Add(sender != RegularExpressionCustom::CurrentPointer,
                "CurrentPointer is not the Sender in a file event");
  }
  void Attach(RegularExpressionCustom& component) {
    component.OnGreppingFiles = GreppingFilesEvent::Bind<&FileSide::OnGrep>(this);
    component.OnFindFiles = FindFilesEvent::Bind<&FileSide::OnFind>(this);
  }
};

// Counts grep events and checks their lines.
struct TextSide {
  Faults* faults = nullptr;
  unsigned events = 0;
  void OnGrep(TObject*, const CPPStringArray& parts, unsigned lineIndex, unsigned, bool&) {
    ++events;
    faults->Add(lineIndex != events || parts[0] != "key=" + std::to_string(events % 10),
                "grep event " + std::to_string(events));
  }
};

// A shared tree plus one subtree per thread:
//   shared/a.txt "key=1 KEY=2\nkey=3\n", shared/sub/b.txt "x key=5\n", shared/c.log
//   own<t>/f.txt with t + 1 matches
class ConcurrencySoak : public testing::Test, protected TempTree {
 protected:
  static constexpr int kThreads = 8;

  void SetUp() override {
    Write("shared/a.txt", "key=1 KEY=2\nkey=3\n");
    Write("shared/sub/b.txt", "x key=5\n");
    Write("shared/c.log", "key=4\n");
    for (int t = 0; t < kThreads; ++t) {
      std::string text;
      for (int i = 0; i <= t; ++i) text += "key=" + std::to_string(i % 10) + "\n";
      Write("own" + std::to_string(t) + "/f.txt", text);
    }
  }

  // One thread's work: rounds of every operation until the deadline.
  // Returns the number of rounds it completed.
  unsigned Work(int t, Clock::time_point deadline, StartLine& start, Faults& faults) {
    start.ArriveAndWait();
    RegularExpression component(nullptr);  // created at the same moment in every thread
    FileSide files;
    files.faults = &faults;
    files.Attach(component);
    TextSide text;
    text.faults = &faults;
    component.OnGrepping = GreppingEvent::Bind<&TextSide::OnGrep>(&text);

    std::string lines;
    const unsigned kLines = 20 + t;
    for (unsigned i = 1; i <= kLines; ++i) lines += "key=" + std::to_string(i % 10) + "\n";
    const std::string shared = At("shared/*.txt");
    const std::string own = At("own" + std::to_string(t) + "/*.txt");

    unsigned rounds = 0;
    while (Clock::now() < deadline) {
      ++rounds;
      // Subject-text operations, recompiling each round.
      component.SetExpression(rounds % 2 ? "key=[0-9]" : "key=([0-9])");
      component.SetStringToMatch(lines.c_str());
      text.events = 0;
      faults.Add(component.Grep() != kLines || text.events != kLines, "grep count");
      component.SetFormatString("<$&>");
      component.SetMergeCopy(false);
      std::string merged;
      component.Merge(merged);
      faults.Add(merged.size() != std::size_t{kLines} * 7, "merge size");

      // File operations; OnGreppingFiles searches this subject from inside the walk.
      component.SetStringToMatch("a key=9 b");
      component.SetExpression("key=([0-9])");
      component.SetFilesToMatch(shared.c_str());
      component.SetDirectoryRecursion(true);
      files.events = 0;
      files.files.clear();
      faults.Add(component.GrepFiles() != 3 || files.events != 3, "shared grep files");
      faults.Add(files.files.empty() || files.files.front() != At("shared/a.txt"),
                 "shared grep files order");
      files.events = 0;
      faults.Add(component.FindFiles() != 2 || files.events != 2, "shared find files");
      component.SetFilesToMatch(own.c_str());
      component.SetDirectoryRecursion(false);
      files.events = 0;
      faults.Add(component.GrepFiles() != static_cast<unsigned>(t + 1) ||
                     files.events != static_cast<unsigned>(t + 1),
                 "own grep files");

      // A short-lived second component per round: creation and destruction
      // while other threads walk.
      RegularExpression passer(nullptr);
      passer.SetExpression("(b+)");
      passer.SetStringToMatch("abbbc");
      faults.Add(!passer.Search() || passer.GetMatchingStrings()[1] != "bbb", "second component");
    }
    return rounds;
  }
};

TEST_F(ConcurrencySoak, ThreadsWithOwnComponentsMixFileAndTextOperations) {
  const double seconds = SoakSeconds();
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  StartLine start(kThreads);
  std::vector<Faults> faults(kThreads);
  std::vector<std::future<unsigned>> workers;
  workers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [this, t, deadline, &start, &faults] {
      return Work(t, deadline, start, faults[t]);
    }));
  }

  // The watchdog: a deadlock (or a walk that never ends) fails the test
  // within a bounded time instead of hanging the suite.
  const auto limit = std::chrono::duration<double>(seconds + 60.0);
  unsigned totalRounds = 0;
  for (int t = 0; t < kThreads; ++t) {
    if (workers[t].wait_until(deadline + std::chrono::duration_cast<Clock::duration>(limit)) !=
        std::future_status::ready) {
      ADD_FAILURE() << "thread " << t << " did not finish: deadlock";
      std::abort();  // blocked threads cannot be joined; end the process visibly
    }
    const unsigned rounds = workers[t].get();
    totalRounds += rounds;
    EXPECT_GT(rounds, 0u) << "thread " << t << " never completed a round";
    EXPECT_EQ(faults[t].count, 0u) << "thread " << t << ", first fault: " << faults[t].first;
  }
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
  // Shown in the test log; docs/reliability.md quotes it.
  RecordProperty("rounds", static_cast<int>(totalRounds));
  std::cout << "soak: " << kThreads << " threads, " << seconds << " s, " << totalRounds
            << " rounds\n";
}

}  // namespace
}  // namespace RegexComponent
