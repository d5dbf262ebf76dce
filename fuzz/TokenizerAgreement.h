#pragma once

// The check that the tokenizer reads an expression as the engine does,
// shared by the tokenizer's tests and its fuzz target: for an expression the
// engine compiles (as the component compiles it under a syntax word), the
// tokens must count the engine's capturing groups, and every name a token
// gives a group must be one of the engine's names for that index.

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include <RegexComponent/FlagWords.h>
#include <RegexComponent/internal/syntax/EngineFlags.h>
#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

// The syntax a fuzz input's first byte picks: its high bit PerlSyntax, the
// rest one of these classic words.
inline std::pair<unsigned, bool> SyntaxOfFirstByte(unsigned char pick) {
  using namespace FlagWords;  // NOLINT(google-build-using-namespace): the words read as a table
  static constexpr unsigned kWords[] = {kNormal,
                                        kExtended,
                                        kBasic,
                                        0,
                                        kNormal | kNewlineAsAlternationOperator,
                                        kNormal & ~kEscapeInCharacterSets,
                                        kNormal & ~kCharacterClasses,
                                        kNormal | kLimitedOperations,
                                        kNormal | kBracesNotOperators,
                                        kNormal & ~kBackReferences,
                                        kLiterals};
  return {kWords[(pick & 0x7Fu) % std::size(kWords)], (pick & 0x80u) != 0};
}

struct Agreement {
  bool compiled = false;  // the engine took the expression
  bool agrees = true;     // and the tokens agree with it
  std::string why;        // what disagreed
};

inline Agreement CheckAgreement(const std::string& expression, unsigned syntaxWord,
                                bool perlSyntax) {
  Agreement result;
  const EngineExpression engine = TranslateSyntax(expression, syntaxWord, perlSyntax);
  const boost::regex compiled(engine.text, engine.flags | boost::regex::no_except);
  if (compiled.status() != 0) return result;
  result.compiled = true;
  const std::vector<ExpressionToken> tokens =
      Tokenize(expression, DialectOf(syntaxWord, perlSyntax));
  std::size_t end = 0;
  for (const ExpressionToken& token : tokens) {
    if (token.offset != end || token.length == 0) {
      result.agrees = false;
      result.why = "the tokens do not tile the text at offset " + std::to_string(end);
      return result;
    }
    end += token.length;
  }
  if (end != expression.size()) {
    result.agrees = false;
    result.why = "the tokens end at " + std::to_string(end);
    return result;
  }
  const unsigned groups = CaptureCount(tokens);
  if (groups != compiled.mark_count()) {
    result.agrees = false;
    result.why = std::to_string(groups) + " groups read, the engine has " +
                 std::to_string(compiled.mark_count());
    return result;
  }
  const auto names = compiled.get_named_subs();
  for (const ExpressionToken& token : tokens) {
    if (token.group != ExpressionToken::Group::NamedCapture) continue;
    const auto range = names->equal_range(token.text.data(), token.text.data() + token.text.size());
    bool found = false;
    for (auto i = range.first; i != range.second; ++i) {
      found = found || i->index == static_cast<int>(token.number);
    }
    if (!found) {
      result.agrees = false;
      result.why = "the engine does not name group " + std::to_string(token.number) + " '" +
                   token.text + "'";
      return result;
    }
  }
  return result;
}

}  // namespace RegexComponent::internal
