/*
 * Describes the RegularExpressionInterface class to the component framework and registers it under
 * "RegExp". Its metaclass publishes only the expression options and the expression, after the base
 * component's properties.
 */
#include <RegexComponent/RegularExpressionInterface.h>

#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/internal/PublishedProperties.h>

namespace RegexComponent {
namespace {

TComponent* Create(TComponent* owner) { return new RegularExpressionInterface(owner); }

}  // namespace

const std::vector<Framework::PropertyInfo>& RegularExpressionInterface::PublishedProperties() {
  // Built once, on the first call; the base's properties come first and the two own ones follow in
  // this order.
  static const std::vector<Framework::PropertyInfo> properties =
      internal::WithInheritedProperties({internal::published::ExpressionOptionsProperty(),
                                         internal::published::ExpressionProperty()});
  return properties;
}

const Framework::TMetaClass RegularExpressionInterface::ClassInfo = {
    "RegularExpressionInterface", "RegularExpressionInterface", &Create,
    &RegularExpressionInterface::PublishedProperties};

}  // namespace RegexComponent

void Regularexpressioninterface::Register() {
  const Framework::TComponentClass classes[] = {
      &RegexComponent::RegularExpressionInterface::ClassInfo};
  Framework::RegisterComponents("RegExp", classes, 0);
}
