#pragma once

#include <memory>
#include <string>
#include <vector>

#include "package/AnsiString.h"

namespace Framework {

class TComponent;

// Root of the framework's class tree; `Sender` of every event.
class TObject {
 public:
  virtual ~TObject() = default;
};

// What the designer and the form files know of one published property.
struct PropertyInfo {
  std::string name;
  std::string type;           // framework type name, e.g. "AnsiString", "bool"
  std::string declaredDefault;  // the declared default as the designer shows it
};

// A class reference: creates an instance through the virtual constructor and
// describes the class to the designer.
struct TMetaClass {
  const char* className;
  const char* unitName;
  // Returns a new instance owned by `owner` (or by the caller when owner is null).
  TComponent* (*create)(TComponent* owner);
  // The published properties in declaration order, the inherited ones first.
  const std::vector<PropertyInfo>& (*publishedProperties)();
};
using TComponentClass = const TMetaClass*;

// The framework's component base: an owner destroys the components it owns
// when it is destroyed itself; a component destroyed first leaves its owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  // Returns the components this one owns, in the order they were created.
  const std::vector<TComponent*>& Components() const { return owned_; }

  AnsiString Name;
  int Tag = 0;

  // The two properties every component publishes, ahead of its own.
  static const std::vector<PropertyInfo>& InheritedProperties();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> owned_;
};

}  // namespace Framework
