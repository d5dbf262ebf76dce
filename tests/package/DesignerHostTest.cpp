// A designer host: loads the package with dlopen, installs its components on
// the palette, uses them on a form and removes the package again. It does not
// link the package; everything it calls comes through dlsym, by the names the
// package exports.

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/Component.h>
#include <RegexComponent/framework/CriticalSection.h>
#include <RegexComponent/framework/PackageSupport.h>
#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/framework/Resources.h>
#include "tests/package/UnitOrder.h"

#ifndef REGEXCOMPONENT_LIBRARY
#error "REGEXCOMPONENT_LIBRARY must name the built package library"
#endif

namespace {

using Framework::TComponent;
using RegexComponent::RegularExpressionCustom;

// Exported names. Member functions take the object as their first argument
// in the platform's C++ ABI, which is how a host without the class's
// definitions calls them.
namespace Export {
constexpr char kInitialize[] = "Initialize";
constexpr char kFinalize[] = "Finalize";
constexpr char kRegisterRegularExpression[] = "_ZN17Regularexpression8RegisterEv";
constexpr char kRegisterInterface[] = "_ZN26Regularexpressioninterface8RegisterEv";
constexpr char kFileOperationLock[] = "_ZN14RegexComponent17FileOperationLockE";
constexpr char kUnitLog[] = "_ZN9Framework7UnitLogEv";
constexpr char kRegisteredPalette[] = "_ZN9Framework17RegisteredPaletteB5cxx11Ev";
constexpr char kFindResource[] =
    "_ZN9Framework12FindResourceENS_12ResourceTypeESt17basic_string_viewIcSt11char_traitsIcEE";
constexpr char kSetExpression[] =
    "_ZN14RegexComponent23RegularExpressionCustom13SetExpressionEN9Framework10AnsiStringE";
constexpr char kSetStringToMatch[] =
    "_ZN14RegexComponent23RegularExpressionCustom16SetStringToMatchEN9Framework10AnsiStringE";
constexpr char kSearch[] = "_ZN14RegexComponent23RegularExpressionCustom6SearchEv";
}  // namespace Export

using VoidFunction = void();
using UnitLogFunction = std::vector<Framework::UnitRun>();
using PaletteFunction = Framework::Palette();
using FindResourceFunction = Framework::ResourceView(Framework::ResourceType, std::string_view);
using SetTextFunction = void(RegularExpressionCustom*, Framework::AnsiString);
using SearchFunction = bool(RegularExpressionCustom*);

// The package as the host holds it: loaded on construction, unloaded by
// Unload or on destruction.
class LoadedPackage {
 public:
  LoadedPackage() : handle_(dlopen(REGEXCOMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedPackage() { Unload(); }
  LoadedPackage(const LoadedPackage&) = delete;
  LoadedPackage& operator=(const LoadedPackage&) = delete;

  bool Loaded() const { return handle_ != nullptr; }

  // Returns the exported object or function, or null when it is missing.
  template <typename T>
  T* Find(const char* symbol) const {
    return reinterpret_cast<T*>(dlsym(handle_, symbol));
  }
  // Returns the exported function; fails the test when it is missing.
  template <typename Function>
  Function* Get(const char* symbol) const {
    Function* function = Find<Function>(symbol);
    EXPECT_NE(function, nullptr) << symbol << ": " << dlerror();
    return function;
  }

  // Returns dlclose's result: 0 on success.
  int Unload() {
    const int result = handle_ != nullptr ? dlclose(handle_) : 0;
    handle_ = nullptr;
    return result;
  }

 private:
  void* handle_;
};

// True when the package is in memory; asks without loading it or keeping it.
bool StillMapped() {
  void* handle = dlopen(REGEXCOMPONENT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Lives on a component it is owned by and reports when that component
// destroys it, which a component does only while being destroyed itself.
class DestructionWitness : public TComponent {
 public:
  DestructionWitness(TComponent* owner, bool* destroyed)
      : TComponent(owner), destroyed_(destroyed) {}
  ~DestructionWitness() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

struct SearchRecorder {
  std::vector<std::string> parts;
  void OnSearching(RegexComponent::TObject*, const RegexComponent::CPPStringArray& p, unsigned,
                   unsigned) {
    parts = p;
  }
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(DesignerHost, InstallsUsesAndRemovesThePackage) {
  ASSERT_FALSE(StillMapped()) << "the host must not have the package loaded already";
  LoadedPackage package;
  ASSERT_TRUE(package.Loaded()) << dlerror();

  // The load hook has run: the lock exists before any component does.
  auto** lock = package.Find<Framework::TCriticalSection*>(Export::kFileOperationLock);
  ASSERT_NE(lock, nullptr);
  Framework::TCriticalSection* const lockAtLoad = *lock;
  ASSERT_NE(lockAtLoad, nullptr);
  ASSERT_TRUE(lockAtLoad->TryEnter()) << "a live, free critical section";
  lockAtLoad->Leave();
  // Linux tells a library nothing about threads; starting and ending one
  // leaves the lock alone.
  std::thread([] {}).join();
  EXPECT_EQ(*lock, lockAtLoad);

  // The framework loads the package: units in table order.
  auto* unitLog = package.Get<UnitLogFunction>(Export::kUnitLog);
  ASSERT_NE(unitLog, nullptr);
  EXPECT_TRUE(unitLog().empty()) << "no unit runs before the framework loads the package";
  package.Get<VoidFunction>(Export::kInitialize)();

  // The designer installs the package.
  package.Get<VoidFunction>(Export::kRegisterRegularExpression)();
  package.Get<VoidFunction>(Export::kRegisterInterface)();
  const Framework::Palette palette = package.Get<PaletteFunction>(Export::kRegisteredPalette)();
  ASSERT_EQ(palette.size(), 1u) << "one page";
  ASSERT_EQ(palette.count("RegExp"), 1u);
  const std::vector<Framework::TComponentClass>& classes = palette.at("RegExp");
  std::vector<std::string> classNames;
  classNames.reserve(classes.size());
  for (Framework::TComponentClass cls : classes) classNames.push_back(cls->className);
  EXPECT_EQ(classNames,
            (std::vector<std::string>{"RegularExpression", "RegularExpressionInterface"}));

  // Each palette button finds its picture under the class name in upper case.
  auto* findResource = package.Get<FindResourceFunction>(Export::kFindResource);
  for (const std::string& name : classNames) {
    EXPECT_EQ(findResource(Framework::ResourceType::Bitmap, Upper(name)).size, 1640u) << name;
  }

  // Drop one of each on a form and use one.
  bool destroyed[2] = {false, false};
  {
    TComponent form(nullptr);
    std::vector<TComponent*> components;
    for (std::size_t i = 0; i < classes.size(); ++i) {
      TComponent* component = classes[i]->create(&form);
      ASSERT_NE(component, nullptr);
      EXPECT_EQ(component->Owner(), &form);
      new DestructionWitness(component, &destroyed[i]);  // owned and freed by `component`
      components.push_back(component);
    }
    EXPECT_EQ(form.Components(), components);
    EXPECT_EQ(*lock, lockAtLoad) << "components use the lock made at load";

    auto* search = static_cast<RegularExpressionCustom*>(components[0]);
    SearchRecorder recorder;
    search->OnSearching =
        RegexComponent::MatchingEvent::Bind<&SearchRecorder::OnSearching>(&recorder);
    package.Get<SetTextFunction>(Export::kSetExpression)(search, "b+");
    package.Get<SetTextFunction>(Export::kSetStringToMatch)(search, "abbbc");
    EXPECT_TRUE(package.Get<SearchFunction>(Export::kSearch)(search));
    ASSERT_FALSE(recorder.parts.empty());
    EXPECT_EQ(recorder.parts[0], "bbb");
  }
  EXPECT_TRUE(destroyed[0] && destroyed[1]) << "the form destroyed both components";

  // The framework unloads the package: units in reverse.
  package.Get<VoidFunction>(Export::kFinalize)();
  const std::vector<Framework::UnitRun> runs = unitLog();
  ASSERT_EQ(runs.size(), 2 * kUnitOrder.size());
  for (std::size_t i = 0; i < kUnitOrder.size(); ++i) {
    const Framework::UnitRun& load = runs[i];
    const Framework::UnitRun& unload = runs[2 * kUnitOrder.size() - 1 - i];
    SCOPED_TRACE(kUnitOrder[i]);
    EXPECT_EQ(load.unit, kUnitOrder[i]);
    EXPECT_EQ(load.step, Framework::UnitStep::Initialize);
    EXPECT_EQ(load.counterAfter, -1);
    EXPECT_EQ(unload.unit, kUnitOrder[i]);
    EXPECT_EQ(unload.step, Framework::UnitStep::Finalize);
    EXPECT_EQ(unload.counterAfter, 0);
  }

  EXPECT_EQ(package.Unload(), 0) << dlerror();
  EXPECT_FALSE(StillMapped()) << "nothing may pin the package in memory";
}

// Loading and unloading alone, with no component ever made, creates and
// destroys the lock; a second load starts from scratch. (Under the leak
// checker a lock left behind by the first unload is reported as a leak.)
TEST(DesignerHost, LoadAndUnloadWithoutComponents) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LoadedPackage package;
    ASSERT_TRUE(package.Loaded()) << dlerror();
    auto** lock = package.Find<Framework::TCriticalSection*>(Export::kFileOperationLock);
    ASSERT_NE(lock, nullptr);
    EXPECT_NE(*lock, nullptr);
    auto* unitLog = package.Get<UnitLogFunction>(Export::kUnitLog);
    ASSERT_NE(unitLog, nullptr);
    EXPECT_TRUE(unitLog().empty()) << "state does not survive an unload";
    const Framework::Palette palette = package.Get<PaletteFunction>(Export::kRegisteredPalette)();
    EXPECT_TRUE(palette.empty());
    package.Get<VoidFunction>(Export::kInitialize)();
    package.Get<VoidFunction>(Export::kFinalize)();
    EXPECT_EQ(package.Unload(), 0) << dlerror();
    EXPECT_FALSE(StillMapped());
  }
}

}  // namespace
