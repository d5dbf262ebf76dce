#include <RegexComponent/internal/MatchWalk.h>

// Grep and Merge reach regex_grep only through this unit. When regex_grep
// retries after an empty match it computes ~flags on its unscoped flag
// enumeration, a value outside the enumeration's range, which UBSan's enum
// check reports on every such walk; the build drops that one check for this
// file only (component/CMakeLists.txt).

namespace RegexComponent::internal {

unsigned WalkMatches(const char* begin, const char* end, const boost::regex& expression,
                     boost::regex_constants::match_flag_type flags, const MatchVisitor& visit) {
  return boost::regex_grep(std::cref(visit), begin, end, expression, flags);
}

}  // namespace RegexComponent::internal
