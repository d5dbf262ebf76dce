#pragma once

namespace RegexComponent::internal {

// Returns the OR of the values of the elements in `set`, read from `rows`
// (kOptionElements or kMatchElements): the flag word of an option set.
template <typename Set, typename Rows>
unsigned FlagWord(Set set, const Rows& rows) {
  unsigned word = 0;
  for (const auto& row : rows) {
    if (set.Contains(row.element)) word |= row.flag;
  }
  return word;
}

}  // namespace RegexComponent::internal
