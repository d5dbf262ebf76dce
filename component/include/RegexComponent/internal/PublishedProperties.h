/*
 * Builds the property descriptions that both registered classes publish for the component. Each
 * description pairs a name, a type text, a declared default and a kind with a stored default and a
 * read and write function. Those functions cast the framework component to RegularExpressionCustom
 * and go through its accessors. Set properties travel as SetBits built from a set's Bits(), and
 * event properties travel as std::any wrapping the handler closure. WithInheritedProperties puts
 * the framework base's list in front of a class's own list.
 */
#pragma once

#include <any>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <RegexComponent/OptionElements.h>
#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/Component.h>

namespace RegexComponent::internal {

// Descriptions and accessors shared by both registered classes. Every
// published property of the component declares the default 0 (empty set,
// False, empty text); what a form leaves out is a new instance's value.
namespace published {

using Custom = RegularExpressionCustom;
using Framework::PropertyInfo;
using Framework::PropertyKind;
using Framework::PropertyValue;
using Framework::SetBits;

// The cast is unchecked, so every read and write below requires the component to really be a
// RegularExpressionCustom.
inline const Custom& AsCustom(const TComponent& c) { return static_cast<const Custom&>(c); }
inline Custom& AsCustom(TComponent& c) { return static_cast<Custom&>(c); }

// Fills only the fields common to every kind; callers add storedDefault and the accessors.
inline PropertyInfo Described(const char* name, const char* type, const char* declaredDefault,
                              PropertyKind kind) {
  PropertyInfo info;
  info.name = name;
  info.type = type;
  info.declaredDefault = declaredDefault;
  info.kind = kind;
  return info;
}

// A text property read and written through a Get.../Set... pair.
template <AnsiString (Custom::*Get)() const, void (Custom::*Set)(AnsiString)>
PropertyInfo TextProperty(const char* name) {
  PropertyInfo info = Described(name, "AnsiString", "", PropertyKind::Text);
  info.storedDefault = AnsiString();
  // The lambdas capture nothing: Get and Set are template arguments, so each instantiation yields
  // its own plain function.
  info.read = [](const TComponent& c) -> PropertyValue { return (AsCustom(c).*Get)(); };
  // std::get throws std::bad_variant_access when the value holds something other than AnsiString.
  info.write = [](TComponent& c, const PropertyValue& v) {
    (AsCustom(c).*Set)(std::get<AnsiString>(v));
  };
  return info;
}

template <bool (Custom::*Get)() const, void (Custom::*Set)(bool)>
PropertyInfo BooleanProperty(const char* name) {
  PropertyInfo info = Described(name, "bool", "False", PropertyKind::Boolean);
  info.storedDefault = false;
  info.read = [](const TComponent& c) -> PropertyValue { return (AsCustom(c).*Get)(); };
  info.write = [](TComponent& c, const PropertyValue& v) { (AsCustom(c).*Set)(std::get<bool>(v)); };
  return info;
}

// An event property: the closure field itself, of type Event.
template <typename Event, Event Custom::*Field>
PropertyInfo EventProperty(const char* name, const char* type) {
  PropertyInfo info = Described(name, type, "", PropertyKind::Event);
  // A handler that is not set reads as an empty std::any, so callers test has_value() rather than
  // the closure.
  info.readEvent = [](const TComponent& c) -> std::any {
    const Event& handler = AsCustom(c).*Field;
    return handler ? std::any(handler) : std::any();
  };
  info.writeEvent = [](TComponent& c, const std::any& handler) {
    // An empty any clears the field; an any holding a type other than Event makes any_cast throw
    // std::bad_any_cast.
    AsCustom(c).*Field = handler.has_value() ? std::any_cast<const Event&>(handler) : Event();
  };
  return info;
}

// The element names of a published set, in ordinal order, from its table.
template <typename Rows>
std::vector<std::string> ElementNames(const Rows& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.emplace_back(row.name);
  return names;
}

inline PropertyInfo MatchOptionsProperty() {
  PropertyInfo info = Described("MatchOptions", "Set<Matches>", "[]", PropertyKind::Set);
  info.elements = ElementNames(kMatchElements);
  // The declared default is "[]", but the stored default is the set a new instance starts with.
  info.storedDefault = SetBits{Custom::DefaultMatchOptions().Bits()};
  info.read = [](const TComponent& c) -> PropertyValue {
    return SetBits{AsCustom(c).GetMatchOptions().Bits()};
  };
  info.write = [](TComponent& c, const PropertyValue& v) {
    // Writing goes through SetMatches, so the stored set follows ApplyMatchRules rather than the
    // raw bits; for example, bits naming no restriction element still leave MatchDefault present.
    AsCustom(c).SetMatches(Custom::MatchSet::FromBits(std::get<SetBits>(v).bits));
  };
  return info;
}

inline PropertyInfo ExpressionOptionsProperty() {
  PropertyInfo info = Described("ExpressionOptions", "Set<Options>", "[]", PropertyKind::Set);
  info.elements = ElementNames(kOptionElements);
  info.storedDefault = SetBits{Custom::DefaultExpressionOptions().Bits()};
  info.read = [](const TComponent& c) -> PropertyValue {
    return SetBits{AsCustom(c).GetExpressionOptions().Bits()};
  };
  info.write = [](TComponent& c, const PropertyValue& v) {
    // SetOptions keeps Basic, Extended and Normal in step with their members, so reading back may
    // not return the bits written.
    AsCustom(c).SetOptions(Custom::OptionSet::FromBits(std::get<SetBits>(v).bits));
  };
  return info;
}

inline PropertyInfo ExpressionProperty() {
  return TextProperty<&Custom::GetExpression, &Custom::SetExpression>("Expression");
}

}  // namespace published

// Returns the component base's published properties followed by `own`.
inline std::vector<Framework::PropertyInfo> WithInheritedProperties(
    std::vector<Framework::PropertyInfo> own) {
  std::vector<Framework::PropertyInfo> all = Framework::TComponent::InheritedProperties();
  // Own entries are moved in after the base's, so the base properties always come first in the
  // list.
  all.insert(all.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  return all;
}

}  // namespace RegexComponent::internal
