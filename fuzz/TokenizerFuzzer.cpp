// Checks the tokenizer against the engine on arbitrary expressions: the
// first byte picks the syntax (a classic syntax word from a table, or
// PerlSyntax), the rest is the expression. Every expression the engine
// compiles must be read with the engine's group count and names, and the
// tokens must tile the text (see TokenizerAgreement.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TokenizerAgreement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 512) return 0;
  const auto [word, perl] = RegexComponent::internal::SyntaxOfFirstByte(data[0]);
  const std::string expression(reinterpret_cast<const char*>(data + 1), size - 1);
  const RegexComponent::internal::Agreement agreement =
      RegexComponent::internal::CheckAgreement(expression, word, perl);
  if (!agreement.agrees) {
    std::fprintf(stderr, "tokens disagree with the engine: %s\n", agreement.why.c_str());
    std::abort();
  }
  return 0;
}
