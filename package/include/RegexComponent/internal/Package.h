#pragma once

#include <cstddef>
#include <string_view>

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

// One of the package's own units: its name as the framework spells it and
// its steps.
struct OwnUnit {
  std::string_view name;
  void (*Init)();
  void (*FInit)();
};

// The package's own units in initialisation order: the main unit, then the
// units of the component classes. The unit table and the package-information
// resource are both made from this list. (constexpr, not inline: see
// OptionElements.h.)
constexpr OwnUnit kOwnUnits[] = {
    {"Regularexpressioncomponents", &Regularexpressioncomponents::Initialize,
     &Regularexpressioncomponents::Finalize},
    {"Regularexpressioncustom", &Regularexpressioncustom::Initialize,
     &Regularexpressioncustom::Finalize},
    {"Regularexpression", &Regularexpression::Initialize, &Regularexpression::Finalize},
    {"Regularexpressioninterface", &Regularexpressioninterface::Initialize,
     &Regularexpressioninterface::Finalize},
};
constexpr std::size_t kOwnUnitCount = sizeof kOwnUnits / sizeof kOwnUnits[0];

// Returns the name the list gives the unit whose initialisation step is
// `init`. Used where a unit's counter is defined, so that a unit missing from
// the list does not compile.
constexpr const char* OwnUnitName(void (*init)()) {
  for (const OwnUnit& unit : kOwnUnits) {
    if (unit.Init == init) return unit.name.data();
  }
  throw "the unit is missing from kOwnUnits";
}

// Returns the package's units in initialisation order: the framework's own
// units, then kOwnUnits. The table lives as long as the library.
const Framework::PackageInfoTable& UnitTable();

// The library's load hook: registers the module and the package's resources
// with the framework, picks its resource module, then creates
// RegexComponent::FileOperationLock. The loader runs it when the library is
// loaded; calling it again is harmless.
void AttachProcess();
// The library's unload hook: destroys the lock and leaves the pointer null,
// takes the resources back, unregisters the module and releases a resource
// module it loaded.
void DetachProcess();

}  // namespace Regularexpressioncomponents

// The package's entries for the framework's package loader: they hand the
// unit table to Framework::PackageLoad and Framework::PackageUnload.
extern "C" void Initialize();
extern "C" void Finalize();
