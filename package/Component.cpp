/*
 * Enters each component in its owner's list from construction to destruction, so an owner deletes
 * the components it owns newest first, and supplies the two properties every component publishes.
 */
#include "package/Component.h"

#include <algorithm>

namespace Framework {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
  // Destroy owned components last-created first; each one leaves owned_ itself.
  while (!owned_.empty()) delete owned_.back();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) { owned_.push_back(component); }

void TComponent::RemoveComponent(TComponent* component) {
  // Drops every entry equal to the pointer; a pointer not in the list leaves it unchanged.
  owned_.erase(std::remove(owned_.begin(), owned_.end(), component), owned_.end());
}

const std::vector<PropertyInfo>& TComponent::InheritedProperties() {
  static const std::vector<PropertyInfo> properties = {
      {"Name", "AnsiString", ""},
      {"Tag", "int", "0"},
  };
  return properties;
}

}  // namespace Framework
