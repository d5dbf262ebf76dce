#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <RegexComponent/framework/Component.h>

// The framework's text form files: one component's published properties as
//
//   object RegularExpression1: RegularExpression
//     ExpressionOptions = [CharacterClasses, Intervals, BackReferences, Extended]
//     Expression = 'it''s'#13#10'next line'
//     DirectoryRecursion = True
//     OnGrepping = LogMatch
//   end
//
// A form stores only the properties whose value differs from a new instance's.
// Strings are quoted with ', a quote is doubled, and bytes outside printable
// ASCII are written as #NN (decimal) joined to the quoted parts; a long string
// goes on several lines joined by '+'. Sets list their element names in
// brackets, booleans are True or False, and events name a handler from a table
// that the owner provides.

namespace Framework {

// A form could not be written or read. what() says why and, when the fault is
// tied to a line of the text, starts with "line N: ".
class FormError : public std::runtime_error {
 public:
  FormError(int line, const std::string& message);
  // Returns the 1-based line of the fault, or 0 when it concerns no line.
  int Line() const { return line_; }

 private:
  int line_;
};

// The event handlers an owner offers to its forms, by name. Readers resolve a
// stored handler name here; writers look up the name of an assigned handler.
class EventHandlers {
 public:
  // Adds `handler` (a Closure, e.g. a GreppingEvent) under `name`, replacing
  // any handler of that name. Names are identifiers and compare without
  // regard to case.
  template <typename Event>
  void Add(const std::string& name, const Event& handler) {
    Entry entry{name, std::any(handler), [handler](const std::any& value) {
                  const Event* other = std::any_cast<Event>(&value);
                  return other != nullptr && *other == handler;
                }};
    Put(std::move(entry));
  }

  // Returns the handler named `name`, or null when there is none. The pointer
  // stays valid until the table is changed.
  const std::any* Find(std::string_view name) const;
  // Returns the name under which `handler` (a closure in a std::any) was
  // added, or the empty string when it is not in the table.
  std::string NameOf(const std::any& handler) const;

 private:
  struct Entry {
    std::string name;
    std::any handler;
    std::function<bool(const std::any&)> equals;
  };
  void Put(Entry entry);

  std::vector<Entry> entries_;
};

// A value as it stands in the text, before it is checked against a property.
struct FormValue {
  enum class Kind { String, Identifier, Integer, Set };
  Kind kind = Kind::String;
  std::string text;                   // String: the bytes; Identifier: the name
  long long integer = 0;              // Integer
  std::vector<std::string> elements;  // Set: the element names as written
};

// One form parsed but not yet applied to a component.
struct FormObject {
  struct Property {
    std::string name;
    FormValue value;
    int line = 0;
  };
  std::string name;  // empty for an unnamed object
  std::string className;
  std::vector<Property> properties;
};

// Returns true when `a` and `b` name the same thing: names in forms (classes,
// properties, set elements, handlers) compare without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// Returns the published property of `cls` named `name` (see SameName), or
// null when it has none.
const PropertyInfo* FindProperty(const TMetaClass& cls, std::string_view name);

// Returns the set value holding the elements of the set property `info` that
// `names` name (see SameName). Throws FormError (for `line`, 0 for none) when
// a name is not an element of the property.
SetBits ElementBits(const PropertyInfo& info, const std::vector<std::string>& names, int line = 0);

// The longest line a reader accepts, in bytes; writers stay well below it.
inline constexpr std::size_t kMaxFormLineLength = 1024;

// Returns the text form of `component`, which must be an instance of `cls`.
// Throws FormError when the component's name is not an identifier, when an
// assigned event handler has no name in `handlers`, or when a set holds a bit
// that names no element.
std::string WriteForm(const TComponent& component, const TMetaClass& cls,
                      const EventHandlers& handlers);

// Parses a form text (any bytes). Returns the object it describes; checks the
// syntax only. Throws FormError for malformed or truncated text, overlong
// lines and bytes that belong nowhere.
FormObject ParseForm(std::string_view text);
// The same, reading `in` one line at a time: it stops at the first bad line
// (an overlong one after kMaxFormLineLength + 1 bytes of it) and holds one
// line besides the values parsed so far. A read error is a FormError.
FormObject ParseForm(std::istream& in);

// Assigns the properties of `form` to `component`, an instance of `cls`,
// through their writers while the component is in the csLoading state, and
// gives it the form's name. Throws FormError, leaving `component` unchanged,
// when the form names another class, an unknown property, an unknown set
// element or handler, or a value of the wrong kind.
void LoadForm(const FormObject& form, TComponent& component, const TMetaClass& cls,
              const EventHandlers& handlers);

// ParseForm followed by LoadForm.
void ReadForm(std::string_view text, TComponent& component, const TMetaClass& cls,
              const EventHandlers& handlers);

}  // namespace Framework
