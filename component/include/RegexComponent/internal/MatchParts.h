#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

namespace RegexComponent::internal {

// Returns the text of one sub-expression, empty when it took no part: what
// sub_match::str() returns. str() appends one character at a time, several
// nanoseconds a byte; the range constructor copies in one go.
inline std::string PartText(const boost::sub_match<const char*>& part) {
  return part.matched ? std::string(part.first, part.second) : std::string();
}

// The same text as a view into the text the match lies in.
inline std::string_view PartView(const boost::sub_match<const char*>& part) {
  return part.matched
             ? std::string_view(part.first, static_cast<std::size_t>(part.second - part.first))
             : std::string_view();
}

}  // namespace RegexComponent::internal
