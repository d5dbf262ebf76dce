// The framework's package loader on units of the test's own, apart from any
// package.

#include <RegexComponent/framework/PackageSupport.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Framework::UnitRun;
using Framework::UnitStep;

Framework::UnitCounter gFirst("First");
Framework::UnitCounter gSecond("Second");
void InitFirst() { gFirst.Initialize(); }
void FinitFirst() { gFirst.Finalize(); }
void InitSecond() { gSecond.Initialize(); }
void FinitSecond() { gSecond.Finalize(); }
// Throwing from an initialiser is what makes the load fail; FinitBroken fails the test if Broken
// or Never is ever finalised.
void InitBroken() { throw std::runtime_error("unit failed to initialise"); }
void FinitBroken() { ADD_FAILURE() << "a unit that failed to initialise is not finalised"; }

// A load that fails part-way finalises, in reverse, the units it had
// initialised, and no other.
TEST(PackageLoad, AFailingUnitFinalisesTheUnitsBeforeItInReverse) {
  // NoSteps has no steps and leaves no log entry; Never follows Broken, so it is neither
  // initialised nor finalised.
  const Framework::PackageUnitEntry entries[] = {
      {"First", &InitFirst, &FinitFirst},    {"NoSteps", nullptr, nullptr},
      {"Second", &InitSecond, &FinitSecond}, {"Broken", &InitBroken, &FinitBroken},
      {"Never", &InitBroken, &FinitBroken},
  };
  // Empties the unit log first, so only this load's steps are compared.
  Framework::ClearUnitLog();
  EXPECT_THROW(Framework::PackageLoad({std::size(entries), entries}), std::runtime_error);

  std::vector<std::pair<std::string, UnitStep>> steps;
  for (const UnitRun& run : Framework::UnitLog()) steps.emplace_back(run.unit, run.step);
  // First and Second are finalised in the reverse order of their initialisation; Broken, having
  // thrown, gets no entry.
  const std::vector<std::pair<std::string, UnitStep>> expected = {
      {"First", UnitStep::Initialize},
      {"Second", UnitStep::Initialize},
      {"Second", UnitStep::Finalize},
      {"First", UnitStep::Finalize},
  };
  EXPECT_EQ(steps, expected);
  // Both counters end at 0, since each finalisation undoes its initialisation.
  EXPECT_EQ(gFirst.Value(), 0);
  EXPECT_EQ(gSecond.Value(), 0);
}

}  // namespace
