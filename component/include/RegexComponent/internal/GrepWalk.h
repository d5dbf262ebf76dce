#pragma once

#include <memory>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/internal/LineCounter.h>

namespace RegexComponent {

// What one running walk over the subject text keeps (Grep, and Merge with an
// OnReplacing handler): its share of the text it walks, which the Parts of
// its events borrow, and its line bookkeeping.
struct RegularExpressionCustom::GrepWalk {
  std::shared_ptr<const void> text;
  internal::LineCounter lines;
};

}  // namespace RegexComponent
