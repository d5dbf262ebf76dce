#pragma once

#include <cstddef>
#include <string_view>

#include <RegexComponent/internal/Package.h>

// The list of the package's own units, for the package's own sources. Kept
// out of Package.h: a table of function pointers is emitted (and needs the
// package's code) wherever it is included in an unoptimised build, and a
// designer host that includes Package.h does not link the package.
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

}  // namespace Regularexpressioncomponents
