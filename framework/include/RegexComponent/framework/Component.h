#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <RegexComponent/framework/AnsiString.h>
#include <RegexComponent/framework/SmallSet.h>

namespace Framework {

class TComponent;

// Root of the framework's class tree; `Sender` of every event.
class TObject {
 public:
  virtual ~TObject() = default;
};

// How a published property's value is streamed.
enum class PropertyKind { Text, Boolean, Integer, Set, Event };

// A small set's value seen without its element type: element n is bit n.
struct SetBits {
  std::uint16_t bits = 0;
  friend bool operator==(SetBits a, SetBits b) { return a.bits == b.bits; }
  friend bool operator!=(SetBits a, SetBits b) { return a.bits != b.bits; }
};

// The value of a published property of kind Text, Boolean, Integer or Set, in
// that order of alternatives.
using PropertyValue = std::variant<AnsiString, bool, int, SetBits>;

// What the designer and the form files know of one published property. The
// accessors take the component as a TComponent so that streaming code stays
// generic; each is only ever called with an instance of a class that
// publishes the property.
struct PropertyInfo {
  std::string name;
  std::string type;             // framework type name, e.g. "AnsiString", "bool"
  std::string declaredDefault;  // the declared default as the designer shows it
  PropertyKind kind = PropertyKind::Text;
  // Set properties: the element names, by ordinal.
  std::vector<std::string> elements;
  // The value a form file leaves out: what a new instance holds. For the
  // option sets that is the constructor's set, not the declared default.
  PropertyValue storedDefault;
  // Value accessors, for every kind but Event. `write` goes through the
  // property's writer, as the framework does when it loads a form.
  std::function<PropertyValue(const TComponent&)> read;
  std::function<void(TComponent&, const PropertyValue&)> write;
  // Event accessors: the typed closure (e.g. a GreppingEvent) in a std::any,
  // empty when no handler is assigned. `writeEvent` throws std::bad_any_cast
  // when the closure is not of the event's type.
  std::function<std::any(const TComponent&)> readEvent;
  std::function<void(TComponent&, const std::any&)> writeEvent;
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

// States a component can be in besides normal use.
enum TComponentStateFlag {
  csLoading  // a form reader is assigning the stored properties
};
using TComponentState = Set<TComponentStateFlag, csLoading, csLoading>;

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

  TComponentState ComponentState() const { return state_; }
  // Form readers set csLoading while they assign stored properties: writers
  // that keep a value consistent with the one before then store it as it
  // stands, so that a form loads exactly what was saved.
  void SetLoading(bool loading) {
    if (loading) {
      state_ << csLoading;
    } else {
      state_ >> csLoading;
    }
  }

  // The two properties every component publishes, ahead of its own.
  static const std::vector<PropertyInfo>& InheritedProperties();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> owned_;
  TComponentState state_;
};

}  // namespace Framework
