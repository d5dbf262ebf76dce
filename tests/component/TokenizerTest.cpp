/*
 * Tests the syntax tokenizer on fixed expressions and checks it against the regex engine. Each
 * Tokens case tokenizes one expression in a dialect built from a syntax word and a Perl flag. It
 * compares the Picture string of the tokens with the expected one and checks that the token spans
 * cover the text exactly. Syntaxes lists the settings that both the random cross-check and the
 * byte test loop over. The random test and the seed replay pass expressions to CheckAgreement,
 * which reports whether the engine compiled them and whether the tokens agreed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>
#include <RegexComponent/internal/syntax/Tokenizer.h>
#include "fuzz/TokenizerAgreement.h"

namespace RegexComponent::internal {
namespace {

using Kind = ExpressionToken::Kind;
using Group = ExpressionToken::Group;
using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table

// A short picture of the tokens, one word each, so that a case reads as the
// tokens the reader should see.
std::string Picture(const std::vector<ExpressionToken>& tokens) {
  // Tokens are joined by single spaces with none at either end, so an empty vector gives an empty
  // string.
  std::string out;
  for (const ExpressionToken& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case Kind::Literal:
        out += "'" + t.text + "'";
        break;
      case Kind::AnyCharacter:
        out += "any";
        break;
      case Kind::ClassEscape:
        // A negated class escape gets a leading '!', so \W prints !class:W and \PL prints !class:L
        // in the Classes case.
        out += std::string(t.negated ? "!" : "") + "class:" + t.text;
        break;
      case Kind::Bracket:
        out += t.negated ? "[^]" : "[]";
        break;
      case Kind::Anchor:
        out += "anchor";
        break;
      case Kind::GroupOpen:
        out += "(";
        // Group number 0 is left out, which is how a non-capturing group such as (?: prints as
        // (?3, with no number before the ?.
        if (t.number != 0) out += std::to_string(t.number);
        if (!t.text.empty()) out += "<" + t.text + ">";
        // Capture and named capture print no suffix. Every other group kind prints '?' and the
        // integer value of its Group enumerator, so a conditional on a name prints as (<n>?10.
        if (t.group != Group::Capture && t.group != Group::NamedCapture) {
          out += "?" + std::to_string(static_cast<int>(t.group));
        }
        break;
      case Kind::GroupClose:
        out += ")";
        break;
      case Kind::Alternation:
        out += "|";
        break;
      case Kind::Quantifier:
        // Prints {min,max} with max left empty when unbounded, then ? for lazy and + for
        // possessive: a*? prints {0,}?, e*+ prints {0,}+ and d{2,3}? prints {2,3}?.
        out += "{" + std::to_string(t.min) + "," +
               (t.max == ExpressionToken::kUnbounded ? std::string() : std::to_string(t.max)) +
               "}" + (t.lazy ? "?" : "") + (t.possessive ? "+" : "");
        break;
      case Kind::BackReference:
        // A named reference prints its name and any other reference prints its number. The cases
        // expect that number already made absolute, so \g{-1} after one group prints ref:1.
        out += "ref:" + (t.text.empty() ? std::to_string(t.number) : t.text);
        break;
      case Kind::Recursion:
        // Recursion numbers are likewise absolute: after one group, (?+1) prints recurse:2, (?-1)
        // prints recurse:1 and (?R) prints recurse:0.
        out += "recurse:" + (t.text.empty() ? std::to_string(t.number) : t.text);
        break;
      case Kind::Options:
        out += "options";
        break;
      case Kind::Comment:
        out += "comment";
        break;
      case Kind::Verb:
        out += "verb";
        break;
      case Kind::Error:
        out += "ERROR";
        break;
    }
  }
  return out;
}

// One parameterised case. name becomes the test's name and its printed form, expression is
// tokenized in the dialect made from word and perl, and picture is the Picture string it must
// yield.
struct TokenCase {
  const char* name;
  std::string expression;
  unsigned word;  // the component's syntax word
  bool perl;
  std::string picture;
};

// Google Test calls this overload to print a parameter in messages, so a failure shows the case
// name rather than the struct's bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, ReadAsTheEngineReadsThem) {
  const TokenCase& c = GetParam();
  // DialectOf turns the syntax word and the Perl flag into the dialect Tokenize reads with; the
  // byte test builds its dialects the same way.
  const std::vector<ExpressionToken> tokens = Tokenize(c.expression, DialectOf(c.word, c.perl));
  EXPECT_EQ(Picture(tokens), c.picture) << c.expression;
  // The spans tile the text: no byte is read twice or skipped.
  std::size_t at = 0;
  for (const ExpressionToken& t : tokens) {
    EXPECT_EQ(t.offset, at) << c.expression;
    // Without this check, a zero-length token would pass the offset check while consuming nothing.
    EXPECT_GT(t.length, 0u) << c.expression;
    at = t.offset + t.length;
  }
  // The last token must end at the text's end, so trailing bytes that no token covers fail here;
  // an empty expression passes only if it yields no tokens.
  EXPECT_EQ(at, c.expression.size()) << c.expression;
}

// kNormal with three more flags OR-ed in. The classic cases start from it and clear or add single
// flags, as BackReferencesOff does by masking out kBackReferences.
const unsigned kNormalWord = kNormal | kEscapeInCharacterSets | kCharacterClasses | kIntervals;
const unsigned kBasicWord = kBasic;

// The lambda names each instance after its case, so every name must be unique and made of letters,
// digits and underscores. In the classic words, a ? after a quantifier is another quantifier:
// NormalOperators reads +?{2} as {1,} {0,1} {2,2}, while Perl reads *? as one lazy {0,}?.
INSTANTIATE_TEST_SUITE_P(
    Constructs, Tokens,
    testing::Values(
        // The faults of the readers this one replaced.
        TokenCase{"QuoteInsideGroup", "(\\Qab\\E)", kNormalWord, false, "(1 'ab' )"},
        TokenCase{"QuoteEndsAtAnyBackslashE", "\\QC:\\\\E", kNormalWord, false, "'C:\\'"},
        TokenCase{"QuoteBeforeNamedGroup", "\\Qx\\\\E(?<a>y)", 0, true, "'x\\' (1<a> 'y' )"},
        TokenCase{"PropertyInsideBracketIsALetter", "[\\p{]}(?<a>x)]", 0, true,
                  "[] '}' (1<a> 'x' ) ']'"},
        TokenCase{"NamedReferenceHoldsAParenthesis", "(?<a(b>x)\\g<a(b>(?<c>y)\\Q\\\\E(?<d>z)", 0,
                  true, "(1<a(b> 'x' ) ref:a(b (2<c> 'y' ) '\\' (3<d> 'z' )"},
        // Perl groups of every kind.
        TokenCase{"PerlGroups", "(?:a)(?=b)(?!c)(?<=d)(?<!e)(?>f)(?|g)", 0, true,
                  "(?3 'a' ) (?5 'b' ) (?6 'c' ) (?7 'd' ) (?8 'e' ) (?4 'f' ) (?9 'g' )"},
        TokenCase{"QuotedName", "(?'n'x)", 0, true, "(1<n> 'x' )"},
        // Boost reads a delimiter by its syntax class, which 'z' shares with the quote.
        TokenCase{"ZDelimitsANameAsAQuoteDoes", "(?znzx)\\gznz\\g'nz", 0, true,
                  "(1<n> 'x' ) ref:n ref:n"},
        TokenCase{"PythonNameIsAnError", "(?P<n>x)", 0, true, "ERROR '<' 'n' '>' 'x' ERROR"},
        TokenCase{"PythonRecursion", "(?<n>x)(?P>n)", 0, true, "(1<n> 'x' ) recurse:n"},
        TokenCase{"Recursions", "(a)(?R)(?1)(?+1)(?-1)(?&n)", 0, true,
                  "(1 'a' ) recurse:0 recurse:1 recurse:2 recurse:1 recurse:n"},
        TokenCase{"BackwardRecursionWithABody", "(a)(?-1(b))", 0, true,
                  "(1 'a' ) recurse:1 (2 'b' ) )"},
        TokenCase{"BranchReset", "(?|(a)|(b)(c))(d)", 0, true,
                  "(?9 (1 'a' ) | (1 'b' ) (2 'c' ) ) (3 'd' )"},
        TokenCase{"Conditionals", "(a)?(?(1)x|y)(?(?=z)z)(?(<n>)w)", 0, true,
                  "(1 'a' ) {0,1} (<1>?10 'x' | 'y' ) (?10 (?5 'z' ) 'z' ) (<n>?10 'w' )"},
        TokenCase{"CommentEndsAtTheFirstParenthesis", "a(?#(b c)d", 0, true, "'a' comment 'd'"},
        TokenCase{"ExtendedComment", "(?x) a # (b)\n c", 0, true,
                  "options comment 'a' comment 'c'"},
        TokenCase{"ExtendedEndsWithItsGroup", "(?x: a )# (b)", 0, true,
                  "(?3 comment 'a' comment ) '#' ' ' (1 'b' )"},
        TokenCase{"Verb", "(*FAIL)|x", 0, true, "verb | 'x'"},
        TokenCase{"BackReferences", "(a)\\1\\g{-1}\\g1\\k<n>\\k'n'\\k{n}", 0, true,
                  "(1 'a' ) ref:1 ref:1 ref:1 ref:n ref:n ref:n"},
        TokenCase{"Quantifiers", "a*?b+?c??d{2,3}?e*+f{2,}", 0, true,
                  "'a' {0,}? 'b' {1,}? 'c' {0,1}? 'd' {2,3}? 'e' {0,}+ 'f' {2,}"},
        TokenCase{"PerlBraceWithoutIntervalIsLiteral", "a{,2}b}", 0, true,
                  "'a' '{' ',' '2' '}' 'b' '}'"},
        TokenCase{"Escapes", "\\x41\\x{42}\\cA\\0101\\n\\.\\y", 0, true,
                  "'A' 'B' '\x01' 'A' '\n' '.' 'y'"},
        TokenCase{"Classes", "\\d\\W\\p{alpha}\\PL\\v\\R", 0, true,
                  "class:d !class:W class:alpha !class:L class:v class:R"},
        TokenCase{"Anchors", "^\\A\\b\\<\\>\\z\\Z\\G\\K$", 0, true,
                  "anchor anchor anchor anchor anchor anchor anchor anchor anchor anchor"},
        TokenCase{"BracketItems", "[]a][^]][[:alpha:]-][[=a=][.b.]][\\]]", 0, true,
                  "[] [^] [] [] []"},
        TokenCase{"UnterminatedBracket", "a[bc", 0, true, "'a' ERROR"},
        // The classic words: which characters are operators, escaped or not.
        TokenCase{"NormalOperators", "(a|b)+?{2}", kNormalWord, false,
                  "(1 'a' | 'b' ) {1,} {0,1} {2,2}"},
        TokenCase{"NormalEscapedOperatorsAreLiterals", "\\(\\|\\+\\{", kNormalWord, false,
                  "'(' '|' '+' '{'"},
        TokenCase{"BasicOperators", "\\(a\\)\\{2\\}(+?|)", kBasicWord, false,
                  "(1 'a' ) {2,2} '(' '+' '?' '|' ')'"},
        TokenCase{"NoPerlExtensionsInTheClassicWords", "\\k<n>\\g1\\K", kNormalWord, false,
                  "'k' '<' 'n' '>' 'g' '1' 'K'"},
        TokenCase{"BackReferencesOff", "(a)\\1", kNormalWord & ~kBackReferences, false,
                  "(1 'a' ) '1'"},
        TokenCase{"NewlineAlternates", "a\nb", kNormalWord | kNewlineAsAlternationOperator, false,
                  "'a' | 'b'"},
        TokenCase{"BadIntervalIsAnError", "a{x}", kNormalWord, false, "'a' ERROR 'x' ERROR"},
        TokenCase{"LiteralsAreOneToken", "(a|b", kNormalWord | kLiterals, false, "'(a|b'"}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// The syntaxes the cross-check runs in: the classic words (Normal,
// Extended, Basic, the empty set, and Normal with each single element
// toggled), Literals, and PerlSyntax.
std::vector<std::pair<std::string, std::pair<unsigned, bool>>> Syntaxes() {
  // Six named settings come first, then thirteen one-bit variants of kNormal, nineteen entries in
  // all; the Perl entry pairs kNormal with the Perl flag.
  std::vector<std::pair<std::string, std::pair<unsigned, bool>>> syntaxes = {
      {"Normal", {kNormal, false}}, {"Extended", {kExtended, false}}, {"Basic", {kBasic, false}},
      {"empty", {0u, false}},       {"Literals", {kLiterals, false}}, {"Perl", {kNormal, true}}};
  for (unsigned bit = 0; bit < 13; ++bit) {
    // XOR clears a bit that kNormal has and sets one it lacks, so each variant differs from Normal
    // in exactly that bit; bit 2 gives the name Normal^4.
    syntaxes.push_back({"Normal^" + std::to_string(1u << bit), {kNormal ^ (1u << bit), false}});
  }
  return syntaxes;
}

// Random expressions from the constructs that decide how an expression is
// read; every one the engine compiles must be read with the engine's group
// count and names.
TEST(Tokenizer, AgreesWithTheEngineOnRandomExpressions) {
  // Open and close parentheses each appear twice, so they are drawn twice as often as any other
  // piece.
  const std::vector<std::string> pieces = {"(",        "(",          ")",
                                           ")",        "\\(",        "\\)",
                                           "|",        "\\|",        "x",
                                           "y",        ".",          "*",
                                           "+",        "?",          "\\+",
                                           "\\?",      "{2}",        "{1,3}",
                                           "\\{2\\}",  "}",          "\\}",
                                           "[",        "]",          "[^",
                                           "[]a]",     "[\\]]",      "[[:alpha:](]",
                                           "[\\p{]",   "[[.a.]]",    "\\Q(\\E",
                                           "\\Q\\\\E", "\\Q",        "\\E",
                                           "\\1",      "\\2",        "\\g{-1}",
                                           "\\g<n0>",  "\\k<n1>",    "\\k'n0'",
                                           "(?:",      "(?<n0>",     "(?'n1'",
                                           "(?P<n2>",  "(?P>n0)",    "(?|",
                                           "(?(1)",    "(?(<n0>)",   "(?(?=x)",
                                           "(?=",      "(?<!x)",     "(?>",
                                           "(?#(c)",   "(?x)",       "(?-x)",
                                           "(?x:",     "#",          "\n",
                                           " ",        "\\",         "\\\\",
                                           "\\x{28}",  "\\c(",       "\\x29",
                                           "(*FAIL)",  "(?i)",       "(?z",
                                           "z",        "(?-1",       "(?R)",
                                           "(?1)",     "\\p{alpha}", "\\N{left-parenthesis}",
                                           "'",        "<",          ">"};
  // A fixed seed draws the same expressions on every run, so a failure repeats with the same text.
  std::mt19937 random(20261213);
  unsigned long compiled = 0;
  unsigned long tried = 0;
  for (const auto& [name, syntax] : Syntaxes()) {
    // 6000 draws for each of the nineteen syntaxes make 114000 tries.
    for (int i = 0; i < 6000; ++i) {
      std::string expression;
      const int length = 1 + static_cast<int>(random() % 10);
      for (int k = 0; k < length; ++k) expression += pieces[random() % pieces.size()];
      ++tried;
      const Agreement agreement = CheckAgreement(expression, syntax.first, syntax.second);
      // An expression the engine rejects is skipped and counts only toward tried.
      if (!agreement.compiled) continue;
      ++compiled;
      // ASSERT ends the test at the first disagreement, reporting the syntax name, the expression
      // and the reason CheckAgreement gives.
      ASSERT_TRUE(agreement.agrees) << name << " '" << expression << "': " << agreement.why;
    }
  }
  std::cout << "[ cross-check ] " << compiled << " of " << tried
            << " random expressions compiled; the tokens agreed with the engine on each\n";
  // Guards against pieces or syntaxes that compile so rarely that a pass would say little.
  EXPECT_GT(compiled, 20000u) << "too few compiling expressions to say much";
}

// The escaper's table and the reader agree: a byte that is no syntax byte
// reads as itself, alone and after an atom.
TEST(Tokenizer, BytesOutsideTheSyntaxTableReadAsThemselves) {
  for (const auto& [name, syntax] : Syntaxes()) {
    const Dialect dialect = DialectOf(syntax.first, syntax.second);
    for (int b = 1; b < 256; ++b) {
      const char c = static_cast<char>(b);
      if (IsSyntaxByte(c, dialect)) continue;
      // The byte follows the atom 'a', so a byte that acted as an operator there would show up as
      // a non-literal second token.
      const std::vector<ExpressionToken> tokens = Tokenize(std::string("a") + c, dialect);
      // In a literal dialect the whole text reads as one token, as LiteralsAreOneToken expects, so
      // only the count is checked; otherwise the byte must be a second, Literal token holding just
      // that byte.
      const bool literal = dialect.literal
                               ? tokens.size() == 1
                               : tokens.size() == 2 && tokens[1].kind == Kind::Literal &&
                                     tokens[1].text == std::string(1, c);
      EXPECT_TRUE(literal) << name << ": byte " << b;
    }
  }
}

// The fuzz target's committed seeds (the faults of the old readers among
// them) agree with the engine in every run of the suite, not only in a fuzz run.
TEST(Tokenizer, CommittedSeedsAgreeWithTheEngine) {
  namespace fs = std::filesystem;
  // REGEXCOMPONENT_SOURCE_DIR must be defined by the build. The ASSERT stops the test if the
  // corpus directory is absent, rather than passing with nothing replayed.
  const fs::path corpus = fs::path(REGEXCOMPONENT_SOURCE_DIR) / "fuzz/corpus/tokenizer_fuzzer";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first byte selects the syntax, so an empty file carries no expression and is skipped.
    if (seed.empty()) continue;
    const auto [word, perl] = SyntaxOfFirstByte(static_cast<unsigned char>(seed[0]));
    // The remaining bytes are the expression. Unlike in the random test, agrees is checked here
    // whether or not the seed compiled.
    const Agreement agreement = CheckAgreement(seed.substr(1), word, perl);
    EXPECT_TRUE(agreement.agrees) << entry.path() << ": " << agreement.why;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

// The published call reads the component's option set as the component
// compiles it.
TEST(Tokenizer, PublishedCallFollowsTheOptionsAndPerlSyntax) {
  using Custom = RegularExpressionCustom;
  // The Perl flag is the third argument; with it, \d{4} inside a group named year reads as class:d
  // {4,4} within group 1.
  const auto perl = Custom::Tokens("(?<year>\\d{4})", Custom::DefaultExpressionOptions(), true);
  EXPECT_EQ(Picture(perl), "(1<year> class:d {4,4} )");
  Custom::OptionSet basic;
  basic << Custom::Basic;
  // With only Basic set, the escaped parentheses form the group and the + after it is a literal.
  EXPECT_EQ(Picture(Custom::Tokens("\\(a\\)+", basic)), "(1 'a' ) '+'");
  // Given only the expression, the + after the group reads as the quantifier {1,}, unlike the
  // Basic reading above.
  EXPECT_EQ(Picture(Custom::Tokens("(a)+")), "(1 'a' ) {1,}");
  EXPECT_TRUE(Custom::Tokens("").empty());
}

}  // namespace
}  // namespace RegexComponent::internal
