#pragma once

#include <string_view>

#include <RegexComponent/framework/PackageSupport.h>

// The package's main unit, which owns the shared library's load and unload
// hooks and the unit table it hands to the framework.

// The package's main unit.
namespace Regularexpressioncomponents {

inline constexpr std::string_view kUnitName = "Regularexpressioncomponents";

// The unit's framework steps: they only keep the unit's counter.
void Initialize();
void Finalize();

// Returns the package's 15 units in initialisation order: the framework's
// own units, then this unit, Regularexpressioncustom, Regularexpression and
// Regularexpressioninterface. The table lives as long as the library.
const Framework::PackageInfoTable& UnitTable();

// The library's load hook: registers the module with the framework as its
// own resource module, then creates RegexComponent::FileOperationLock. It
// loads nothing else: no file beside the library is ever run. The loader
// runs it when the library is loaded; calling it again is harmless.
void AttachProcess();
// The library's unload hook: destroys the lock and leaves the pointer null,
// then unregisters the module.
void DetachProcess();

}  // namespace Regularexpressioncomponents

// The framework steps of the component units: they only keep their counters.
namespace Regularexpressioncustom {
void Initialize();
void Finalize();
}  // namespace Regularexpressioncustom
namespace Regularexpression {
void Initialize();
void Finalize();
}  // namespace Regularexpression
namespace Regularexpressioninterface {
void Initialize();
void Finalize();
}  // namespace Regularexpressioninterface

// The package's entries for the framework's package loader: they hand the
// unit table to Framework::PackageLoad and Framework::PackageUnload.
extern "C" void Initialize();
extern "C" void Finalize();
