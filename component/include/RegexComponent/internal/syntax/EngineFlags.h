#pragma once

#include <cstddef>
#include <string>

#include <boost/regex.hpp>

namespace RegexComponent::internal {

// What the engine compiles for one expression under one syntax word.
struct EngineExpression {
  std::string text;                                  // expression text as Boost reads it
  boost::regex_constants::syntax_option_type flags;  // Boost syntax flags (never no_except)
};

// Translates the component's syntax flag word (the values GetFlagOptions
// returns) and the expression text into an expression and syntax flags for
// boost::regex. The component's word is not Boost's: each element is mapped
// to the Boost setting of the same meaning, and where Boost has none the text
// is rewritten so that the element still holds. Never throws for bad input;
// an invalid expression stays invalid so that Boost reports it.
EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord);

// Translates the component's match flag word (the values GetMatchFlags
// returns) into Boost match flags, including the rule that picks the
// leftmost-longest match unless MatchShortest (0x0400) is present.
boost::regex_constants::match_flag_type TranslateMatchFlags(unsigned matchWord);

// The same two translations for PerlSyntax: the text goes to Boost's Perl
// syntax as it is, but for two constructs that Boost 1.74 compiles badly
// and that are written another way of the same meaning (a comment right
// after a possessive repeat, left out; a '{' that starts no interval,
// escaped). Of the syntax word only Literals, CaseInsensitive and
// NoLocaleSpecificCollation count, since Perl fixes what every other
// character means; the match word keeps every element but MatchShortest and
// asks for Perl's leftmost-first rule.
EngineExpression TranslatePerlSyntax(const std::string& expression, unsigned syntaxWord);
boost::regex_constants::match_flag_type TranslatePerlMatchFlags(unsigned matchWord);

// The translation the component's PerlSyntax setting picks.
EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord,
                                 bool perlSyntax);
boost::regex_constants::match_flag_type TranslateMatchFlags(unsigned matchWord, bool perlSyntax);

// Returns the offset in `expression` of the character that TranslateSyntax
// wrote at `engineOffset` of its text for `syntaxWord` and `perlSyntax`; an
// offset at or past the end of that text gives the length of `expression`.
std::size_t CallerOffset(const std::string& expression, unsigned syntaxWord, bool perlSyntax,
                         std::size_t engineOffset);

}  // namespace RegexComponent::internal
