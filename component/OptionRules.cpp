#include <RegexComponent/internal/OptionRules.h>

#include <cstdint>
#include <initializer_list>

#include <RegexComponent/OptionElements.h>

namespace RegexComponent::internal {
namespace {

using Custom = RegularExpressionCustom;
using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;
// The rules work on the sets' 16-bit masks: a group of elements is one mask.
using Mask = std::uint16_t;

template <typename Enum>
constexpr Mask Bit(Enum element) {
  return static_cast<Mask>(1u << static_cast<unsigned>(element));
}
constexpr bool HasAll(Mask set, Mask elements) { return (set & elements) == elements; }
constexpr Mask Without(Mask set, Mask elements) { return static_cast<Mask>(set & ~elements); }

constexpr bool IsGroup(Custom::Options element) {
  return element == Custom::Basic || element == Custom::Extended || element == Custom::Normal;
}

// The members of `group`: the single elements whose value lies inside the
// group's value, as the table states each group as the OR of its members.
constexpr Mask MembersOf(Custom::Options group) {
  Mask members = 0;
  for (const auto& row : kOptionElements) {
    if (!IsGroup(row.element) && (row.flag & ~OptionFlag(group)) == 0) members |= Bit(row.element);
  }
  return members;
}

// The value of the elements in `set` together.
constexpr unsigned ValueOf(Mask set) {
  unsigned value = 0;
  for (const auto& row : kOptionElements) {
    if ((set & Bit(row.element)) != 0) value |= row.flag;
  }
  return value;
}
// Each group is exactly its members: nothing of its value is left unexplained.
static_assert(ValueOf(MembersOf(Custom::Extended)) == OptionFlag(Custom::Extended));
static_assert(ValueOf(MembersOf(Custom::Normal)) == OptionFlag(Custom::Normal));
static_assert(ValueOf(MembersOf(Custom::Basic)) == OptionFlag(Custom::Basic));

constexpr Mask kExtendedMembers = MembersOf(Custom::Extended);
// What Normal and Basic each have beyond the members of Extended.
constexpr Mask kNormalOnly = Without(MembersOf(Custom::Normal), kExtendedMembers);
constexpr Mask kBasicOnly = Without(MembersOf(Custom::Basic), kExtendedMembers);

// Extended added: it brings its members, and Normal goes with the members
// only Normal has; if there is no Normal, Basic goes with its own. Only one of
// them goes, so a write that adds all three groups keeps Basic.
Mask ExtendedAdded(Mask set) {
  set |= kExtendedMembers;
  if ((set & Bit(Custom::Normal)) != 0) return Without(set, kNormalOnly | Bit(Custom::Normal));
  if ((set & Bit(Custom::Basic)) != 0) return Without(set, kBasicOnly | Bit(Custom::Basic));
  return set;
}

// Normal added: it brings its members, and Basic goes with the members only
// Basic has; if there is no Basic, Extended goes (its members stay, as Normal
// has them too).
Mask NormalAdded(Mask set) {
  set |= MembersOf(Custom::Normal);
  if ((set & Bit(Custom::Basic)) != 0) return Without(set, kBasicOnly | Bit(Custom::Basic));
  return Without(set, Bit(Custom::Extended));
}

// Basic added: it brings its members, and Normal goes with the members only
// Normal has; if there is no Normal, Extended goes.
Mask BasicAdded(Mask set) {
  set |= MembersOf(Custom::Basic);
  if ((set & Bit(Custom::Normal)) != 0) return Without(set, kNormalOnly | Bit(Custom::Normal));
  return Without(set, Bit(Custom::Extended));
}

// A group removed takes all its members with it.
Mask GroupRemoved(Mask set, Custom::Options group) { return Without(set, MembersOf(group)); }

// Only single elements changed, first step: the first group element present,
// in the order Extended, Normal, Basic, goes when one of its members is
// missing. The groups after it are not examined.
Mask Demote(Mask set) {
  for (const Custom::Options group : {Custom::Extended, Custom::Normal, Custom::Basic}) {
    if ((set & Bit(group)) == 0) continue;
    return HasAll(set, MembersOf(group)) ? set : Without(set, Bit(group));
  }
  return set;
}

// Only single elements changed, second step: with the members of Extended
// present, the largest group whose members are all present comes in (Normal
// before Basic before Extended) and the smaller groups go.
Mask Promote(Mask set) {
  if (!HasAll(set, kExtendedMembers)) return set;
  if (HasAll(set, kNormalOnly)) {
    return Without(set | Bit(Custom::Normal), Bit(Custom::Basic) | Bit(Custom::Extended));
  }
  if (HasAll(set, kBasicOnly)) return Without(set | Bit(Custom::Basic), Bit(Custom::Extended));
  return set | Bit(Custom::Extended);
}

// The restriction elements, MatchNotBeginningOfLine to MatchNotDotNullCharacter.
constexpr Mask kRestrictions = static_cast<Mask>((Bit(Custom::MatchNotDotNullCharacter) << 1) -
                                                 Bit(Custom::MatchNotBeginningOfLine));

}  // namespace

OptionSet ApplyOptionRules(OptionSet written, OptionSet stored) {
  const Mask set = written.Bits();
  const Mask before = stored.Bits();
  const auto added = [&](Custom::Options group) {
    return (set & Bit(group)) != 0 && (before & Bit(group)) == 0;
  };
  const auto removed = [&](Custom::Options group) {
    return (set & Bit(group)) == 0 && (before & Bit(group)) != 0;
  };
  // The first rule whose group change the write makes decides alone, in this
  // order; a write may add or remove several groups at once.
  Mask result = 0;
  if (added(Custom::Extended)) {
    result = ExtendedAdded(set);
  } else if (added(Custom::Normal)) {
    result = NormalAdded(set);
  } else if (added(Custom::Basic)) {
    result = BasicAdded(set);
  } else if (removed(Custom::Extended)) {
    result = GroupRemoved(set, Custom::Extended);
  } else if (removed(Custom::Normal)) {
    result = GroupRemoved(set, Custom::Normal);
  } else if (removed(Custom::Basic)) {
    result = GroupRemoved(set, Custom::Basic);
  } else {
    result = Promote(Demote(set));
  }
  return OptionSet::FromBits(result);
}

MatchSet ApplyMatchRules(MatchSet written, MatchSet stored) {
  const Mask set = written.Bits();
  const bool had = stored.Contains(Custom::MatchDefault);
  const bool has = written.Contains(Custom::MatchDefault);
  // MatchDefault added: it clears every restriction.
  if (has && !had) return MatchSet::FromBits(Without(set, kRestrictions));
  // MatchDefault removed: every restriction comes in its place.
  if (had && !has) return MatchSet::FromBits(set | kRestrictions);
  // Otherwise MatchDefault follows the restrictions: present exactly when none is.
  if ((set & kRestrictions) != 0)
    return MatchSet::FromBits(Without(set, Bit(Custom::MatchDefault)));
  return MatchSet::FromBits(set | Bit(Custom::MatchDefault));
}

OptionSet ElementsOnly(OptionSet set) {
  return OptionSet::FromBits(set.Bits() & kOptionElementBits);
}

MatchSet ElementsOnly(MatchSet set) { return MatchSet::FromBits(set.Bits() & kMatchElementBits); }

}  // namespace RegexComponent::internal
