#include <RegexComponent/internal/Package.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/Resources.h>
#include "tests/TempTree.h"
#include "tests/package/UnitOrder.h"

namespace {

using Framework::UnitRun;
using Framework::UnitStep;

std::vector<std::string> TableNames(const Framework::PackageInfoTable& table) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < table.UnitCount; ++i) names.push_back(table.UnitInfo[i].name);
  return names;
}

TEST(UnitTable, ListsTheFrameworkUnitsThenThePackageUnits) {
  const Framework::PackageInfoTable& table = Regularexpressioncomponents::UnitTable();
  EXPECT_EQ(TableNames(table), kUnitOrder);
  for (std::size_t i = 0; i < table.UnitCount; ++i) {
    EXPECT_NE(table.UnitInfo[i].Init, nullptr) << table.UnitInfo[i].name;
    EXPECT_NE(table.UnitInfo[i].FInit, nullptr) << table.UnitInfo[i].name;
  }
}

// A package loaded twice (by two packages that require it) keeps its units
// initialised until the last unload.
TEST(UnitTable, NestedLoadsCountDownAndBackUp) {
  Framework::ClearUnitLog();
  Initialize();
  Initialize();
  Finalize();
  const std::vector<UnitRun> log = Framework::UnitLog();
  ASSERT_EQ(log.size(), 3 * kUnitOrder.size());
  for (std::size_t i = 0; i < kUnitOrder.size(); ++i) {
    const UnitRun& first = log[i];
    const UnitRun& second = log[kUnitOrder.size() + i];
    const UnitRun& unload = log[3 * kUnitOrder.size() - 1 - i];
    SCOPED_TRACE(kUnitOrder[i]);
    EXPECT_EQ(first.unit, kUnitOrder[i]);
    EXPECT_EQ(first.counterAfter, -1);
    EXPECT_EQ(second.counterAfter, -2);
    EXPECT_EQ(unload.unit, kUnitOrder[i]) << "unload runs in reverse";
    EXPECT_EQ(unload.step, UnitStep::Finalize);
    EXPECT_EQ(unload.counterAfter, -1) << "still initialised for the other load";
  }
  Finalize();
  EXPECT_EQ(Framework::UnitLog().back().counterAfter, 0);
}

// --- Load and unload hooks.

bool IsThisLibrary(const Framework::ModuleRecord& module) {
  return module.fileName.find("libregexcomponent.so") != std::string::npos;
}

TEST(LoadHook, LockAndModuleRecordExistBeforeAnyComponent) {
  EXPECT_NE(RegexComponent::FileOperationLock, nullptr);
  const std::vector<Framework::ModuleRecord> modules = Framework::RegisteredModules();
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_TRUE(IsThisLibrary(modules[0])) << modules[0].fileName;
  EXPECT_NE(modules[0].instance, nullptr);
  EXPECT_EQ(modules[0].resourceInstance, modules[0].instance) << "the package is its own";
}

TEST(LoadHook, DetachDestroysTheLockAndAttachCreatesItAgain) {
  Regularexpressioncomponents::DetachProcess();
  EXPECT_EQ(RegexComponent::FileOperationLock, nullptr);
  EXPECT_TRUE(Framework::RegisteredModules().empty());
  EXPECT_TRUE(Framework::ListResources().empty()) << "the resources go with the package";

  Regularexpressioncomponents::AttachProcess();
  Framework::TCriticalSection* lock = RegexComponent::FileOperationLock;
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(Framework::RegisteredModules().size(), 1u);
  EXPECT_FALSE(Framework::ListResources().empty());
  Regularexpressioncomponents::AttachProcess();
  EXPECT_EQ(RegexComponent::FileOperationLock, lock) << "a second attach keeps the lock";
  EXPECT_EQ(Framework::RegisteredModules().size(), 1u) << "and registers the module once";

  RegexComponent::RegularExpression component(nullptr);
  EXPECT_EQ(RegexComponent::FileOperationLock, lock) << "the component uses the package's lock";
}

// The load hook and the first constructors of a process may run on several
// threads at once; they share one creation step, so all of them end up with
// one lock (two would stop excluding each other, and one would leak).
TEST(LoadHook, AttachRacingConstructorsMakesOneLock) {
  Regularexpressioncomponents::DetachProcess();
  ASSERT_EQ(RegexComponent::FileOperationLock, nullptr);
  constexpr int kThreads = 8;
  std::vector<Framework::TCriticalSection*> seen(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &seen] {
      if (i == 0) {
        Regularexpressioncomponents::AttachProcess();
      } else {
        RegexComponent::RegularExpression component(nullptr);
      }
      seen[i] = RegexComponent::FileOperationLock;
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(RegexComponent::FileOperationLock, nullptr);
  for (Framework::TCriticalSection* lock : seen) EXPECT_EQ(lock, RegexComponent::FileOperationLock);
}

// Runs the load probe on `library` in a new process whose trap writes to
// `trace`; returns the probe's exit status, or -1 when it did not exit.
int LoadInNewProcess(const std::string& library, const std::string& trace) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.push_back("REGEXCOMPONENT_TRAP_TRACE=" + trace);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string probe = LOAD_PROBE;
  std::string target = library;
  char* argv[] = {probe.data(), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A shared object where a language resource module would sit beside the
// package (<library>.ENU, <library>.EN) never runs: not when the package is
// loaded, not when it is unloaded.
TEST(ResourceModule, ASharedObjectBesideThePackageNeverRuns) {
  TempTree dir;
  const std::string library = dir.At("libregexcomponent.so");
  const std::string trace = dir.At("trace");
  std::filesystem::copy_file(REGEXCOMPONENT_LIBRARY, library);
  for (const char* suffix : {".ENU", ".EN"}) {
    std::filesystem::copy_file(RESOURCE_MODULE_TRAP, library + suffix);
  }
  // The control: loaded as a library, the trap does leave its trace.
  ASSERT_EQ(LoadInNewProcess(library + ".ENU", trace), 0);
  ASSERT_TRUE(std::filesystem::exists(trace));
  std::filesystem::remove(trace);

  EXPECT_EQ(LoadInNewProcess(library, trace), 0) << "the copied package loads";
  EXPECT_FALSE(std::filesystem::exists(trace)) << "code beside the package ran";
}

}  // namespace
