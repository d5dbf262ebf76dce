// Fuzzes sequences of ExpressionOptions and MatchOptions writes. After every
// write the stored set must be what the writer's rows give for the set before
// and the set written, and the flag words must agree with the sets. The rows
// and the element values are this file's own statement of them, as masks,
// not the component's tables or code.
//
// Input: a sequence of 3-byte writes. Byte 0 picks the property (bit 0:
// options or matches) and the kind of write (bit 1: the value as given, or
// the current set with the given elements toggled); bytes 1-2 are the 16-bit
// value, low byte first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <RegexComponent/RegularExpressionCustom.h>

namespace {

using RegexComponent::RegularExpressionCustom;
using Custom = RegularExpressionCustom;
using OptionSet = Custom::OptionSet;
using MatchSet = Custom::MatchSet;

using Mask = std::uint16_t;

// Each element's value in the syntax flag word, by ordinal. A group element
// adds its group's value, also when some of its members are missing.
constexpr unsigned kOptionWords[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                       0x0040, 0x0080, 0x0100, 0x0200, 0x1000, 0x2000,
                                       0x4000, 0x01CE, 0x0106, 0x4107};
// Each element's value in the match flag word, by ordinal.
constexpr unsigned kMatchWords[12] = {0x0000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0010,
                                      0x0020, 0x0040, 0x0080, 0x0400, 0x0800, 0x1000};

constexpr Mask Bit(int ordinal) { return static_cast<Mask>(1u << ordinal); }
constexpr Mask kBasic = Bit(Custom::Basic);
constexpr Mask kExtended = Bit(Custom::Extended);
constexpr Mask kNormal = Bit(Custom::Normal);
// Group members, as masks of ordinals.
constexpr Mask kExtendedMembers = Bit(1) | Bit(2) | Bit(8);
constexpr Mask kNormalOnly = Bit(0) | Bit(12);         // beyond Extended's members
constexpr Mask kBasicOnly = Bit(3) | Bit(6) | Bit(7);  // beyond Extended's members
constexpr Mask kNoGroupNoMember = Bit(4) | Bit(5) | Bit(9) | Bit(10) | Bit(11);
constexpr Mask kRestrictions = 0x01FE;  // ordinals 1 to 8
constexpr Mask kMatchDefault = 0x0001;
constexpr Mask kMatchElements = 0x0FFF;

// A row's removal: `removes` goes when `when` is in the set (always when
// `when` is 0).
struct Removal {
  Mask when;
  Mask removes;
};
// One row for a group element added or removed: what it adds, then the first
// of its removals whose condition holds.
struct Row {
  Mask group;
  bool added;
  Mask adds;
  Removal first;
  Removal second;
};
constexpr Removal kNothing = {0, 0};
constexpr Row kRows[] = {
    {kExtended,
     true,
     kExtendedMembers,
     {kNormal, kNormalOnly | kNormal},
     {kBasic, kBasicOnly | kBasic}},
    {kNormal, true, kExtendedMembers | kNormalOnly, {kBasic, kBasicOnly | kBasic}, {0, kExtended}},
    {kBasic, true, kExtendedMembers | kBasicOnly, {kNormal, kNormalOnly | kNormal}, {0, kExtended}},
    {kExtended, false, 0, {0, kExtendedMembers}, kNothing},
    {kNormal, false, 0, {0, kExtendedMembers | kNormalOnly}, kNothing},
    {kBasic, false, 0, {0, kExtendedMembers | kBasicOnly}, kNothing},
};

bool HasAll(Mask set, Mask elements) { return (set & elements) == elements; }

// No group element added or removed: demote the first group present whose
// members are incomplete, then promote the largest complete group.
Mask GroupFollowsMembers(Mask set) {
  const struct {
    Mask group;
    Mask members;
  } order[] = {{kExtended, kExtendedMembers},
               {kNormal, kExtendedMembers | kNormalOnly},
               {kBasic, kExtendedMembers | kBasicOnly}};
  for (const auto& g : order) {
    if ((set & g.group) == 0) continue;
    if (!HasAll(set, g.members)) set = static_cast<Mask>(set & ~g.group);
    break;
  }
  if (!HasAll(set, kExtendedMembers)) return set;
  if (HasAll(set, kNormalOnly)) return static_cast<Mask>((set | kNormal) & ~(kBasic | kExtended));
  if (HasAll(set, kBasicOnly)) return static_cast<Mask>((set | kBasic) & ~kExtended);
  return static_cast<Mask>(set | kExtended);
}

// What SetOptions must store when `written` replaces `before`.
Mask ExpectedOptions(Mask before, Mask written) {
  if (written == before) return before;
  for (const Row& row : kRows) {
    const bool inWritten = (written & row.group) != 0;
    const bool inBefore = (before & row.group) != 0;
    if (inWritten == inBefore || inWritten != row.added) continue;
    const Mask set = static_cast<Mask>(written | row.adds);
    for (const Removal& removal : {row.first, row.second}) {
      if (removal.when == 0 || (set & removal.when) != 0) {
        return static_cast<Mask>(set & ~removal.removes);
      }
    }
    return set;
  }
  return GroupFollowsMembers(written);
}

// What SetMatches must store when `written` replaces `before`.
Mask ExpectedMatches(Mask before, Mask written) {
  const Mask set = static_cast<Mask>(written & kMatchElements);
  const bool had = (before & kMatchDefault) != 0;
  const bool has = (set & kMatchDefault) != 0;
  if (has && !had) return static_cast<Mask>(set & ~kRestrictions);
  if (had && !has) return static_cast<Mask>(set | kRestrictions);
  if ((set & kRestrictions) != 0) return static_cast<Mask>(set & ~kMatchDefault);
  return static_cast<Mask>(set | kMatchDefault);
}

template <std::size_t N>
unsigned Word(Mask set, const unsigned (&values)[N]) {
  unsigned word = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if ((set & Bit(static_cast<int>(i))) != 0) word |= values[i];
  }
  return word;
}

[[noreturn]] void Fail(const char* what, unsigned before, unsigned written, unsigned after) {
  std::fprintf(stderr, "invariant broken: %s (before %04x, written %04x, stored %04x)\n", what,
               before, written, after);
  std::abort();
}

void CheckOptions(Mask before, Mask written, const Custom& component) {
  const Mask after = component.GetExpressionOptions().Bits();
  if (after != ExpectedOptions(before, written))
    Fail("not what the rows give", before, written, after);
  // Stated apart from the rows as well: the rules never touch these.
  if ((after & kNoGroupNoMember) != (written & kNoGroupNoMember))
    Fail("an element outside every group changed", before, written, after);
  if (component.GetFlagOptions() != Word(after, kOptionWords))
    Fail("syntax flag word does not match the set", before, written, after);
}

void CheckMatches(Mask before, Mask written, const Custom& component) {
  const Mask after = component.GetMatchOptions().Bits();
  if (after != ExpectedMatches(before, written))
    Fail("not what the rows give", before, written, after);
  if (((after & kMatchDefault) != 0) == ((after & kRestrictions) != 0))
    Fail("MatchDefault not present exactly when no restriction is", before, written, after);
  if ((after & ~kMatchElements) != 0) Fail("a bit that names no element", before, written, after);
  if (component.GetMatchFlags() != Word(after, kMatchWords))
    Fail("match flag word does not match the set", before, written, after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Custom component(nullptr);
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const bool matches = data[i] & 1;
    const bool toggle = data[i] & 2;
    const auto value = static_cast<std::uint16_t>(data[i + 1] | (data[i + 2] << 8));
    if (matches) {
      const Mask before = component.GetMatchOptions().Bits();
      const Mask written = toggle ? static_cast<Mask>(before ^ value) : value;
      component.SetMatches(MatchSet::FromBits(written));
      CheckMatches(before, written, component);
    } else {
      const Mask before = component.GetExpressionOptions().Bits();
      const Mask written = toggle ? static_cast<Mask>(before ^ value) : value;
      component.SetOptions(OptionSet::FromBits(written));
      CheckOptions(before, written, component);
    }
  }
  return 0;
}
