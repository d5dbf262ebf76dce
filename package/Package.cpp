#include <RegexComponent/internal/Package.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/CriticalSection.h>

// --- The component units' framework steps: nothing to set up or tear down.

namespace Regularexpressioncustom {
namespace {
Framework::UnitCounter gCounter("Regularexpressioncustom");
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpressioncustom

namespace Regularexpression {
namespace {
Framework::UnitCounter gCounter("Regularexpression");
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpression

namespace Regularexpressioninterface {
namespace {
Framework::UnitCounter gCounter("Regularexpressioninterface");
}
void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }
}  // namespace Regularexpressioninterface

// --- The package's main unit.

namespace Regularexpressioncomponents {
namespace {

Framework::UnitCounter gCounter(kUnitName.data());
// This library's entry in the framework's module list while it is loaded.
Framework::ModuleRecord* gModule = nullptr;

constexpr std::size_t kUnitCount = Framework::kFrameworkUnitCount + 4;

std::array<Framework::PackageUnitEntry, kUnitCount> MakeUnitEntries() {
  std::array<Framework::PackageUnitEntry, kUnitCount> entries{};
  const auto& framework = Framework::FrameworkUnitEntries();
  std::copy(framework.begin(), framework.end(), entries.begin());
  entries[framework.size() + 0] = {kUnitName.data(), &Initialize, &Finalize};
  entries[framework.size() + 1] = {"Regularexpressioncustom", &Regularexpressioncustom::Initialize,
                                   &Regularexpressioncustom::Finalize};
  entries[framework.size() + 2] = {"Regularexpression", &Regularexpression::Initialize,
                                   &Regularexpression::Finalize};
  entries[framework.size() + 3] = {"Regularexpressioninterface",
                                   &Regularexpressioninterface::Initialize,
                                   &Regularexpressioninterface::Finalize};
  return entries;
}

Framework::ModuleRecord* NewModuleRecord() {
  Dl_info info{};
  auto* module = new Framework::ModuleRecord{};
  if (dladdr(&gModule, &info) != 0 && info.dli_fname != nullptr) {
    module->fileName = info.dli_fname;
    module->instance = info.dli_fbase;
  }
  module->resourceInstance = module->instance;
  return module;
}

__attribute__((constructor)) void LoadHook() { AttachProcess(); }
__attribute__((destructor)) void UnloadHook() { DetachProcess(); }

}  // namespace

void Initialize() { gCounter.Initialize(); }
void Finalize() { gCounter.Finalize(); }

const Framework::PackageInfoTable& UnitTable() {
  static const std::array<Framework::PackageUnitEntry, kUnitCount> entries = MakeUnitEntries();
  static const Framework::PackageInfoTable table{entries.size(), entries.data()};
  return table;
}

void AttachProcess() {
  if (gModule == nullptr) {
    gModule = NewModuleRecord();
    Framework::RegisterModule(gModule);
  }
  if (RegexComponent::FileOperationLock == nullptr) {
    RegexComponent::FileOperationLock = new Framework::TCriticalSection;
  }
}

void DetachProcess() {
  // Left null rather than dangling: code that runs after this hook (static
  // destructors of a program that links the package) then sees no lock.
  delete RegexComponent::FileOperationLock;
  RegexComponent::FileOperationLock = nullptr;
  if (gModule != nullptr) {
    Framework::UnregisterModule(gModule);
    delete gModule;
    gModule = nullptr;
  }
}

}  // namespace Regularexpressioncomponents

extern "C" void Initialize() { Framework::PackageLoad(Regularexpressioncomponents::UnitTable()); }
extern "C" void Finalize() { Framework::PackageUnload(Regularexpressioncomponents::UnitTable()); }
