/*
 * Runs a package's unit initialisers in table order and its finalisers in reverse, tracks each
 * built-in framework unit with a counter that logs every step, and keeps a list of registered
 * module records. PackageLoad undoes the units that completed when one throws. The counters and
 * the step log share gUnitMutex, so the log order matches the order the counters changed. The
 * module list has its own mutex and exists only while at least one module is registered.
 */
#include <RegexComponent/framework/PackageSupport.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Framework {
namespace {

// Plain mutexes and pointers only: they need no destructor, so the unload
// hook may use them whatever order the loader tears static objects down in.
std::mutex gUnitMutex;
std::mutex gModuleMutex;
// Created by the first registration and freed with the last, so unloading the
// library leaves nothing allocated behind.
std::vector<ModuleRecord*>* gModules = nullptr;

// A function-local static, so the log is built on first use.
std::vector<UnitRun>& MutableUnitLog() {
  static std::vector<UnitRun> log;
  return log;
}

// Entry order here is the index that FrameworkUnitEntries pairs with each generated init and
// finalize function.
UnitCounter gFrameworkCounters[kFrameworkUnitCount] = {
    UnitCounter("Sysinit"),  UnitCounter("System"),   UnitCounter("Windows"),
    UnitCounter("Sysconst"), UnitCounter("Sysutils"), UnitCounter("Messages"),
    UnitCounter("Activex"),  UnitCounter("Consts"),   UnitCounter("Typinfo"),
    UnitCounter("Classes"),  UnitCounter("Syncobjs"),
};

// Each index gets its own function, so a plain function pointer can reach its counter without any
// captured state.
template <std::size_t Index>
void InitializeFrameworkUnit() {
  gFrameworkCounters[Index].Initialize();
}
template <std::size_t Index>
void FinalizeFrameworkUnit() {
  gFrameworkCounters[Index].Finalize();
}
template <std::size_t... Index>
std::array<PackageUnitEntry, kFrameworkUnitCount> MakeFrameworkEntries(
    std::index_sequence<Index...>) {
  // The pack expands to one entry per index; index 9, for example, yields the Classes unit with
  // InitializeFrameworkUnit<9> and FinalizeFrameworkUnit<9>.
  return {{{gFrameworkCounters[Index].Unit(), &InitializeFrameworkUnit<Index>,
            &FinalizeFrameworkUnit<Index>}...}};
}

}  // namespace

void PackageLoad(const PackageInfoTable& table) {
  std::size_t initialised = 0;
  try {
    for (; initialised < table.UnitCount; ++initialised) {
      // A null Init is skipped but still counts as completed, so its FInit runs on rollback.
      if (auto init = table.UnitInfo[initialised].Init) init();
    }
  } catch (...) {
    // Leave no unit half-loaded: undo the ones that completed, newest first.
    while (initialised > 0) {
      // The unit that threw is not finalised, because the counter never moved past it: if unit 2
      // throws, FInit runs for units 1 and then 0.
      if (auto finit = table.UnitInfo[--initialised].FInit) finit();
    }
    throw;
  }
}

void PackageUnload(const PackageInfoTable& table) {
  // Counting down from UnitCount and indexing i - 1 avoids unsigned wrap-around; an empty table
  // does nothing.
  for (std::size_t i = table.UnitCount; i > 0; --i) {
    if (auto finit = table.UnitInfo[i - 1].FInit) finit();
  }
}

void UnitCounter::Initialize() {
  std::lock_guard<std::mutex> guard(gUnitMutex);
  // Initialize lowers the count and Finalize raises it, and each logs the new value.
  --count_;
  MutableUnitLog().push_back({unit_, UnitStep::Initialize, count_});
}

void UnitCounter::Finalize() {
  std::lock_guard<std::mutex> guard(gUnitMutex);
  ++count_;
  MutableUnitLog().push_back({unit_, UnitStep::Finalize, count_});
}

int UnitCounter::Value() const {
  std::lock_guard<std::mutex> guard(gUnitMutex);
  return count_;
}

std::vector<UnitRun> UnitLog() {
  std::lock_guard<std::mutex> guard(gUnitMutex);
  // Returns a copy, so callers can read it without holding the lock.
  return MutableUnitLog();
}

void ClearUnitLog() {
  std::lock_guard<std::mutex> guard(gUnitMutex);
  MutableUnitLog().clear();
}

const std::array<PackageUnitEntry, kFrameworkUnitCount>& FrameworkUnitEntries() {
  // Built once, on the first call.
  static const std::array<PackageUnitEntry, kFrameworkUnitCount> entries =
      MakeFrameworkEntries(std::make_index_sequence<kFrameworkUnitCount>());
  return entries;
}

void RegisterModule(ModuleRecord* module) {
  std::lock_guard<std::mutex> guard(gModuleMutex);
  if (gModules == nullptr) gModules = new std::vector<ModuleRecord*>;
  // A module already listed is not added twice. Only the pointer is stored, so the caller keeps
  // the record alive while it is registered.
  if (std::find(gModules->begin(), gModules->end(), module) == gModules->end()) {
    gModules->push_back(module);
  }
}

void UnregisterModule(ModuleRecord* module) {
  std::lock_guard<std::mutex> guard(gModuleMutex);
  if (gModules == nullptr) return;
  // Removes every copy of the pointer, and frees the vector once it is empty.
  gModules->erase(std::remove(gModules->begin(), gModules->end(), module), gModules->end());
  if (gModules->empty()) {
    delete gModules;
    gModules = nullptr;
  }
}

std::vector<ModuleRecord> RegisteredModules() {
  std::lock_guard<std::mutex> guard(gModuleMutex);
  std::vector<ModuleRecord> copies;
  if (gModules != nullptr) {
    // Copies are taken under the lock, so callers never hold pointers into the list.
    for (const ModuleRecord* module : *gModules) copies.push_back(*module);
  }
  return copies;
}

}  // namespace Framework
