#pragma once

#include <cstddef>
#include <string_view>

namespace RegexComponent::internal {

// Returns how deep the engine's format parser (Boost's format_all syntax)
// recurses on `format`: one level per group `(` and per conditional `?N`
// open at the same time. Boost parses a format string by recursive descent,
// two or three stack frames per level with no bound of its own, so a string
// of a few thousand levels overflows a small thread stack; callers refuse a
// string above their limit before the engine sees it.
//
// The count follows the engine's reading of the string exactly where an
// error would undercount (which characters an escape, `$+{name}` or `\cX`
// consume; that a `)` closes every conditional opened since the group it
// closes, and that a `)` outside any group ends the parse) and errs upwards
// elsewhere: every `?{` counts as a conditional, and a `)` inside its braces
// closes nothing, as if they held the name of a group. Iterative, linear in
// the length of `format`; needs memory for one counter per open group.
std::size_t FormatNestingDepth(std::string_view format);

}  // namespace RegexComponent::internal
