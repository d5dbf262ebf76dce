/*
 * Builds option and match sets from brace lists by adding each listed element, in order, to an
 * empty set. DefaultOptions returns one fixed set of six options, including Normal.
 */
#pragma once

#include <initializer_list>

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

using Custom = RegularExpressionCustom;

// An empty list returns an empty set.
inline Custom::OptionSet Options(std::initializer_list<Custom::Options> elements) {
  Custom::OptionSet set;
  for (auto e : elements) set << e;
  return set;
}

inline Custom::MatchSet Matches(std::initializer_list<Custom::Matches> elements) {
  Custom::MatchSet set;
  for (auto e : elements) set << e;
  return set;
}

inline Custom::OptionSet DefaultOptions() {
  return Options({Custom::EscapeInCharacterSets, Custom::CharacterClasses, Custom::Intervals,
                  Custom::BackReferences, Custom::NoLocaleSpecificCollation, Custom::Normal});
}

}  // namespace RegexComponent
