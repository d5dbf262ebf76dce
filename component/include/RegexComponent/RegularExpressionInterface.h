#pragma once

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

// The registered component that publishes only the expression and its syntax
// options; everything else stays reachable from code.
class RegularExpressionInterface : public RegularExpressionCustom {
 public:
  explicit RegularExpressionInterface(TComponent* owner) : RegularExpressionCustom(owner) {}

  // Class reference: creates instances and lists the published properties.
  static const Framework::TMetaClass ClassInfo;
  // Returns the published properties in declaration order, inherited ones first.
  static const std::vector<Framework::PropertyInfo>& PublishedProperties();
};

}  // namespace RegexComponent

namespace Regularexpressioninterface {
// Puts RegularExpressionInterface on the palette page "RegExp".
void Register();
}  // namespace Regularexpressioninterface
