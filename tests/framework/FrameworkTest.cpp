/*
 * Exercises the framework's small pieces one at a time: an enum bit set, a byte string, closures,
 * a re-entrant critical section, component ownership and the component registry. The closure tests
 * pin down equality and lifetime: copies share one held callable, callables assigned separately
 * differ, and a callable survives being replaced while it runs. The registry tests share one
 * global palette, so each clears it before use, and the second registers from another thread while
 * the main thread lists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <RegexComponent/framework/AnsiString.h>
#include <RegexComponent/framework/Closure.h>
#include <RegexComponent/framework/Component.h>
#include <RegexComponent/framework/CriticalSection.h>
#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/framework/SmallSet.h>

namespace Framework {
namespace {

enum Colour { Red, Green, Blue };
using Colours = Set<Colour, Red, Blue>;

TEST(SmallSet, AddRemoveAndContains) {
  // Bits follow the enum values, Red bit 0 and Blue bit 2, so Red and Blue give 0b101; adding Blue
  // a second time sets nothing more.
  Colours s;
  s << Red << Blue << Blue;
  EXPECT_TRUE(s.Contains(Red));
  EXPECT_FALSE(s.Contains(Green));
  EXPECT_EQ(s.Bits(), 0b101);
  s >> Red >> Red;
  EXPECT_EQ(s.Bits(), 0b100);
}

TEST(SmallSet, EqualityCoversAllSixteenBits) {
  EXPECT_EQ(Colours::FromBits(0x0001), Colours() << Red);
  // 0x8001 also sets bit 15, far past Blue, and equality still tells it apart, so the comparison
  // covers all raw bits.
  EXPECT_NE(Colours::FromBits(0x8001), Colours() << Red) << "a bit outside the range still counts";
}

TEST(AnsiString, CStrEndsAtTheFirstNul) {
  // Length counts all four bytes, but a std::string built from c_str() stops at the embedded NUL,
  // giving ab.
  AnsiString s("ab\0c", 4);
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_EQ(std::string(s.c_str()), "ab");
  EXPECT_TRUE(AnsiString(nullptr).IsEmpty());
}

struct Counter {
  int calls = 0;
  int Add(int n) { return calls += n; }
  int Twice(int n) { return 2 * n; }
};
using IntEvent = Closure<int(int)>;

TEST(Closure, UnsetBoundAndCompared) {
  IntEvent unset;
  EXPECT_FALSE(unset);
  Counter counter;
  IntEvent add = IntEvent::Bind<&Counter::Add>(&counter);
  ASSERT_TRUE(add);
  EXPECT_EQ(add(3), 3);
  EXPECT_EQ(add(4), 7);
  // Equality compares both the bound member and the object: the same pair is equal, while a
  // different member or a different Counter is not.
  EXPECT_EQ(add, IntEvent::Bind<&Counter::Add>(&counter));
  EXPECT_NE(add, IntEvent::Bind<&Counter::Twice>(&counter));
  Counter other;
  EXPECT_NE(add, IntEvent::Bind<&Counter::Add>(&other));
}

// --- Closures that own a callable.

TEST(Closure, HoldsAnyCallableAndSharesItAmongCopies) {
  int calls = 0;
  IntEvent counting = [&calls](int n) { return calls += n; };
  ASSERT_TRUE(counting);
  IntEvent copy = counting;
  EXPECT_EQ(copy, counting) << "copies are the same handler";
  EXPECT_EQ(counting(2), 2);
  // Resetting the original leaves the copy working; it returns 5 because calls already held 2.
  counting = IntEvent();
  EXPECT_EQ(copy(3), 5) << "the copy calls the same callable, and keeps it";

  IntEvent stateful = [total = 0](int n) mutable { return total += n; };
  IntEvent statefulCopy = stateful;
  stateful(4);
  stateful = nullptr;
  // statefulCopy returns 5, the earlier 4 plus 1, so it ran the very instance that stateful had
  // held.
  EXPECT_EQ(statefulCopy(1), 5) << "a mutable callable's state is shared, not copied";
}

TEST(Closure, SeparatelyAssignedCallablesAreDifferentHandlers) {
  const auto twice = [](int n) { return 2 * n; };
  const IntEvent a = twice;
  const IntEvent b = twice;
  EXPECT_NE(a, b) << "equal lambdas, assigned twice";
  Counter counter;
  EXPECT_NE(a, IntEvent::Bind<&Counter::Twice>(&counter));
  EXPECT_NE(a, IntEvent());
}

int Negate(int n) { return -n; }

TEST(Closure, CallablesThatTestFalseLeaveItUnset) {
  EXPECT_FALSE(IntEvent(static_cast<int (*)(int)>(nullptr)));
  EXPECT_FALSE(IntEvent(std::function<int(int)>()));
  EXPECT_FALSE(IntEvent(nullptr));
  IntEvent assigned = &Negate;
  ASSERT_TRUE(assigned);
  EXPECT_EQ(assigned(5), -5);
  assigned = nullptr;
  EXPECT_FALSE(assigned);
}

// A handler that replaces its own event would free itself while it runs if
// the raise did not hold it.
TEST(Closure, ACallableOutlivesItsReassignmentWhileItRuns) {
  IntEvent event;
  auto witness = std::make_shared<int>(7);
  std::weak_ptr<int> alive = witness;
  event = [&event, witness = std::move(witness)](int n) {
    event = IntEvent();   // drops the last reference but the raise's
    return *witness + n;  // still readable
  };
  // The result is 7 from witness plus the argument 1. After the call the event is unset and, once
  // the handler is gone, nothing keeps witness alive.
  EXPECT_EQ(event(1), 8);
  EXPECT_FALSE(event);
  EXPECT_TRUE(alive.expired()) << "released once the handler returned";
}

TEST(CriticalSection, OwnerReentersOthersWait) {
  TCriticalSection section;
  std::lock_guard<TCriticalSection> outer(section);
  std::lock_guard<TCriticalSection> inner(section);
  // Starts true, so the check fails unless the other thread actually ran and TryEnter returned
  // false.
  std::atomic<bool> otherGotIn{true};
  std::thread([&] { otherGotIn = section.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIn);
}

// Records its own destruction so the test can see who destroyed what.
struct Probe : TComponent {
  Probe(TComponent* owner, int* destroyed) : TComponent(owner), destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }
  int* destroyed_;
};

TEST(Component, OwnerDestroysWhatItOwns) {
  int destroyed = 0;
  auto* owner = new TComponent(nullptr);
  // Four probes in all: one owned directly, early, and a probe owned by another probe that owner
  // itself owns.
  new Probe(owner, &destroyed);
  auto* early = new Probe(owner, &destroyed);
  new Probe(new Probe(owner, &destroyed), &destroyed);  // owned two levels down
  delete early;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(owner->Components().size(), 2u) << "a component destroyed first leaves its owner";
  // After early goes, owner still holds the first probe and the outer nested one; deleting owner
  // destroys those two and the inner one, three more for a total of 4.
  delete owner;
  EXPECT_EQ(destroyed, 4);
}

TComponent* CreateProbeless(TComponent* owner) { return new TComponent(owner); }
const TMetaClass kPlain = {"TPlain", "Plain", &CreateProbeless, &TComponent::InheritedProperties};

TEST(Registry, RegistersEachClassOncePerPage) {
  ClearPalette();
  const TComponentClass classes[] = {&kPlain, &kPlain};
  // The last argument acts as the highest index read. 1 passes both entries, two copies of one
  // class, yet the page lists it once; 0 passes just the first, again a duplicate; -1 passes none,
  // so no Empty page appears.
  RegisterComponents("Page", classes, 1);
  RegisterComponents("Page", classes, 0);
  RegisterComponents("Empty", classes, -1);
  const Palette palette = RegisteredPalette();
  ASSERT_EQ(palette.count("Page"), 1u);
  EXPECT_EQ(palette.at("Page").size(), 1u);
  EXPECT_EQ(palette.count("Empty"), 0u);
  ClearPalette();
  EXPECT_EQ(palette.count("Page"), 1u) << "a listing is a copy: clearing leaves it alone";
}

// Listing while another thread registers: a listing handed out by reference
// would be read while the map is rebalanced (ThreadSanitizer reports it).
TEST(Registry, ListingWhileAnotherThreadRegistersSeesWholeStates) {
  ClearPalette();
  std::vector<std::string> pages(200);
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = "Page" + std::to_string(i);
  std::thread registering([&pages] {
    const TComponentClass classes[] = {&kPlain};
    for (const std::string& page : pages) RegisterComponents(page.c_str(), classes, 0);
  });
  std::size_t seen = 0;
  // Lists until all 200 pages are seen; a listing must never shrink, and every page in it must
  // already hold its one class.
  while (seen < pages.size()) {
    const Palette palette = RegisteredPalette();
    EXPECT_GE(palette.size(), seen) << "pages are only ever added";
    for (const auto& [page, classes] : palette) EXPECT_EQ(classes.size(), 1u) << page;
    seen = palette.size();
  }
  registering.join();
  ClearPalette();
}

}  // namespace
}  // namespace Framework
