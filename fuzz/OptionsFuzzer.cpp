// Fuzzes sequences of ExpressionOptions and MatchOptions writes. After every
// write the stored sets must keep the group rules and MatchDefault rule, and
// the flag words must agree with the sets. The expected words come from this
// file's own table of element values, not from the component's.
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

struct ElementWord {
  Custom::Options element;
  unsigned word;
};
// Each element's value in the syntax flag word. A group element stands for
// its members, so it adds no bit of its own.
constexpr ElementWord kOptionWords[] = {
    {Custom::EscapeInCharacterSets, 0x0001},
    {Custom::CharacterClasses, 0x0002},
    {Custom::Intervals, 0x0004},
    {Custom::LimitedOperations, 0x0008},
    {Custom::NewlineAsAlternationOperator, 0x0010},
    {Custom::QuestionmarkPlusNotOperators, 0x0020},
    {Custom::BracesNotOperators, 0x0040},
    {Custom::ParenthesesNotOperators, 0x0080},
    {Custom::BackReferences, 0x0100},
    {Custom::VerticalbarNotOperator, 0x0200},
    {Custom::Literals, 0x1000},
    {Custom::CaseInsensitive, 0x2000},
    {Custom::NoLocaleSpecificCollation, 0x4000},
};
struct MatchWord {
  Custom::Matches element;
  unsigned word;
};
constexpr MatchWord kMatchWords[] = {
    {Custom::MatchNotBeginningOfLine, 0x0001},
    {Custom::MatchNotEndOfLine, 0x0002},
    {Custom::MatchNotBeginningOfBuffer, 0x0004},
    {Custom::MatchNotEndOfBuffer, 0x0008},
    {Custom::MatchNotBeginningOfWord, 0x0010},
    {Custom::MatchNotEndOfWord, 0x0020},
    {Custom::MatchNotDotNewline, 0x0040},
    {Custom::MatchNotDotNullCharacter, 0x0080},
    {Custom::MatchShortest, 0x0400},
    {Custom::MatchNotNullString, 0x0800},
    {Custom::MatchContinuous, 0x1000},
};

constexpr std::initializer_list<Custom::Options> kExtendedMembers = {
    Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences};
constexpr std::initializer_list<Custom::Options> kNormalMembers = {
    Custom::CharacterClasses, Custom::Intervals, Custom::BackReferences,
    Custom::NoLocaleSpecificCollation, Custom::EscapeInCharacterSets};
constexpr std::initializer_list<Custom::Options> kBasicMembers = {
    Custom::CharacterClasses,  Custom::Intervals,          Custom::BackReferences,
    Custom::LimitedOperations, Custom::BracesNotOperators, Custom::ParenthesesNotOperators};
constexpr Custom::Options kGroups[] = {Custom::Normal, Custom::Basic, Custom::Extended};
constexpr std::initializer_list<Custom::Options> kNoGroupNoMember = {
    Custom::NewlineAsAlternationOperator, Custom::QuestionmarkPlusNotOperators,
    Custom::VerticalbarNotOperator, Custom::Literals, Custom::CaseInsensitive};
constexpr Custom::Matches kRestrictions[] = {
    Custom::MatchNotBeginningOfLine,   Custom::MatchNotEndOfLine,
    Custom::MatchNotBeginningOfBuffer, Custom::MatchNotEndOfBuffer,
    Custom::MatchNotBeginningOfWord,   Custom::MatchNotEndOfWord,
    Custom::MatchNotDotNewline,        Custom::MatchNotDotNullCharacter};
constexpr Custom::Matches kFreeMatches[] = {Custom::MatchShortest, Custom::MatchNotNullString,
                                            Custom::MatchContinuous};

[[noreturn]] void Fail(const char* what, unsigned before, unsigned written, unsigned after) {
  std::fprintf(stderr, "invariant broken: %s (before %04x, written %04x, stored %04x)\n", what,
               before, written, after);
  std::abort();
}

std::initializer_list<Custom::Options> MembersOf(Custom::Options group) {
  switch (group) {
    case Custom::Normal:
      return kNormalMembers;
    case Custom::Basic:
      return kBasicMembers;
    default:
      return kExtendedMembers;
  }
}

bool HasAll(OptionSet set, std::initializer_list<Custom::Options> elements) {
  for (auto e : elements) {
    if (!set.Contains(e)) return false;
  }
  return true;
}

bool HasNone(OptionSet set, std::initializer_list<Custom::Options> elements) {
  for (auto e : elements) {
    if (set.Contains(e)) return false;
  }
  return true;
}

// The one group element a set may hold: the largest group whose members are
// all present, Normal before Basic before Extended.
int PreferredGroup(OptionSet set) {
  for (auto group : kGroups) {
    if (HasAll(set, MembersOf(group))) return group;
  }
  return -1;
}

int GroupCount(OptionSet set) {
  int count = 0;
  for (auto group : kGroups) count += set.Contains(group);
  return count;
}

int OnlyGroup(OptionSet set) {
  for (auto group : kGroups) {
    if (set.Contains(group)) return group;
  }
  return -1;
}

void CheckOptions(OptionSet before, OptionSet written, const Custom& component) {
  const OptionSet after = component.GetExpressionOptions();
  const auto fail = [&](const char* what) {
    Fail(what, before.Bits(), written.Bits(), after.Bits());
  };
  if (written == before && after != before) fail("writing the stored set changed it");

  if (GroupCount(after) > 1) fail("more than one group element");
  for (auto group : kGroups) {
    if (after.Contains(group) && !HasAll(after, MembersOf(group)))
      fail("group without all its members");
  }
  for (auto e : kNoGroupNoMember) {
    if (after.Contains(e) != written.Contains(e)) fail("an element outside every group changed");
  }

  // Which group elements did the write itself add or remove?
  int added = 0, removed = 0;
  Custom::Options lastAdded = Custom::Normal, lastRemoved = Custom::Normal;
  for (auto group : kGroups) {
    if (written.Contains(group) && !before.Contains(group)) ++added, lastAdded = group;
    if (!written.Contains(group) && before.Contains(group)) ++removed, lastRemoved = group;
  }
  if (added == 0 && removed == 0 && written != before) {
    // Only members changed: the group element follows the members.
    if (OnlyGroup(after) != PreferredGroup(after))
      fail("group element does not follow its members");
  } else if (added == 1) {
    if (!after.Contains(lastAdded)) fail("an added group element was dropped");
  } else if (added == 0 && removed == 1) {
    if (after.Contains(lastRemoved) || !HasNone(after, MembersOf(lastRemoved)))
      fail("a removed group element kept members");
  }

  unsigned word = 0;
  for (const auto& w : kOptionWords) {
    if (after.Contains(w.element)) word |= w.word;
  }
  if (component.GetFlagOptions() != word) fail("syntax flag word does not match the set");
}

void CheckMatches(MatchSet before, MatchSet written, const Custom& component) {
  const MatchSet after = component.GetMatchOptions();
  const auto fail = [&](const char* what) {
    Fail(what, before.Bits(), written.Bits(), after.Bits());
  };
  bool anyRestriction = false;
  for (auto r : kRestrictions) anyRestriction = anyRestriction || after.Contains(r);
  if (after.Contains(Custom::MatchDefault) == anyRestriction)
    fail("MatchDefault not present exactly when no restriction is");
  for (auto e : kFreeMatches) {
    if (after.Contains(e) != written.Contains(e)) fail("an element outside the rule changed");
  }
  const bool defaultAdded =
      written.Contains(Custom::MatchDefault) && !before.Contains(Custom::MatchDefault);
  const bool defaultRemoved =
      !written.Contains(Custom::MatchDefault) && before.Contains(Custom::MatchDefault);
  for (auto r : kRestrictions) {
    const bool expected = defaultAdded ? false : defaultRemoved ? true : written.Contains(r);
    if (after.Contains(r) != expected) fail("restriction not as the MatchDefault rule says");
  }

  unsigned word = 0;
  for (const auto& w : kMatchWords) {
    if (after.Contains(w.element)) word |= w.word;
  }
  if (component.GetMatchFlags() != word) fail("match flag word does not match the set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Custom component(nullptr);
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    const bool matches = data[i] & 1;
    const bool toggle = data[i] & 2;
    const auto value = static_cast<std::uint16_t>(data[i + 1] | (data[i + 2] << 8));
    if (matches) {
      const MatchSet before = component.GetMatchOptions();
      const MatchSet written =
          MatchSet::FromBits(toggle ? static_cast<std::uint16_t>(before.Bits() ^ value) : value);
      component.SetMatches(written);
      CheckMatches(before, written, component);
    } else {
      const OptionSet before = component.GetExpressionOptions();
      const OptionSet written =
          OptionSet::FromBits(toggle ? static_cast<std::uint16_t>(before.Bits() ^ value) : value);
      component.SetOptions(written);
      CheckOptions(before, written, component);
    }
  }
  return 0;
}
