#pragma once

#include <vector>

#include "package/Component.h"

namespace RegexComponent {

// Descriptions shared by both registered classes. Every published property
// of the component declares the default 0 (empty set, False, empty text).
inline const Framework::PropertyInfo kMatchOptionsProperty = {"MatchOptions", "Set<Matches>", "[]"};
inline const Framework::PropertyInfo kExpressionOptionsProperty = {"ExpressionOptions", "Set<Options>",
                                                                   "[]"};
inline const Framework::PropertyInfo kExpressionProperty = {"Expression", "AnsiString", ""};

// Returns the component base's published properties followed by `own`.
inline std::vector<Framework::PropertyInfo> WithInheritedProperties(
    std::vector<Framework::PropertyInfo> own) {
  std::vector<Framework::PropertyInfo> all = Framework::TComponent::InheritedProperties();
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

}  // namespace RegexComponent
