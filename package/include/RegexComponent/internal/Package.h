#pragma once

#include <RegexComponent/framework/PackageSupport.h>

// The package's main unit, which owns the shared library's load and unload
// hooks, the list of the package's own units and the unit table it hands to
// the framework.

// The framework steps of the package's own units: they only keep their
// counters.
namespace Regularexpressioncomponents {
void Initialize();
void Finalize();
}  // namespace Regularexpressioncomponents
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

namespace Regularexpressioncomponents {

// Returns the package's units in initialisation order: the framework's own
// units, then kOwnUnits (OwnUnits.h). The table lives as long as the library.
const Framework::PackageInfoTable& UnitTable();

// The library's load hook: registers the module and the package's resources
// with the framework, then creates RegexComponent::FileOperationLock. It
// loads nothing else: no file beside the library is ever run. The loader
// runs it when the library is loaded; calling it again is harmless.
void AttachProcess();
// The library's unload hook: destroys the lock and leaves the pointer null,
// takes the resources back and unregisters the module.
void DetachProcess();

}  // namespace Regularexpressioncomponents

// The package's entries for the framework's package loader: they hand the
// unit table to Framework::PackageLoad and Framework::PackageUnload.
extern "C" void Initialize();
extern "C" void Finalize();
