#pragma once

// The tokens of an expression, as the engine reads it under one syntax.
//
//   auto tokens = RegularExpressionCustom::Tokens("(?<year>\\d{4})-x+?", options, true);
//   // GroupOpen  "(?<year>"  group NamedCapture, number 1, name "year"
//   // ClassEscape "\\d"
//   // Quantifier "{4}"       min 4, max 4
//   // GroupClose ")"
//   // Literal    "-"         text "-"
//   // Literal    "x"         text "x"
//   // Quantifier "+?"        min 1, max kUnbounded, lazy
//
// Every byte of the expression belongs to exactly one token, in order, so
// the tokens' spans tile the text. The reading follows Boost.Regex 1.74 as
// the component drives it: for the classic syntax words, which of ( ) + ? |
// { } are operators and whether a backslash makes them so; for PerlSyntax,
// Boost's Perl grammar with its extensions. Text the engine refuses still
// tokenizes: what cannot be read becomes an Error token (for example
// "(?P<n>", which Boost does not know), and the rest is read on from there.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace RegexComponent {

struct ExpressionToken {
  enum class Kind {
    Literal,        // bytes that stand for themselves: a character, an escaped
                    // character (\. \n \x{41} \cA \0101) or \Q...\E; `text` holds them
    AnyCharacter,   // . or \C
    ClassEscape,    // \w \d \s \W \p{...} \X and the like: one of a set of characters
    Bracket,        // a bracket expression [...], whole
    Anchor,         // ^ $ \A \z \Z \` \' \G \b \B \< \> \K: a position, no character
    GroupOpen,      // ( or any (?...( that opens a group; `group` says which
    GroupClose,     // the ) that closes the innermost open group
    Alternation,    // | (or \| or a newline, where the syntax makes them so)
    Quantifier,     // * + ? {n,m} and their lazy (?) and possessive (+) forms
    BackReference,  // \1 \g{-1} \g<n> \k<n>: the group by `number` or by name (`text`)
    Recursion,      // (?R) (?1) (?+1) (?-1) (?&n) (?P>n): `number` or name (`text`)
    Options,        // (?imsx-imsx) on its own: options to the end of the group
    Comment,        // (?#...), a # comment or blanks under (?x)
    Verb,           // (*VERB)
    Error,          // text the engine refuses at this point
  };

  enum class Group {
    None,                // not a GroupOpen
    Capture,             // (...)
    NamedCapture,        // (?<name>...) (?'name'...)
    NonCapture,          // (?:...) and (?imsx-imsx:...)
    Atomic,              // (?>...)
    Lookahead,           // (?=...)
    NegativeLookahead,   // (?!...)
    Lookbehind,          // (?<=...)
    NegativeLookbehind,  // (?<!...)
    BranchReset,         // (?|...): every alternative numbers its groups from the same index
    Conditional,         // (?(condition)yes|no); the condition is part of this token,
                         // unless it is a lookaround, which opens a group of its own
  };

  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  Kind kind = Kind::Literal;
  std::size_t offset = 0;  // where the token starts in the expression
  std::size_t length = 0;  // how many bytes of the expression it spans
  // Literal: the bytes it matches. NamedCapture, BackReference, Recursion:
  // the name, where a name is used. Conditional: the condition ("1", "n",
  // "R", "DEFINE"). ClassEscape: the class's letter or property name.
  std::string text;
  Group group = Group::None;
  // GroupOpen of a capture: its index (from 1). BackReference and Recursion:
  // the index referred to, counted as the engine counts it (\g{-1} is
  // resolved), or 0 when a name refers instead.
  unsigned number = 0;
  std::size_t min = 0;      // Quantifier: the fewest repeats
  std::size_t max = 0;      // Quantifier: the most, or kUnbounded
  bool lazy = false;        // Quantifier: *? +? ?? {n,m}?
  bool possessive = false;  // Quantifier: *+ ++ ?+ {n,m}+
  bool negated = false;     // Bracket [^...], ClassEscape \W \D \S \P{...}
};

}  // namespace RegexComponent
