#pragma once

#include <functional>

#include <boost/regex.hpp>

namespace RegexComponent::internal {

// Called once per match with the engine's results for it (valid only during
// the call); returns false to end the walk.
using MatchVisitor = std::function<bool(const boost::match_results<const char*>&)>;

// The one walk over the matches of a text, Boost's regex_grep: Grep reports
// what it finds and Merge rewrites it, so the two agree on every match, the
// empty ones included. (Boost's own merge walks with its iterator, which
// under the leftmost-longest flag skips an empty match right after a
// non-empty one.) Calls `visit` for each match of `expression` in
// [begin, end) under `flags`, from the left, until it returns false or the
// text is exhausted. Returns the number of matches found, the one for which
// `visit` returned false included. Exceptions from the engine or from
// `visit` pass through.
unsigned WalkMatches(const char* begin, const char* end, const boost::regex& expression,
                     boost::regex_constants::match_flag_type flags, const MatchVisitor& visit);

}  // namespace RegexComponent::internal
