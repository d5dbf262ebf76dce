#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <RegexComponent/RegularExpressionCustom.h>
#include <RegexComponent/framework/FormFile.h>
#include <RegexComponent/framework/Registry.h>
#include "tools/rxc/TextJson.h"
#include "tools/rxc/designer/Designer.h"

namespace rxc {
struct OperationRow;
}

namespace rxc::designer {

// A request the designer refuses: Status() is the HTTP status of the answer,
// what() the reason shown to the person.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// Returns the palette class named `name`, or null.
const Framework::TMetaClass* FindPaletteClass(const Framework::Palette& palette,
                                              std::string_view name);

// One component on a designer page, with the handler names its form gave.
// Every operation goes through the component's own properties and methods;
// this class only translates between them and JSON. Not thread-safe: the
// caller holds the page's lock.
class DesignedComponent {
 public:
  // A new component of `cls`, which must create a RegularExpressionCustom,
  // named as a designer names the first component of its class.
  DesignedComponent(const Framework::TMetaClass& cls, const Limits& limits);
  ~DesignedComponent();
  DesignedComponent(const DesignedComponent&) = delete;
  DesignedComponent& operator=(const DesignedComponent&) = delete;

  // A component of the class that the form text names, loaded from it.
  // Throws RequestError: 400 for a form that does not parse or load or names
  // a class that is not on the palette, 413 for a text over the limits.
  static std::unique_ptr<DesignedComponent> FromForm(std::string_view text,
                                                     const Framework::Palette& palette,
                                                     const Limits& limits);

  const Framework::TMetaClass& Class() const { return cls_; }
  // Returns the component's Name, which names its form.
  std::string Name() const { return component_->Name.c_str(); }

  // Returns {"class","unit","properties":[{"name","type","kind","default",
  // "elements" (sets),"value"}]}, the published properties as they stand.
  Json State() const;
  // Writes {"Property": value, ...} through the property writers, in the
  // order given. Throws RequestError (400, 413) and writes nothing when any
  // name or value is refused.
  void WriteProperties(const Json& values);
  // Runs {"operations":["search","format","grep","merge","match","matchall"]}
  // (the operations of a live view, "search","format","grep","merge", when
  // absent; kOperations says which a page offers and in what order) and
  // returns the expression's state and each operation's outcome with the
  // events it raised. An engine's failure is reported in the answer. Throws
  // RequestError (400) for an unknown or repeated operation.
  Json Run(const Json& request);
  // Returns the component in the framework's text form format. Throws
  // RequestError (422) when it cannot be written, e.g. for a bad name.
  std::string SaveForm() const;

 private:
  struct HandlerStub;
  class EventLog;

  DesignedComponent(const Framework::TMetaClass& cls, const Limits& limits,
                    std::unique_ptr<Framework::TComponent> component);
  Framework::PropertyValue ValueFromJson(const Framework::PropertyInfo& info,
                                         const Json& value) const;
  Json ValueToJson(const Framework::PropertyInfo& info) const;
  void CheckTextLimits() const;
  void AddHandlerName(const std::string& eventType, const std::string& name);
  Json ExpressionState();
  Json RunOperation(const OperationRow& op, EventLog& log);
  Json EventsOutcome(const OperationRow& op, EventLog& log);
  Json FormatOutcome();
  Json MergeOutcome(EventLog& log);

  const Framework::TMetaClass& cls_;
  Limits limits_;
  std::unique_ptr<Framework::TComponent> component_;
  RegexComponent::RegularExpressionCustom& custom_;
  std::deque<HandlerStub> stubs_;  // stable addresses: the closures point at them
  Framework::EventHandlers handlers_;
};

}  // namespace rxc::designer
