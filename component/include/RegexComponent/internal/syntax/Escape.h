#pragma once

#include <string>

namespace RegexComponent::internal {

// Returns `text` with a backslash before every character that is an operator
// under the component's syntax word `syntaxWord` (the values GetFlagOptions
// returns) or, with `perlSyntax`, under Boost's Perl syntax, so that the
// result matches what `text` matches as a literal. Under Literals the text is
// returned unchanged; a NUL byte becomes \x{00}, and a newline that
// NewlineAsAlternationOperator makes an operator becomes \n.
std::string EscapeForSyntax(const std::string& text, unsigned syntaxWord, bool perlSyntax);

}  // namespace RegexComponent::internal
