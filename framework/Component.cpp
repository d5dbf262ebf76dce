/*
 * Keeps an ownership tree of components: a component given an owner registers itself in that
 * owner's list, and destroying a component first deletes everything it owns, then unregisters
 * itself from its own owner. It also builds, once, the descriptors for Name and Tag, whose read
 * and write functions let the form code get and set those fields.
 */
#include <RegexComponent/framework/Component.h>

#include <algorithm>

namespace Framework {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->InsertComponent(this);
}

// Each child's destructor calls RemoveComponent on this component, which shrinks owned_, so the
// loop ends once every child is gone.
TComponent::~TComponent() {
  // Destroy owned components last-created first; each one leaves owned_ itself.
  while (!owned_.empty()) delete owned_.back();
  // Runs after the children are deleted, so the owner's list never points at a half-destroyed
  // child.
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) { owned_.push_back(component); }

void TComponent::RemoveComponent(TComponent* component) {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), component), owned_.end());
}

const std::vector<PropertyInfo>& TComponent::InheritedProperties() {
  static const std::vector<PropertyInfo> properties = [] {
    PropertyInfo name;
    name.name = "Name";
    name.type = "AnsiString";
    name.kind = PropertyKind::Text;
    name.storedDefault = AnsiString();
    name.read = [](const TComponent& c) -> PropertyValue { return c.Name; };
    name.write = [](TComponent& c, const PropertyValue& v) { c.Name = std::get<AnsiString>(v); };
    PropertyInfo tag;
    tag.name = "Tag";
    tag.type = "int";
    tag.declaredDefault = "0";
    tag.kind = PropertyKind::Integer;
    tag.storedDefault = 0;
    tag.read = [](const TComponent& c) -> PropertyValue { return c.Tag; };
    tag.write = [](TComponent& c, const PropertyValue& v) { c.Tag = std::get<int>(v); };
    return std::vector<PropertyInfo>{name, tag};
  }();
  return properties;
}

}  // namespace Framework
