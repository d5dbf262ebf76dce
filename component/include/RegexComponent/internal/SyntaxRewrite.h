#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/regex.hpp>

namespace RegexComponent::internal {

// How the component's syntax word reads the special characters of an
// expression. Each field is one element of the word; the rewriter resolves
// their interplay (for example, limitedOperations beats
// backslashPlusQuestion and backslashVerticalBar).
struct SyntaxRules {
  bool escapesInSets = true;           // a backslash inside [...] escapes
  bool characterClasses = true;        // [:name:] inside [...] names a class
  bool intervals = true;               // bounded repeats exist at all
  bool limitedOperations = false;      // + ? | are never operators
  bool backslashPlusQuestion = false;  // \+ \? are the operators, + ? literal
  bool backslashBraces = false;        // \{ \} delimit repeats, { } literal
  bool backslashParentheses = false;   // \( \) group, ( ) literal
  bool backReferences = true;          // \1..\9 refer back; else the digit
  bool backslashVerticalBar = false;   // \| separates alternatives, | literal
};

// Boost syntax flags that the output of RewriteForBoost is written for:
// Boost's perl syntax without its extensions, with escapes inside bracket
// expressions. The caller adds icase, collate and newline_alt as needed.
boost::regex_constants::syntax_option_type BoostTargetSyntax();

// Returns `expression` rewritten so that Boost, compiling it with
// BoostTargetSyntax(), gives every character the meaning `rules` assign.
// Text that `rules` make invalid (an unclosed bracket or group, a bad
// repeat) is kept invalid so that Boost reports it. When `origins` is not
// null it receives one entry per character of the result: the offset in
// `expression` of the character it was written for, so that a position Boost
// reports in the result can be shown in the text the caller wrote. Throws
// nothing except std::bad_alloc.
std::string RewriteForBoost(const std::string& expression, const SyntaxRules& rules,
                            std::vector<std::size_t>* origins = nullptr);

}  // namespace RegexComponent::internal
