#include "component/RegularExpression.h"

#include "component/PublishedProperties.h"
#include "package/Registry.h"

namespace RegexComponent {
namespace {

TComponent* Create(TComponent* owner) { return new RegularExpression(owner); }

}  // namespace

const std::vector<Framework::PropertyInfo>& RegularExpression::PublishedProperties() {
  static const std::vector<Framework::PropertyInfo> properties = WithInheritedProperties({
      kMatchOptionsProperty,
      kExpressionOptionsProperty,
      kExpressionProperty,
      {"FormatString", "AnsiString", ""},
      {"DirectoryRecursion", "bool", "False"},
      {"MergeCopy", "bool", "False"},
      {"StringToMatch", "AnsiString", ""},
      {"FilesToMatch", "AnsiString", ""},
      {"OnMatching", "MatchingEvent", ""},
      {"OnSearching", "MatchingEvent", ""},
      {"OnGrepping", "GreppingEvent", ""},
      {"OnGreppingFiles", "GreppingFilesEvent", ""},
      {"OnFindFiles", "FindFilesEvent", ""},
  });
  return properties;
}

const Framework::TMetaClass RegularExpression::ClassInfo = {
    "RegularExpression", "RegularExpression", &Create, &RegularExpression::PublishedProperties};

}  // namespace RegexComponent

void Regularexpression::Register() {
  const Framework::TComponentClass classes[] = {&RegexComponent::RegularExpression::ClassInfo};
  Framework::RegisterComponents("RegExp", classes, 0);
}
