#pragma once

// The one reader of the expression language. Every unit that looks at the
// text of an expression (the rewriter for Boost, the group names, the
// prefilter's analysis, the escaper, the published token list) reads the
// tokens this gives, so that none of them can drift from the others or from
// the engine. Proven against Boost 1.74 by tests that compare group counts
// and names with what the engine compiled, on thousands of expressions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <RegexComponent/ExpressionTokens.h>

namespace RegexComponent::internal {

// How the component's classic syntax word reads the special characters of
// an expression. Each field is one element of the word; the tokenizer
// resolves their interplay (limitedOperations beats backslashPlusQuestion
// and backslashVerticalBar). The defaults are Boost's own perl syntax
// without extensions, the syntax the rewriter writes for.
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

// One syntax of the component: a classic syntax word, PerlSyntax, or the
// literal text of Literals.
struct Dialect {
  bool perl = false;               // Boost's Perl syntax with its extensions
  bool literal = false;            // every byte stands for itself
  bool newlineAlternates = false;  // a newline separates alternatives (classic only)
  SyntaxRules rules;               // classic only
};

// The dialect of the component's syntax word (the values GetFlagOptions
// returns) with or without PerlSyntax.
Dialect DialectOf(unsigned syntaxWord, bool perlSyntax);

// The tokens of `expression` under `dialect` (see ExpressionTokens.h).
// Never throws for any input except std::bad_alloc.
std::vector<ExpressionToken> Tokenize(std::string_view expression, const Dialect& dialect);

// One member of a bracket expression, as the engine reads it.
struct BracketItem {
  enum class Kind {
    Character,    // `first`
    Range,        // `first` to `last`
    Class,        // [:name:], or \w and the like (`name` "w")
    Equivalence,  // [=name=]
    Collating,    // [.name.] or \N{name}: a character the locale names
    Unknown,      // a range with a named end, or what the engine refuses
  };
  Kind kind = Kind::Character;
  char first = 0;
  char last = 0;
  std::string name;
  bool negated = false;  // \W, [:^alpha:]
};

// The members of `bracket`, a Bracket token of `expression` under `dialect`.
std::vector<BracketItem> BracketItems(std::string_view expression, const ExpressionToken& bracket,
                                      const Dialect& dialect);

// The bytes of one member of a bracket expression: an item, the '-' of a
// range, or a range's end (which is read as one byte more often than an
// item is: "[%-[:x:]" holds the range from % to [).
struct BracketMember {
  std::size_t offset = 0;
  std::size_t end = 0;
  bool rangeEnd = false;
};

// The members of the bracket expression whose '[' is at `open`, in order,
// up to its closing ']' or, unterminated, to the end of the text.
std::vector<BracketMember> BracketMembers(std::string_view expression, std::size_t open,
                                          const Dialect& dialect);

// Whether `c` has a meaning of its own somewhere in `dialect` outside a
// bracket expression: an operator, the end of a construct an escaped text
// must never close, or (Perl) a byte that (?x) drops. A byte for which this
// is false always reads as itself.
bool IsSyntaxByte(char c, const Dialect& dialect);

// The number of capturing groups the engine counts in tokens of an
// expression it compiled.
unsigned CaptureCount(const std::vector<ExpressionToken>& tokens);

}  // namespace RegexComponent::internal
