/*
 * Joins this shared library to the framework. The library's load hook registers a module record,
 * the package resources and the file-operation lock, and its unload hook removes them. The
 * exported Initialize and Finalize hand the framework one unit table, the framework's units
 * followed by the package's own.
 */
#include <RegexComponent/internal/Package.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>

#include <RegexComponent/framework/Resources.h>
#include <RegexComponent/internal/OwnUnits.h>
#include <RegexComponent/internal/Resources.h>
#include <RegexComponent/internal/files/FileOperationLock.h>

// --- The package's own units: each keeps the counter of the unit that the
// list names for it, and does nothing else.

namespace Regularexpressioncomponents {
namespace {
// The counter takes the name that OwnUnitName gives for this namespace's Initialize.
Framework::UnitCounter gCounter(OwnUnitName(&Initialize));
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpressioncomponents

namespace Regularexpressioncustom {
namespace {
Framework::UnitCounter gCounter(Regularexpressioncomponents::OwnUnitName(&Initialize));
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpressioncustom

namespace Regularexpression {
namespace {
Framework::UnitCounter gCounter(Regularexpressioncomponents::OwnUnitName(&Initialize));
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpression

namespace Regularexpressioninterface {
namespace {
Framework::UnitCounter gCounter(Regularexpressioncomponents::OwnUnitName(&Initialize));
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpressioninterface

// --- The package's main unit.

namespace Regularexpressioncomponents {
namespace {

// This library's entry in the framework's module list while it is loaded.
Framework::ModuleRecord* gModule = nullptr;

// The table holds the framework's entries first, then one entry per own unit.
constexpr std::size_t kUnitCount = Framework::kFrameworkUnitCount + kOwnUnitCount;

std::array<Framework::PackageUnitEntry, kUnitCount> MakeUnitEntries() {
  std::array<Framework::PackageUnitEntry, kUnitCount> entries{};
  const auto& framework = Framework::FrameworkUnitEntries();
  auto next = std::copy(framework.begin(), framework.end(), entries.begin());
  // Own units follow the framework's in kOwnUnits order, each with its name and its init and
  // finalize functions.
  for (const OwnUnit& unit : kOwnUnits) *next++ = {unit.name.data(), unit.Init, unit.FInit};
  return entries;
}

Framework::ModuleRecord* NewModuleRecord() {
  Dl_info info{};
  auto* module = new Framework::ModuleRecord{};
  // dladdr on a variable defined in this library finds this library's own file and load address;
  // if it fails, the record keeps an empty name and a null instance.
  if (dladdr(&gModule, &info) != 0 && info.dli_fname != nullptr) {
    module->fileName = info.dli_fname;
    module->instance = info.dli_fbase;
  }
  // Resources are read from the same loaded image as the code.
  module->resourceInstance = module->instance;
  return module;
}

// These run when the library is loaded and unloaded, so registration needs no call from the host.
__attribute__((constructor)) void LoadHook() { AttachProcess(); }
__attribute__((destructor)) void UnloadHook() { DetachProcess(); }

}  // namespace

const Framework::PackageInfoTable& UnitTable() {
  // The statics are built once; the table points into entries, so entries must outlive it.
  static const std::array<Framework::PackageUnitEntry, kUnitCount> entries = MakeUnitEntries();
  static const Framework::PackageInfoTable table{entries.size(), entries.data()};
  return table;
}

void AttachProcess() {
  // A second attach keeps the existing record and only registers the resources and the lock again.
  if (gModule == nullptr) {
    gModule = NewModuleRecord();
    Framework::RegisterModule(gModule);
  }
  Framework::RegisterResources(&Resources);
  RegexComponent::internal::CreateFileOperationLock();
}

void DetachProcess() {
  // Undoes AttachProcess in reverse: the lock, then the resources, then the module record.
  RegexComponent::internal::DestroyFileOperationLock();
  Framework::UnregisterResources();
  if (gModule != nullptr) {
    Framework::UnregisterModule(gModule);
    delete gModule;
    gModule = nullptr;
  }
}

}  // namespace Regularexpressioncomponents

// Loading and unloading both go through the same table, so they see the same units in the same
// order.
extern "C" void Initialize() { Framework::PackageLoad(Regularexpressioncomponents::UnitTable()); }
extern "C" void Finalize() { Framework::PackageUnload(Regularexpressioncomponents::UnitTable()); }
