/*
 * Tokenizes the expression in Perl syntax and collects its named capture groups, listing every
 * name with its group number and giving each group number the first name seen for it.
 */
#include <RegexComponent/internal/syntax/GroupNames.h>

#include <algorithm>

#include <RegexComponent/internal/syntax/Tokenizer.h>

namespace RegexComponent::internal {

GroupNameTable ScanGroupNames(const std::string& expression) {
  Dialect perl;
  perl.perl = true;
  const std::vector<ExpressionToken> tokens = Tokenize(expression, perl);
  GroupNameTable table;
  // Group numbers start at 1, so one extra slot keeps each number usable as an index.
  table.byIndex.resize(CaptureCount(tokens) + 1);
  for (const ExpressionToken& token : tokens) {
    if (token.group != ExpressionToken::Group::NamedCapture) continue;
    table.named.emplace_back(token.text, token.number);
    // Branch resets can give two names one number; only the first is kept here.
    if (table.byIndex[token.number].empty()) table.byIndex[token.number] = token.text;
  }
  return table;
}

}  // namespace RegexComponent::internal
