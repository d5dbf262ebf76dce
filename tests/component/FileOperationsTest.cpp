/*
 * Tests the component's file walks, GrepFiles and FindFiles, on a small temporary tree. Each
 * fixture writes files with TempTree, attaches a FileEvents recorder to a component, and checks
 * the returned counts against the recorded match, file and error events. The recorder also notes
 * whether CurrentPointer named the sender in every event, and can run a hook inside each event.
 * That hook starts nested walks, throws, or reads FilesSearched and CurrentFileText. Later tests
 * check that the pointer, the lock and the per-walk counters are restored after nesting,
 * exceptions and concurrent threads.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <RegexComponent/RegularExpression.h>
#include "tests/TempTree.h"
#include "tests/component/LockProbe.h"
#include "tests/component/TestSets.h"

namespace RegexComponent {
namespace {

// Records file events, checks the routing in each, and can act inside them.
struct FileEvents {
  // One OnGreppingFiles event: parts holds the whole match, then each group; positions holds the
  // matching byte offsets into the file.
  struct Hit {
    std::string file;
    CPPStringArray parts;
    CPPUnsignedArray positions;
  };
  // One OnFileError call: the file that was skipped and the message given for it.
  struct Error {
    std::string file;
    std::string error;
  };
  std::vector<Hit> hits;
  std::vector<std::string> found;
  std::vector<Error> errors;
  std::vector<std::string> texts;       // CurrentFileText() in each file event, in order
  bool errorsOutsideFileEvents = true;  // CurrentFileText() was empty in every OnFileError
  unsigned stopAtEvent = 0;             // 1-based event that clears bcontinue; 0 for none
  bool routedToSender = true;           // CurrentPointer was the Sender in every event
  // Runs after the event is recorded; find events pass it an empty array, since they carry no
  // positions.
  std::function<void(RegularExpressionCustom&, CPPUnsignedArray&)> inside;

  // positions arrives by value, so `inside` edits only this event's copy. The hit is stored before
  // `inside` runs, so a throwing hook still leaves the event recorded.
  void OnGrep(TObject* sender, AnsiString file, const CPPStringArray& parts,
              CPPUnsignedArray positions, bool& bcontinue) {
    // Sticky: once any event's sender differs from CurrentPointer, this stays false for the rest
    // of the recorder's life.
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    hits.push_back({file.c_str(), parts, positions});
    texts.emplace_back(static_cast<RegularExpressionCustom*>(sender)->CurrentFileText());
    if (inside) inside(*static_cast<RegularExpressionCustom*>(sender), positions);
    // With stopAtEvent 0 this never fires, because hits holds at least one entry after the push.
    if (hits.size() == stopAtEvent) bcontinue = false;
  }
  // Counted in found, apart from hits, so the same stopAtEvent stops a find walk at its own Nth
  // file.
  void OnFind(TObject* sender, AnsiString file, bool& bcontinue) {
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    found.push_back(file.c_str());
    texts.emplace_back(static_cast<RegularExpressionCustom*>(sender)->CurrentFileText());
    // Find events have no positions, so the hook gets a throwaway empty array.
    CPPUnsignedArray unused;
    if (inside) inside(*static_cast<RegularExpressionCustom*>(sender), unused);
    if (found.size() == stopAtEvent) bcontinue = false;
  }
  // Errors get no bcontinue and do not run `inside`; they only record what was skipped and when.
  void OnError(TObject* sender, AnsiString file, AnsiString error) {
    routedToSender = routedToSender && sender == RegularExpressionCustom::CurrentPointer;
    // An empty CurrentFileText here shows the error was raised while no file's text was current.
    errorsOutsideFileEvents =
        errorsOutsideFileEvents &&
        static_cast<RegularExpressionCustom*>(sender)->CurrentFileText().empty();
    errors.push_back({file.c_str(), error.c_str()});
  }
  // Binds only the three file-walk events; the component's subject-text events stay as they were.
  void Attach(RegularExpressionCustom& component) {
    component.OnGreppingFiles = GreppingFilesEvent::Bind<&FileEvents::OnGrep>(this);
    component.OnFindFiles = FindFilesEvent::Bind<&FileEvents::OnFind>(this);
    component.OnFileError = FileErrorEvent::Bind<&FileEvents::OnError>(this);
  }
};

// d/a.txt, d/b.log, d/sub/c.txt, d/sub/deeper/d.txt
class FileOperationsTest : public testing::Test, protected TempTree {
 protected:
  void SetUp() override {
    Write("d/a.txt", "key=1 KEY=2\nkey=3\n");
    Write("d/b.log", "key=4\n");
    Write("d/sub/c.txt", "nothing here\n");
    Write("d/sub/deeper/d.txt", "x key=5\n");
    component.SetExpression("key=([0-9])");
    component.SetFilesToMatch(At("d/*.txt").c_str());
    events.Attach(component);
  }
  // Turns absolute event file names into tree-relative ones, so the comparisons do not depend on
  // the temporary directory.
  std::vector<std::string> RelativeFiles(const std::vector<std::string>& names) const {
    std::vector<std::string> relative;
    relative.reserve(names.size());
    for (const auto& n : names) relative.push_back(Relative(n));
    return relative;
  }
  RegularExpression component{nullptr};
  FileEvents events;
};

// GrepFiles returns matches and FindFiles returns files: 2 and 1 at the top level, then 3 and 2
// with recursion. found is cleared because the first FindFiles already added a.txt. CurrentPointer
// is null again after the walks.
TEST_F(FileOperationsTest, RecursionOnAndOff) {
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_EQ(component.FindFiles(), 1u);
  component.SetDirectoryRecursion(true);
  events.found.clear();
  EXPECT_EQ(component.GrepFiles(), 3u);
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(RelativeFiles(events.found),
            (std::vector<std::string>{"d/a.txt", "d/sub/deeper/d.txt"}));
  EXPECT_TRUE(events.routedToSender);
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
}

// A name without wildcards is still walked as a one-file set: one match, with its whole text and
// its one group.
TEST_F(FileOperationsTest, PlainFileName) {
  component.SetFilesToMatch(At("d/b.log").c_str());
  EXPECT_EQ(component.GrepFiles(), 1u);
  ASSERT_EQ(events.hits.size(), 1u);
  EXPECT_EQ(events.hits[0].parts, (CPPStringArray{"key=4", "4"}));
}

// Group 2 takes no part, giving an empty part and position 0xFFFFFFFF. "key=1 KEY=2\n" is 12
// bytes, so the second match starts at 12 and its digit group at 12+4=16.
TEST_F(FileOperationsTest, PartsAndPositionsOfEveryGroup) {
  component.SetExpression("(k)(x)?ey=([0-9])");
  EXPECT_EQ(component.GrepFiles(), 2u);
  ASSERT_EQ(events.hits.size(), 2u);
  EXPECT_EQ(Relative(events.hits[0].file), "d/a.txt");
  EXPECT_EQ(events.hits[0].parts, (CPPStringArray{"key=1", "k", "", "1"}));
  EXPECT_EQ(events.hits[0].positions, (CPPUnsignedArray{0, 0, 0xFFFFFFFFu, 4}));
  EXPECT_EQ(events.hits[1].parts, (CPPStringArray{"key=3", "k", "", "3"}));
  EXPECT_EQ(events.hits[1].positions, (CPPUnsignedArray{12, 12, 0xFFFFFFFFu, 16}));
}

// stopAtEvent applies to hits and found separately, so each walk stops after its first event and
// returns a count of 1, not 3 or 2.
TEST_F(FileOperationsTest, HandlerStopsTheWalk) {
  component.SetDirectoryRecursion(true);
  events.stopAtEvent = 1;
  EXPECT_EQ(component.GrepFiles(), 1u);
  EXPECT_EQ(component.FindFiles(), 1u);
  EXPECT_EQ(events.hits.size(), 1u);
  EXPECT_EQ(events.found.size(), 1u);
}

// Default-constructed events are empty, yet the walks still return their full counts.
TEST_F(FileOperationsTest, NoHandlerStillCounts) {
  component.OnGreppingFiles = GreppingFilesEvent();
  component.OnFindFiles = FindFilesEvent();
  component.SetDirectoryRecursion(true);
  EXPECT_EQ(component.GrepFiles(), 3u);
  EXPECT_EQ(component.FindFiles(), 2u);
}

// The walks take only CaseInsensitive from the options. KEY=[0-9] alone matches KEY=2; with
// CaseInsensitive it matches key=1, KEY=2 and key=3. Literals and Basic change neither the result
// nor the + quantifier.
TEST_F(FileOperationsTest, OnlyCaseInsensitiveOfTheSyntaxOptionsCounts) {
  component.SetExpression("KEY=[0-9]");
  EXPECT_EQ(component.GrepFiles(), 1u);
  component.SetOptions(component.GetExpressionOptions() << Custom::CaseInsensitive);
  EXPECT_EQ(component.GrepFiles(), 3u);
  component.SetExpression("key=[0-9]+");
  component.SetOptions(Options({Custom::Literals, Custom::CaseInsensitive}));
  EXPECT_EQ(component.GrepFiles(), 3u) << "Literals does not make the + literal here";
  component.SetOptions(Options({Custom::Basic, Custom::CaseInsensitive}));
  EXPECT_EQ(component.GrepFiles(), 3u) << "nor does Basic";
}

TEST_F(FileOperationsTest, FileOperationOptionsNameWhatTheWalkCompiles) {
  // A caller that wants the file operations' verdict on an expression (a
  // front end showing where it fails) compiles it with these options.
  component.SetOptions(Options({Custom::Basic, Custom::CaseInsensitive}));
  // Of Basic and CaseInsensitive, only CaseInsensitive survives on top of the defaults.
  EXPECT_EQ(component.FileOperationOptions(), DefaultOptions() << Custom::CaseInsensitive);
  component.SetOptions(Options({Custom::Literals}));
  EXPECT_EQ(component.FileOperationOptions(), DefaultOptions());
}

// ^key matches at the start of a.txt and after its newline: 2. MatchNotBeginningOfLine drops the
// match at the subject's start, leaving 1.
TEST_F(FileOperationsTest, MatchOptionsHonoured) {
  component.SetExpression("^key");
  EXPECT_EQ(component.GrepFiles(), 2u);
  component.SetMatches(Matches({Custom::MatchDefault, Custom::MatchNotBeginningOfLine}));
  EXPECT_EQ(component.GrepFiles(), 1u) << "only the line after the newline may begin a match";
}

// The holder thread keeps FileOperationLock until release is set. Meanwhile another component
// tries a walk with no expression, then one with an empty file pattern. Neither may block.
TEST_F(FileOperationsTest, EmptyInputsReturnZeroWithoutTakingTheLock) {
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    FileOperationLock->Enter();
    held.set_value();
    release.get_future().wait();
    FileOperationLock->Leave();
  });
  held.get_future().wait();
  auto attempt = std::async(std::launch::async, [this] {
    RegularExpression other(nullptr);
    other.SetFilesToMatch(At("d/*.txt").c_str());
    const unsigned noExpression = other.GrepFiles() + other.FindFiles();
    other.SetExpression("key");
    other.SetFilesToMatch("");
    return noExpression + other.GrepFiles() + other.FindFiles();
  });
  // The wait is bounded, so a blocked call fails the test instead of hanging it.
  const bool finished = attempt.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Release and join come before the ASSERT, so a failure cannot leave a joinable std::thread,
  // whose destruction would terminate the process.
  release.set_value();
  holder.join();
  ASSERT_TRUE(finished) << "an empty input waited for the lock";
  EXPECT_EQ(attempt.get(), 0u);
  // Only `other` walked, and it has no handlers; the fixture's component must have seen nothing.
  EXPECT_TRUE(events.hits.empty());
}

// An unbalanced parenthesis makes both walks return 0 with no events; the component is not left
// broken, and the next valid expression finds 2.
TEST_F(FileOperationsTest, InvalidExpressionGivesZeroAndTheNextCallWorks) {
  component.SetExpression("key=(");
  EXPECT_EQ(component.GrepFiles(), 0u);
  EXPECT_EQ(component.FindFiles(), 0u);
  EXPECT_TRUE(events.hits.empty());
  component.SetExpression("key");
  EXPECT_EQ(component.GrepFiles(), 2u);
}

// The hook throws in the first event, and the exception leaves both walks. The lock is probed from
// a new thread because a nested walk re-enters the lock its own thread holds. A TryEnter on this
// thread could therefore succeed while the lock is still held.
TEST_F(FileOperationsTest, ThrowingHandlerReleasesTheLockAndThePointer) {
  events.inside = [](RegularExpressionCustom&, CPPUnsignedArray&) {
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(component.GrepFiles(), std::runtime_error);
  EXPECT_THROW(component.FindFiles(), std::runtime_error);
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
  bool otherThreadGotTheLock = false;
  std::thread([&] {
    otherThreadGotTheLock = FileOperationLock->TryEnter();
    if (otherThreadGotTheLock) FileOperationLock->Leave();
  }).join();
  EXPECT_TRUE(otherThreadGotTheLock);
  events.inside = nullptr;
  // With the hook removed, the same component walks normally again.
  EXPECT_EQ(component.GrepFiles(), 2u);
}

// The hook overwrites its copy with nine 7s. The second hit, stored before its own hook ran, still
// shows the engine's 12 and 16.
TEST_F(FileOperationsTest, HandlerChangingItsPositionsCopyChangesNothingLater) {
  events.inside = [](RegularExpressionCustom&, CPPUnsignedArray& positions) {
    positions.assign(9, 7);
  };
  EXPECT_EQ(component.GrepFiles(), 2u);
  ASSERT_EQ(events.hits.size(), 2u);
  EXPECT_EQ(events.hits[1].positions, (CPPUnsignedArray{12, 16}));
}

// Each of the two outer grep events runs another component's GrepFiles on b.log (1 match) and the
// outer component's own FindFiles (1 file). That gives 2×(1+1)=4.
TEST_F(FileOperationsTest, NestedFileOperationGivesTheOuterComponentBack) {
  RegularExpression inner(nullptr);
  inner.SetExpression("key");
  inner.SetFilesToMatch(At("d/b.log").c_str());
  FileEvents innerEvents;
  innerEvents.Attach(inner);
  unsigned innerCount = 0;
  bool nested = false;
  events.inside = [&](RegularExpressionCustom& outer, CPPUnsignedArray&) {
    // Without this flag, the nested FindFiles would raise this hook again through the same
    // recorder and recurse.
    if (nested) return;  // the nested FindFiles raises this handler too
    nested = true;
    innerCount += inner.GrepFiles();
    innerCount += outer.FindFiles();  // the same component, nested
    nested = false;
  };
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_EQ(innerCount, 2u * (1u + 1u));
  EXPECT_TRUE(events.routedToSender)
      << "the outer walk saw itself in CurrentPointer after each nested call";
  EXPECT_TRUE(innerEvents.routedToSender);
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
}

// The nested walk's handler throws and the outer handler catches it: the
// inner walk's scope must put the outer component back and keep the lock,
// which this thread still holds for the outer walk, or the outer walk's later
// events would lose their component and other threads would walk in between.
TEST_F(FileOperationsTest, ExceptionOutOfANestedWalkGivesTheOuterWalkItsComponentBack) {
  // The inner component's only handler throws on its first event, so each inner GrepFiles on b.log
  // ends in an exception.
  RegularExpression inner(nullptr);
  inner.SetExpression("key");
  inner.SetFilesToMatch(At("d/b.log").c_str());
  inner.OnGreppingFiles = [](TObject*, AnsiString, const CPPStringArray&, CPPUnsignedArray, bool&) {
    throw std::runtime_error("inner handler failed");
  };
  std::vector<bool> outerNamedAfterInner;  // per outer event
  bool lockHeldThroughout = true;
  // Runs in each of the three outer events: two grep hits in a.txt and one found file. Each
  // records whether the outer component is current again and whether the lock is still held.
  events.inside = [&](RegularExpressionCustom& outer, CPPUnsignedArray&) {
    EXPECT_THROW(inner.GrepFiles(), std::runtime_error);
    outerNamedAfterInner.push_back(RegularExpressionCustom::CurrentPointer == &outer);
    lockHeldThroughout = lockHeldThroughout && !FileOperationLockIsFree();
  };
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_EQ(component.FindFiles(), 1u);
  EXPECT_EQ(outerNamedAfterInner, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(lockHeldThroughout);
  EXPECT_TRUE(events.routedToSender);
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
  EXPECT_TRUE(FileOperationLockIsFree());
}

// The engine gives up on a file in the middle of a walk (std::runtime_error,
// too much backtracking), after events for the files before it: the
// exception reaches the caller with the pointer cleared and the lock left.
struct GivingUpCase {
  // Names the test instance and the printed parameter.
  const char* name;
  // Member pointer to the walk under test, called on the component as (component.*operation)().
  unsigned (RegularExpressionCustom::*operation)();
  // Grep reports a.txt's two matches before b.txt throws; find reports a.txt once.
  std::size_t eventsBeforeTheThrow;
};

// Lets gtest print the parameter by its name instead of its raw bytes.
void PrintTo(const GivingUpCase& c, std::ostream* os) { *os << c.name; }

class EngineGivesUpMidWalkTest : public testing::TestWithParam<GivingUpCase>, protected TempTree {};

TEST_P(EngineGivesUpMidWalkTest, ThePointerIsClearedAndTheLockLeft) {
  const GivingUpCase& c = GetParam();
  // a.txt holds both matches; b.txt holds only x's, where the nested quantifier of (x+x+)+y
  // backtracks until the engine gives up.
  Write("d/a.txt", "key=1\nkey=2\n");
  Write("d/b.txt", std::string(40, 'x') + "\n");  // the alternative backtracks here
  RegularExpression component(nullptr);
  FileEvents events;
  events.Attach(component);
  component.SetExpression("key=[0-9]|(x+x+)+y");
  component.SetFilesToMatch(At("d/*.txt").c_str());
  EXPECT_THROW((component.*c.operation)(), std::runtime_error);
  EXPECT_EQ(events.hits.size() + events.found.size(), c.eventsBeforeTheThrow);
  EXPECT_TRUE(events.routedToSender);
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
  EXPECT_TRUE(FileOperationLockIsFree());
  // b.txt has no key, so the simple expression gives the same count as before the throw.
  component.SetExpression("key=[0-9]");
  EXPECT_EQ((component.*c.operation)(), c.eventsBeforeTheThrow) << "the next walk runs";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EngineGivesUpMidWalkTest,
    testing::Values(GivingUpCase{"GrepFiles", &RegularExpressionCustom::GrepFiles, 2},
                    GivingUpCase{"FindFiles", &RegularExpressionCustom::FindFiles, 1}),
    [](const testing::TestParamInfo<GivingUpCase>& info) { return std::string(info.param.name); });

// A file operation started from the handler of the same component's walk,
// with an expression of another group count: the outer walk's later events
// keep their own groups.
struct NestedWalkCase {
  const char* name;
  // Chooses which walk the handler starts on b.log; both expect a result of 1.
  bool grepFiles;          // the nested operation: GrepFiles, else FindFiles
  const char* expression;  // its expression
};

void PrintTo(const NestedWalkCase& c, std::ostream* os) { *os << c.name; }

// Runs GrepFiles over d/*.txt with `key=([0-9])` on `component`, starting the
// nested operation of `c` from the first event; returns the outer events.
std::vector<FileEvents::Hit> GrepWithNestedWalk(RegularExpression& component, const TempTree& tree,
                                                const NestedWalkCase& c) {
  // A fresh recorder per call, so repeated rounds on one component do not pile up hits.
  FileEvents events;
  events.Attach(component);
  component.SetExpression("key=([0-9])");
  component.SetFilesToMatch(tree.At("d/*.txt").c_str());
  bool nested = false;
  // On the outer walk's first hit only, the component changes its own expression and pattern and
  // walks b.log. They are not restored, so the outer walk must keep its compiled groups
  // regardless.
  events.inside = [&](RegularExpressionCustom& self, CPPUnsignedArray&) {
    // The nested grep event also lands in hits, making its size 2, so the size test alone would
    // already keep it from recursing.
    if (nested || events.hits.size() != 1) return;  // the outer walk's first event only
    nested = true;
    self.SetExpression(c.expression);
    self.SetFilesToMatch(tree.At("d/b.log").c_str());
    if (c.grepFiles) {
      EXPECT_EQ(self.GrepFiles(), 1u);
    } else {
      EXPECT_EQ(self.FindFiles(), 1u);
    }
    nested = false;
  };
  // Counts only the outer walk's two a.txt matches; the nested walk's result is returned to the
  // hook, not added here.
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_TRUE(events.routedToSender);
  std::vector<FileEvents::Hit> outer;
  for (const FileEvents::Hit& hit : events.hits) {
    // Nested events name b.log, so filtering on a.txt leaves the outer hits alone.
    if (hit.file == tree.At("d/a.txt")) outer.push_back(hit);
  }
  return outer;
}

class NestedWalkTest : public testing::TestWithParam<NestedWalkCase>, protected TempTree {
 protected:
  void SetUp() override {
    Write("d/a.txt", "key=1 KEY=2\nkey=3\n");
    Write("d/b.log", "key=4\n");
  }
  // After the nested walk, the second outer hit must still have one group, at 12 and 16, whatever
  // the nested expression's group count.
  void ExpectOuterGroups(const std::vector<FileEvents::Hit>& outer) const {
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(outer[0].parts, (CPPStringArray{"key=1", "1"}));
    EXPECT_EQ(outer[1].parts, (CPPStringArray{"key=3", "3"})) << "after the nested walk";
    EXPECT_EQ(outer[1].positions, (CPPUnsignedArray{12, 16}));
  }
};

TEST_P(NestedWalkTest, OuterWalkKeepsItsGroups) {
  RegularExpression component(nullptr);
  ExpectOuterGroups(GrepWithNestedWalk(component, *this, GetParam()));
  EXPECT_EQ(RegularExpressionCustom::CurrentPointer, nullptr);
}

// The same on two threads at once, each with its own component: the nested
// walk re-enters the lock its thread holds while the other thread waits.
TEST_P(NestedWalkTest, OuterWalkKeepsItsGroupsOnTwoThreads) {
  // Each thread writes only its own slot, and only the last round's result is checked, after the
  // joins.
  std::vector<std::vector<FileEvents::Hit>> outer(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < outer.size(); ++t) {
    threads.emplace_back([&, t] {
      RegularExpression component(nullptr);
      for (int round = 0; round < 20; ++round) {
        outer[t] = GrepWithNestedWalk(component, *this, GetParam());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& hits : outer) ExpectOuterGroups(hits);
}

INSTANTIATE_TEST_SUITE_P(Cases, NestedWalkTest,
                         testing::Values(NestedWalkCase{"GrepFilesWithoutGroups", true, "key"},
                                         NestedWalkCase{"GrepFilesWithMoreGroups", true,
                                                        "(k)(e)(y)=([0-9])"},
                                         NestedWalkCase{"FindFilesWithoutGroups", false, "key"}),
                         [](const testing::TestParamInfo<NestedWalkCase>& info) {
                           return std::string(info.param.name);
                         });

// --- What the file's handlers may read, and what was skipped ----------------

TEST_F(FileOperationsTest, CurrentFileTextIsTheWalkedFileDuringItsEventsOnly) {
  // The texts of a.txt and d/sub/deeper/d.txt, as SetUp wrote them.
  const std::string a = "key=1 KEY=2\nkey=3\n";
  const std::string d = "x key=5\n";
  component.SetDirectoryRecursion(true);
  EXPECT_EQ(component.GrepFiles(), 3u);
  // One text per event: a.txt twice for its two matches, then d.txt; c.txt has no event, so it
  // does not appear.
  EXPECT_EQ(events.texts, (std::vector<std::string>{a, a, d}));
  for (std::size_t i = 0; i < events.hits.size() && i < events.texts.size(); ++i) {
    const FileEvents::Hit& hit = events.hits[i];
    // Each match's first position indexes its own text in CurrentFileText: for example, offset 12
    // of a.txt gives "key=3".
    EXPECT_EQ(events.texts[i].substr(hit.positions[0], hit.parts[0].size()), hit.parts[0]);
  }
  events.texts.clear();
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(events.texts, (std::vector<std::string>{a, d}));
  EXPECT_TRUE(component.CurrentFileText().empty());

  // A walk nested in a handler shows its own file, then gives the outer one back.
  std::string afterNested;
  bool nested = false;
  // In each outer event, a nested grep over b.log adds its own event and text. The outer text is
  // read back once the nested call has returned.
  events.inside = [&](RegularExpressionCustom& outer, CPPUnsignedArray&) {
    if (nested) return;
    nested = true;
    outer.SetFilesToMatch(At("d/b.log").c_str());
    outer.GrepFiles();
    outer.SetFilesToMatch(At("d/*.txt").c_str());
    afterNested = std::string(outer.CurrentFileText());
    nested = false;
  };
  events.texts.clear();
  component.SetDirectoryRecursion(false);
  EXPECT_EQ(component.GrepFiles(), 2u);
  // Outer a.txt, nested b.log, then the same again for the second outer match.
  EXPECT_EQ(events.texts, (std::vector<std::string>{a, "key=4\n", a, "key=4\n"}));
  EXPECT_EQ(afterNested, a);
}

TEST_F(FileOperationsTest, OnFileErrorNamesEachSkippedFileAndTheWalkGoesOn) {
  // The link into the process's memory fails on reading at offset 0, and the dangling link fails
  // to open. Both are reported, but the walk still finds its three matches.
  Symlink("/proc/self/mem", "d/mem.txt");  // reading address 0 fails
  Symlink("nowhere", "d/sub/dangling.txt");
  component.SetDirectoryRecursion(true);
  EXPECT_EQ(component.GrepFiles(), 3u);
  ASSERT_EQ(events.errors.size(), 2u);
  EXPECT_EQ(Relative(events.errors[0].file), "d/mem.txt");
  EXPECT_NE(events.errors[0].error.find("Input/output error"), std::string::npos);
  EXPECT_EQ(Relative(events.errors[1].file), "d/sub/dangling.txt");
  EXPECT_NE(events.errors[1].error.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(component.SkippedFiles(), 2u);
  EXPECT_TRUE(events.routedToSender);
  EXPECT_TRUE(events.errorsOutsideFileEvents);

  // Counted without a handler all the same.
  component.OnFileError = FileErrorEvent();
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(component.SkippedFiles(), 2u);
  EXPECT_EQ(events.errors.size(), 2u);

  // A missing directory is one skipped name.
  component.SetFilesToMatch(At("nope/*.txt").c_str());
  EXPECT_EQ(component.GrepFiles(), 0u);
  EXPECT_EQ(component.SkippedFiles(), 1u);
}

// A front end's progress line reads FilesSearched from the walk's events.
TEST_F(FileOperationsTest, FilesSearchedCountsEveryFileReadAsTheWalkGoes) {
  Symlink("nowhere", "d/sub/dangling.txt");  // skipped: not searched
  component.SetDirectoryRecursion(true);
  // Each read comes from inside an event, so it shows files read so far, including the file whose
  // event it is.
  std::vector<unsigned> seen;  // FilesSearched() in each event
  events.inside = [&](RegularExpressionCustom& c, CPPUnsignedArray&) {
    seen.push_back(c.FilesSearched());
  };
  EXPECT_EQ(component.GrepFiles(), 3u);
  // d/a.txt (two matches), d/sub/c.txt (none), then d/sub/deeper/d.txt.
  EXPECT_EQ(seen, (std::vector<unsigned>{1, 1, 3}));
  EXPECT_EQ(component.FilesSearched(), 3u);
  EXPECT_EQ(component.SkippedFiles(), 1u);
  seen.clear();
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(seen, (std::vector<unsigned>{1, 3}));

  // A nested walk counts its own files; the outer count carries on after it.
  bool nested = false;
  std::vector<unsigned> innerSeen;
  events.inside = [&](RegularExpressionCustom& c, CPPUnsignedArray&) {
    if (nested) return innerSeen.push_back(c.FilesSearched());
    nested = true;
    c.SetFilesToMatch(At("d/b.log").c_str());
    c.GrepFiles();
    c.SetFilesToMatch(At("d/*.txt").c_str());
    seen.push_back(c.FilesSearched());
    nested = false;
  };
  seen.clear();
  EXPECT_EQ(component.FindFiles(), 2u);
  EXPECT_EQ(innerSeen, (std::vector<unsigned>{1, 1}));
  EXPECT_EQ(seen, (std::vector<unsigned>{1, 3}));
  EXPECT_EQ(component.FilesSearched(), 3u);

  events.inside = nullptr;
  component.SetFilesToMatch(At("nope/*").c_str());
  EXPECT_EQ(component.GrepFiles(), 0u);
  EXPECT_EQ(component.FilesSearched(), 0u);
}

// A progress display may read the count on a thread of its own while the walk
// runs, without waiting for an event (ThreadSanitizer checks the reads); what
// it sees only grows, up to the walk's total.
TEST_F(FileOperationsTest, FilesSearchedMayBeReadFromAnotherThreadDuringTheWalk) {
  // The reader polls FilesSearched with no synchronisation of its own; the count must never fall
  // between reads.
  component.SetDirectoryRecursion(true);
  std::atomic<bool> walking{true};
  std::atomic<unsigned> reads{0};
  bool neverFell = true;
  unsigned last = 0;
  std::thread reader([&] {
    while (walking.load()) {
      const unsigned now = component.FilesSearched();
      neverFell = neverFell && now >= last;
      last = now;
      reads.fetch_add(1);
    }
  });
  // Each event waits for reads made while the walk is under way.
  events.inside = [&](RegularExpressionCustom&, CPPUnsignedArray&) {
    const unsigned before = reads.load();
    while (reads.load() < before + 2) std::this_thread::yield();
  };
  EXPECT_EQ(component.GrepFiles(), 3u);
  walking = false;
  reader.join();
  EXPECT_TRUE(neverFell);
  EXPECT_LE(last, 3u);
  EXPECT_EQ(component.FilesSearched(), 3u);
}

// The dangling link and the self-referencing loop.txt are the outer walk's two skips.
TEST_F(FileOperationsTest, SkippedFilesCountsTheLastCallAlone) {
  Symlink("nowhere", "d/dangling.txt");
  Symlink("loop.txt", "d/loop.txt");
  unsigned nestedSkipped = 0;
  bool nested = false;
  events.inside = [&](RegularExpressionCustom& outer, CPPUnsignedArray&) {
    if (nested) return;
    nested = true;
    outer.SetFilesToMatch(At("nope/*.txt").c_str());
    outer.GrepFiles();
    nestedSkipped = outer.SkippedFiles();
    outer.SetFilesToMatch(At("d/*.txt").c_str());
    nested = false;
  };
  // A nested walk over a missing directory reports 1 skip. Once the outer walk ends, its own count
  // of 2 stands, not 3.
  EXPECT_EQ(component.GrepFiles(), 2u);
  EXPECT_EQ(nestedSkipped, 1u);
  EXPECT_EQ(component.SkippedFiles(), 2u) << "the outer walk's own two links";

  events.inside = nullptr;
  // An empty expression returns before walking, and still resets SkippedFiles to 0.
  component.SetExpression("");
  EXPECT_EQ(component.GrepFiles(), 0u);
  EXPECT_EQ(component.SkippedFiles(), 0u) << "a call that does not walk skips nothing";
}

// Positions are 32-bit, and 0xFFFFFFFF stands for a group that took no part.
// Needs 4 GiB of memory and some seconds: REGEXCOMPONENT_LARGE_TESTS=1.
TEST_F(FileOperationsTest, AMatchBeyond4GiBIsReportedInsteadOfAWrappedPosition) {
  // Opt-in only, because the file reaches past 4 GiB.
  if (std::getenv("REGEXCOMPONENT_LARGE_TESTS") == nullptr) {
    GTEST_SKIP() << "reads a 4 GiB file; set REGEXCOMPONENT_LARGE_TESTS=1 to run it";
  }
  // The file begins with key=0. A second key=9 is written just past 2^32 by pwrite, so the gap
  // between them reads as zero bytes.
  Write("big/huge.txt", "key=0");
  const std::uint64_t far = (std::uint64_t{1} << 32) + 5;
  const int fd = ::open(At("big/huge.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "key=9", 5, static_cast<off_t>(far)), 5);
  ::close(fd);
  component.SetFilesToMatch(At("big/*.txt").c_str());
  // Only key=0 becomes a hit, at 0 and 4. key=9's offset does not fit a 32-bit position below the
  // 0xFFFFFFFF marker, so it is reported through OnFileError.
  EXPECT_EQ(component.GrepFiles(), 1u);
  ASSERT_EQ(events.hits.size(), 1u);
  EXPECT_EQ(events.hits[0].positions, (CPPUnsignedArray{0, 4}));
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_NE(events.errors[0].error.find("beyond byte 4294967294"), std::string::npos)
      << events.errors[0].error;
  // FindFiles needs no positions, so the far match still makes the file count.
  EXPECT_EQ(component.FindFiles(), 1u) << "FindFiles reports no position";
}

// Four threads, each with its own component and recorder, walk the same tree 25 times. Every round
// must give 3 and 2, and every thread must record exactly 75 routed hits.
TEST_F(FileOperationsTest, ThreadsWithTheirOwnComponentsShareTheTree) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 25;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      RegularExpression own(nullptr);
      FileEvents ownEvents;
      ownEvents.Attach(own);
      own.SetExpression("key=([0-9])");
      own.SetFilesToMatch(At("d/*.txt").c_str());
      own.SetDirectoryRecursion(true);
      for (int round = 0; round < kRounds; ++round) {
        if (own.GrepFiles() != 3u || own.FindFiles() != 2u) ++wrong;
      }
      if (!ownEvents.routedToSender || ownEvents.hits.size() != std::size_t{3} * kRounds) ++wrong;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace RegexComponent
