#pragma once

#include <string>
#include <utility>
#include <vector>

namespace RegexComponent::internal {

// The capturing groups of an expression in Boost's Perl syntax.
struct GroupNameTable {
  // One entry per index from 0 (the whole match) to the last group: the first
  // name given to that index, or the empty string.
  std::vector<std::string> byIndex;
  // Every name with its index, in the order they appear in the text. Under
  // (?|...) several names can share an index, and a name can repeat.
  std::vector<std::pair<std::string, unsigned>> named;
};

// Reads the groups of `expression` in Boost's Perl syntax from its tokens,
// since Boost keeps only hashes of the names. Meant for expressions Boost
// compiled; for others the table is whatever the tokens suggest.
GroupNameTable ScanGroupNames(const std::string& expression);

}  // namespace RegexComponent::internal
