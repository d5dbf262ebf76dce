#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

// Boost syntax flags that the output of RewriteForBoost is written for:
// Boost's perl syntax without its extensions, with escapes inside bracket
// expressions. The caller adds icase, collate and newline_alt as needed.
boost::regex_constants::syntax_option_type BoostTargetSyntax();

// Returns `expression`, read in the classic `dialect`, rewritten so that
// Boost, compiling it with BoostTargetSyntax(), gives every character the
// meaning the dialect assigns. Text that the dialect makes invalid (an
// unclosed bracket or group, a bad repeat) is kept invalid so that Boost
// reports it. When `origins` is not null it receives one entry per character
// of the result: the offset in `expression` of the character it was written
// for, so that a position Boost reports in the result can be shown in the
// text the caller wrote. Throws nothing except std::bad_alloc.
std::string RewriteForBoost(const std::string& expression, const Dialect& dialect,
                            std::vector<std::size_t>* origins = nullptr);

}  // namespace RegexComponent::internal
