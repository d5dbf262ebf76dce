#pragma once

#include <RegexComponent/RegularExpressionCustom.h>

// The consistency rules of the two option writers, as functions of the set
// written and the set stored before it. They know nothing of the component
// beyond its set types, so they can be tested alone.
namespace RegexComponent::internal {

// Returns what SetOptions stores when `written`, which differs from `stored`,
// replaces it: the group elements (Basic, Extended, Normal) and their members
// kept in step. Both sets hold elements only (see ElementsOnly).
RegularExpressionCustom::OptionSet ApplyOptionRules(RegularExpressionCustom::OptionSet written,
                                                    RegularExpressionCustom::OptionSet stored);

// Returns what SetMatches stores when `written` replaces `stored`: MatchDefault
// present exactly when no restriction element is.
RegularExpressionCustom::MatchSet ApplyMatchRules(RegularExpressionCustom::MatchSet written,
                                                  RegularExpressionCustom::MatchSet stored);

// Return `set` without the bits that name no element. Both writers store
// nothing else, a form load included; only the Matches set has such bits.
RegularExpressionCustom::OptionSet ElementsOnly(RegularExpressionCustom::OptionSet set);
RegularExpressionCustom::MatchSet ElementsOnly(RegularExpressionCustom::MatchSet set);

}  // namespace RegexComponent::internal
