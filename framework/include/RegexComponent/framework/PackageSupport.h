#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// The framework's package support: unit tables, per-unit counters and the
// module list that a package's main unit hands its units and module to.

namespace Framework {

// One unit of a package as the framework initialises it. Either function may
// be null for a unit without that step.
struct PackageUnitEntry {
  const char* name;  // the unit as the framework spells it, e.g. "Sysutils"
  void (*Init)();
  void (*FInit)();
};

// A package's units in initialisation order. The entries are not owned.
struct PackageInfoTable {
  std::size_t UnitCount;
  const PackageUnitEntry* UnitInfo;
};

// Runs the Init of every unit in table order. If one throws, the units
// already initialised are finalised in reverse order and the exception
// passes to the caller.
void PackageLoad(const PackageInfoTable& table);
// Runs the FInit of every unit in reverse table order.
void PackageUnload(const PackageInfoTable& table);

// The framework's initialisation counter of one unit: initialisation
// decrements it and finalisation increments it, so it reads 0 while the unit
// is not initialised and -n while n loaded packages share it. Every change is
// recorded in the process-wide unit log. Safe to use from any thread.
class UnitCounter {
 public:
  constexpr explicit UnitCounter(const char* unit) : unit_(unit) {}
  UnitCounter(const UnitCounter&) = delete;
  UnitCounter& operator=(const UnitCounter&) = delete;

  void Initialize();
  void Finalize();
  // Returns the counter's current value.
  int Value() const;
  const char* Unit() const { return unit_; }

 private:
  const char* unit_;
  int count_ = 0;
};

enum class UnitStep { Initialize, Finalize };

// One change of a unit's counter, as recorded in the unit log.
struct UnitRun {
  std::string unit;
  UnitStep step;
  int counterAfter;
};

// Returns a copy of the unit log of this process, oldest first.
std::vector<UnitRun> UnitLog();
// Empties the unit log; the counters keep their values.
void ClearUnitLog();

// Returns the entries of the framework's own units (Sysinit through
// Syncobjs), in initialisation order. The thin layer stands in for all of
// them, so their steps only keep their counters.
inline constexpr std::size_t kFrameworkUnitCount = 11;
const std::array<PackageUnitEntry, kFrameworkUnitCount>& FrameworkUnitEntries();

// A loaded module as the framework's module list knows it.
struct ModuleRecord {
  std::string fileName;          // the module's file, as the loader reports it
  const void* instance;          // where the module is mapped
  const void* resourceInstance;  // where resources are read from: always the
                                 // module itself (see below)
};

// Adds `module` to the module list unless it is there already. The caller
// keeps `module` alive until UnregisterModule.
void RegisterModule(ModuleRecord* module);
// Removes `module` from the module list; an unknown module is ignored.
void UnregisterModule(ModuleRecord* module);
// Returns copies of the registered modules, in registration order.
std::vector<ModuleRecord> RegisteredModules();

// A module is its own resource module: the framework looks for no language
// resource module beside it (`<module>.ENU` and the like). Such a module is a
// shared library, and loading one runs its code inside the loading module's
// start-up; anyone who can write next to a package could run code in every
// process that loads it.

}  // namespace Framework
