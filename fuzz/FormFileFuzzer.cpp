// Fuzzes the form-file reader with arbitrary bytes. Every input must end in
// one of two ways: a FormError with a message, leaving the component as it
// was, or a loaded component that writes itself back to a form which loads
// into a new component unchanged. Nothing else may escape, crash or leak.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/framework/FormFile.h>

namespace {

using Framework::EventHandlers;
using Framework::FormError;
using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;
using RegexComponent::RegularExpression;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "form reader: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// One handler of every event type, offered to the forms by name.
struct Handlers {
  void Match(Framework::TObject*, const CPPStringArray&, unsigned, unsigned) {}
  void Grep(Framework::TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {}
  void GrepFiles(Framework::TObject*, Framework::AnsiString, const CPPStringArray&,
                 CPPUnsignedArray, bool&) {}
  void Find(Framework::TObject*, Framework::AnsiString, bool&) {}
};

const EventHandlers& Table() {
  static Handlers handlers;
  static const EventHandlers table = [] {
    EventHandlers t;
    t.Add("LogMatch", RegexComponent::MatchingEvent::Bind<&Handlers::Match>(&handlers));
    t.Add("LogGrep", RegexComponent::GreppingEvent::Bind<&Handlers::Grep>(&handlers));
    t.Add("LogFile", RegexComponent::GreppingFilesEvent::Bind<&Handlers::GrepFiles>(&handlers));
    t.Add("LogFound", RegexComponent::FindFilesEvent::Bind<&Handlers::Find>(&handlers));
    return t;
  }();
  return table;
}

const Framework::TMetaClass& kClass = RegularExpression::ClassInfo;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegularExpression component(nullptr);
  component.SetExpression("untouched");
  const std::string before = Framework::WriteForm(component, kClass, Table());
  try {
    Framework::ReadForm(text, component, kClass, Table());
  } catch (const FormError& error) {
    if (std::string(error.what()).empty()) Fail("an error without a message", std::string(text));
    const std::string after = Framework::WriteForm(component, kClass, Table());
    if (after != before) Fail("a failed read changed the component", after);
    return 0;
  }
  // Loaded: what it saves loads again into the same state.
  const std::string saved = Framework::WriteForm(component, kClass, Table());
  RegularExpression again(nullptr);
  try {
    Framework::ReadForm(saved, again, kClass, Table());
  } catch (const FormError& error) {
    Fail("a saved form does not load", saved + error.what());
  }
  if (Framework::WriteForm(again, kClass, Table()) != saved)
    Fail("a saved form loads differently", saved);
  return 0;
}
