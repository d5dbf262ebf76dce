#pragma once

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

// The registered component that publishes every property and event.
class RegularExpression : public RegularExpressionCustom {
 public:
  explicit RegularExpression(TComponent* owner) : RegularExpressionCustom(owner) {}

  // Class reference: creates instances and lists the published properties.
  static const Framework::TMetaClass ClassInfo;
  // Returns the published properties in declaration order, inherited ones first.
  static const std::vector<Framework::PropertyInfo>& PublishedProperties();
};

}  // namespace RegexComponent

namespace Regularexpression {
// Puts RegularExpression on the palette page "RegExp".
void Register();
}  // namespace Regularexpression
