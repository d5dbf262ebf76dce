/*
 * Backs one designer page's component: it creates the component or loads it from form text, keeps
 * a stub for each event handler name the form gives, and turns published properties into JSON and
 * back. Run swaps the component's matching, searching and grepping events for an EventLog that
 * records them as JSON, then hands each requested operation to EventsOutcome, FormatOutcome or
 * MergeOutcome. Merge runs only after a grep that records nothing has measured its output against
 * the limits. Every refusal is thrown as a RequestError that carries an HTTP status.
 */
#include "tools/rxc/designer/DesignedComponent.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

#include "tools/rxc/Operations.h"

namespace rxc::designer {
namespace {

using Framework::PropertyInfo;
using Framework::PropertyKind;
using Framework::PropertyValue;
using Framework::SetBits;
using RegexComponent::AnsiString;
using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;
using RegexComponent::RegularExpressionCustom;
using RegexComponent::TObject;

// The operations a page may run, in the order of their places on the page.
const std::vector<const OperationRow*>& PageOperations() {
  // Built once, on the first call, from kOperations: rows whose page.run is not None are kept and
  // sorted by page.place. Initialization of a function-local static is thread-safe in C++11, so
  // concurrent first calls are fine.
  static const std::vector<const OperationRow*> kRows = [] {
    std::vector<const OperationRow*> rows;
    for (const OperationRow& row : kOperations) {
      if (row.page.run != PageRun::None) rows.push_back(&row);
    }
    std::sort(rows.begin(), rows.end(), [](const OperationRow* a, const OperationRow* b) {
      return a->page.place < b->page.place;
    });
    return rows;
  }();
  return kRows;
}

// Linear search by exact name. It returns null for an unknown name, which Run turns into a 400
// that lists PageOperationNames.
const OperationRow* FindPageOperation(const std::string& name) {
  for (const OperationRow* row : PageOperations()) {
    if (name == row->name) return row;
  }
  return nullptr;
}

// Names in page order, used only to tell the person which operations exist.
std::vector<std::string> PageOperationNames() {
  std::vector<std::string> names;
  for (const OperationRow* row : PageOperations()) names.emplace_back(row->name);
  return names;
}

// The final return covers a value outside the listed enumerators.
const char* KindName(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Text:
      return "text";
    case PropertyKind::Boolean:
      return "boolean";
    case PropertyKind::Integer:
      return "integer";
    case PropertyKind::Set:
      return "set";
    case PropertyKind::Event:
      return "event";
  }
  return "unknown";
}

// Puts ", " between names, so {"a","b"} gives "a, b" and an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return list;
}

// The most bytes the designer takes for the text property `info`.
std::size_t TextLimit(const PropertyInfo& info, const Limits& limits) {
  // Only the property named exactly FormatString gets maxFormatBytes (1024 by default). Every
  // other text property gets maxTextBytes (64 KiB by default).
  return info.name == "FormatString" ? limits.maxFormatBytes : limits.maxTextBytes;
}

// The dynamic_cast checks that the palette class really created a RegularExpressionCustom. Any
// other class is refused with a 400 that names it, so custom_ always refers to a live object of
// that type.
RegularExpressionCustom& AsCustom(Framework::TComponent& component, const char* className) {
  auto* custom = dynamic_cast<RegularExpressionCustom*>(&component);
  if (custom == nullptr) {
    throw RequestError(400, std::string("the designer drives regular-expression components; ") +
                                className + " is not one");
  }
  return *custom;
}

// Swaps the component's subject-text events for the designer's own while an
// operation runs, and gives the form's handlers back on every way out.
class EventSwap {
 public:
  // Each std::exchange saves the form's handler and installs the log's in one step. OnSearching
  // gets the same MatchingEvent as OnMatching, so both kinds of event land in EventLog::Matching.
  EventSwap(RegularExpressionCustom& component, RegexComponent::MatchingEvent matching,
            RegexComponent::GreppingEvent grepping)
      : component_(component),
        matching_(std::exchange(component.OnMatching, matching)),
        searching_(std::exchange(component.OnSearching, matching)),
        grepping_(std::exchange(component.OnGrepping, grepping)) {}
  // Restores all three handlers on normal return and on unwinding, so the form's handler names are
  // bound again before the next SaveForm.
  ~EventSwap() {
    component_.OnMatching = matching_;
    component_.OnSearching = searching_;
    component_.OnGrepping = grepping_;
  }
  EventSwap(const EventSwap&) = delete;
  EventSwap& operator=(const EventSwap&) = delete;

 private:
  RegularExpressionCustom& component_;
  RegexComponent::MatchingEvent matching_;
  RegexComponent::MatchingEvent searching_;
  RegexComponent::GreppingEvent grepping_;
};

}  // namespace

// Walks every palette page in order and returns the first class whose className equals `name`. It
// returns null when no page has one.
const Framework::TMetaClass* FindPaletteClass(const Framework::Palette& palette,
                                              std::string_view name) {
  for (const auto& [page, classes] : palette) {
    for (Framework::TComponentClass cls : classes) {
      if (name == cls->className) return cls;
    }
  }
  return nullptr;
}

// A handler that a form names. The designer keeps the name so that the form
// saves as it came; the code belongs to the application, so the stub does
// nothing, and while the designer runs an operation its own log stands in.
struct DesignedComponent::HandlerStub {
  // The bool& continue flags are left as the component set them, so a stub never stops a grep or a
  // file search.
  void Matching(TObject*, const CPPStringArray&, unsigned, unsigned) {}
  void Grepping(TObject*, const CPPStringArray&, unsigned, unsigned, bool&) {}
  void GreppingFiles(TObject*, AnsiString, const CPPStringArray&, CPPUnsignedArray, bool&) {}
  void FindFiles(TObject*, AnsiString, bool&) {}
  // Leaves the replacement as Merge preset it: FormatString's expansion.
  void Replacing(TObject*, const CPPStringArray&, unsigned, unsigned, std::string&, bool&) {}
};

// Collects the events of the operations of one run, as the page lists them.
// Texts of Parts longer than kShownBytes are cut (the prefix and suffix of
// every match together hold the whole subject), with their full sizes beside
// them. A grep stops when it has listed Limits::maxEvents events or about
// Limits::maxOutputBytes of them. Each grep event also carries Format's text
// for its match; the sum of those texts is what a Merge over the same matches
// produces, which decides whether Merge may run.
class DesignedComponent::EventLog {
 public:
  // The byte cap on each listed part and each formatted text. The full sizes go alongside in
  // partSizes and formatSize.
  static constexpr std::size_t kShownBytes = 200;

  EventLog(RegularExpressionCustom& component, const Limits& limits)
      : component_(component), limits_(limits) {}

  // Starts the events of one operation; `record` false only counts matches
  // and measures their formatted texts.
  void Begin(const char* label, bool record) {
    // Resets every counter so that each operation's truncation flag and byte totals are its own.
    // The subject length is read here because Event derives offsets from it.
    label_ = label;
    record_ = record;
    events_ = Json::array();
    truncated_ = false;
    listedBytes_ = 0;
    formatBytes_ = 0;
    matches_ = 0;
    textSize_ = component_.GetStringToMatch().Length();
  }

  // Matching and searching events are recorded without counting toward maxEvents or
  // maxOutputBytes. Only Grepping checks the limits.
  void Matching(TObject*, const CPPStringArray& parts, unsigned lineIndex, unsigned startOfLine) {
    if (record_) events_.push_back(Event(parts, lineIndex, startOfLine));
  }

  void Grepping(TObject*, const CPPStringArray& parts, unsigned lineIndex, unsigned startOfLine,
                bool& bcontinue) {
    // The check runs before counting. With maxEvents 1000, events 1 to 1000 are logged, and the
    // 1001st sets truncated_ and stops the grep through bcontinue. listedBytes_ is only tested
    // here, so the event that crosses maxOutputBytes is still listed, which is why the byte limit
    // is approximate.
    if (matches_ == limits_.maxEvents || listedBytes_ > limits_.maxOutputBytes) {
      truncated_ = true;
      bcontinue = false;
      return;
    }
    ++matches_;
    // Past the output limit Merge will not run, so the rest need no measuring.
    const bool format =
        !component_.GetFormatString().IsEmpty() && formatBytes_ <= limits_.maxOutputBytes;
    std::string formatted;
    if (format) component_.Format(formatted);
    formatBytes_ += formatted.size();
    // In measuring mode the match has been counted and measured, and nothing is listed.
    if (!record_) return;
    Json event = Event(parts, lineIndex, startOfLine);
    if (format) {
      event["format"] = Shown(formatted);
      event["formatSize"] = formatted.size();
    }
    events_.push_back(std::move(event));
  }

  // Leaves an empty array behind, so a later call does not return the same events again.
  Json TakeEvents() { return std::exchange(events_, Json::array()); }
  bool Truncated() const { return truncated_; }
  std::size_t FormatBytes() const { return formatBytes_; }
  std::size_t TextSize() const { return textSize_; }

 private:
  // Returns the first kShownBytes of `text`, cut before a character that
  // the cut would split.
  Json Shown(const std::string& text) {
    // UTF-8 continuation bytes have the top bits 10, so n steps back until text[n] starts a
    // character. For example, with 201 bytes and a two-byte character at 199–200, n starts at 200,
    // hits a continuation byte, and stops at 199. A text that fits whole is not trimmed. Each
    // shown piece also adds n plus a fixed 16 to listedBytes_.
    std::size_t n = std::min(text.size(), kShownBytes);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    listedBytes_ += n + 16;
    return TextToJson(std::string_view(text).substr(0, n));
  }

  // The match's place in the subject follows from Parts: its last entry is
  // the text after the match, which always reaches the end of the subject.
  Json Event(const CPPStringArray& parts, unsigned lineIndex, unsigned startOfLine) {
    // parts.front() is the match and parts.back() the text after it. For the subject "abcdef"
    // (textSize_ 6) with match "cd" and after "ef", end is 6−2=4 and offset is 4−2=2, length 2.
    // Both subtractions clamp at 0 when the sizes disagree with textSize_.
    const std::size_t match = parts.front().size();
    const std::size_t after = parts.back().size();
    const std::size_t end = textSize_ >= after ? textSize_ - after : 0;
    Json shown = Json::array();
    Json sizes = Json::array();
    for (const std::string& part : parts) {
      shown.push_back(Shown(part));
      sizes.push_back(part.size());
    }
    Json event = Json::object();
    event["event"] = label_;
    event["parts"] = std::move(shown);
    event["partSizes"] = std::move(sizes);
    event["lineIndex"] = lineIndex;
    event["startOfLine"] = startOfLine;
    event["offset"] = end >= match ? end - match : 0;
    event["length"] = match;
    return event;
  }

  RegularExpressionCustom& component_;
  const Limits& limits_;
  const char* label_ = "";
  bool record_ = true;
  Json events_ = Json::array();
  bool truncated_ = false;
  std::size_t listedBytes_ = 0;
  std::size_t formatBytes_ = 0;
  std::size_t matches_ = 0;
  std::size_t textSize_ = 0;
};

// Delegates with a freshly created component, then names it after its class plus "1", so class
// TFoo gives TFoo1.
DesignedComponent::DesignedComponent(const Framework::TMetaClass& cls, const Limits& limits)
    : DesignedComponent(cls, limits, std::unique_ptr<Framework::TComponent>(cls.create(nullptr))) {
  component_->Name = (std::string(cls.className) + "1").c_str();
}

// custom_ is declared after component_, so AsCustom sees the owned object. If AsCustom throws, the
// already-built component_ is destroyed.
DesignedComponent::DesignedComponent(const Framework::TMetaClass& cls, const Limits& limits,
                                     std::unique_ptr<Framework::TComponent> component)
    : cls_(cls),
      limits_(limits),
      component_(std::move(component)),
      custom_(AsCustom(*component_, cls.className)) {}

DesignedComponent::~DesignedComponent() = default;

std::unique_ptr<DesignedComponent> DesignedComponent::FromForm(std::string_view text,
                                                               const Framework::Palette& palette,
                                                               const Limits& limits) {
  try {
    // ParseForm and LoadForm report problems as FormError, which the catch below turns into a 400.
    const Framework::FormObject form = Framework::ParseForm(text);
    const Framework::TMetaClass* cls = FindPaletteClass(palette, form.className);
    // The error lists the class name of every class on every palette page.
    if (cls == nullptr) {
      std::vector<std::string> names;
      for (const auto& [page, classes] : palette) {
        for (Framework::TComponentClass c : classes) names.emplace_back(c->className);
      }
      throw RequestError(
          400, "the form holds a " + form.className + "; the palette has " + JoinNames(names));
    }
    std::unique_ptr<DesignedComponent> designed(new DesignedComponent(
        *cls, limits, std::unique_ptr<Framework::TComponent>(cls->create(nullptr))));
    // Handler names are registered before LoadForm so the loader can resolve identifier values of
    // event properties. Unknown names and properties of other kinds are left to LoadForm.
    for (const Framework::FormObject::Property& p : form.properties) {
      const PropertyInfo* info = Framework::FindProperty(*cls, p.name);
      if (info != nullptr && info->kind == PropertyKind::Event &&
          p.value.kind == Framework::FormValue::Kind::Identifier) {
        designed->AddHandlerName(info->type, p.value.text);
      }
    }
    Framework::LoadForm(form, *designed->component_, *cls, designed->handlers_);
    // Form text bypasses ValueFromJson's per-value checks, so the limits are checked after
    // loading. The 413 is a RequestError, not a FormError, so it passes through the catch
    // unchanged.
    designed->CheckTextLimits();
    return designed;
  } catch (const Framework::FormError& e) {
    throw RequestError(400, std::string("the form does not load: ") + e.what());
  }
}

// The stub is appended to the deque before the type is checked. emplace_back on a deque keeps
// earlier elements' addresses, which the bound closures rely on.
void DesignedComponent::AddHandlerName(const std::string& eventType, const std::string& name) {
  HandlerStub* stub = &stubs_.emplace_back();
  if (eventType == "MatchingEvent") {
    handlers_.Add(name, RegexComponent::MatchingEvent::Bind<&HandlerStub::Matching>(stub));
  } else if (eventType == "GreppingEvent") {
    handlers_.Add(name, RegexComponent::GreppingEvent::Bind<&HandlerStub::Grepping>(stub));
  } else if (eventType == "GreppingFilesEvent") {
    handlers_.Add(name,
                  RegexComponent::GreppingFilesEvent::Bind<&HandlerStub::GreppingFiles>(stub));
  } else if (eventType == "FindFilesEvent") {
    handlers_.Add(name, RegexComponent::FindFilesEvent::Bind<&HandlerStub::FindFiles>(stub));
  } else if (eventType == "ReplacingEvent") {
    handlers_.Add(name, RegexComponent::ReplacingEvent::Bind<&HandlerStub::Replacing>(stub));
  }
  // A type the designer does not know gets no handler: the form reader then
  // says which handler is missing.
}

Json DesignedComponent::ValueToJson(const PropertyInfo& info) const {
  if (info.kind == PropertyKind::Event) {
    // The name is looked up from the closure now bound. When handlers_ knows no name for it, the
    // value is JSON null.
    const std::string name = handlers_.NameOf(info.readEvent(*component_));
    return name.empty() ? Json(nullptr) : Json(name);
  }
  const PropertyValue value = info.read(*component_);
  // A variant holding none of the first three alternatives is a SetBits.
  if (const auto* text = std::get_if<AnsiString>(&value)) return TextToJson(text->c_str());
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<int>(&value)) return *number;
  Json elements = Json::array();
  const std::uint16_t bits = std::get<SetBits>(value).bits;
  for (std::size_t i = 0; i < info.elements.size(); ++i) {
    // Bit i selects elements[i]. With bits 0b101 and elements {A,B,C} the value is ["A","C"].
    if (bits & (1u << i)) elements.push_back(info.elements[i]);
  }
  return elements;
}

Json DesignedComponent::State() const {
  Json properties = Json::array();
  // Properties come in publishedProperties order. "elements" is added only for sets, so the page
  // can offer their ticks.
  for (const PropertyInfo& info : cls_.publishedProperties()) {
    Json p = Json::object();
    p["name"] = info.name;
    p["type"] = info.type;
    p["kind"] = KindName(info.kind);
    p["default"] = info.declaredDefault;
    if (info.kind == PropertyKind::Set) p["elements"] = info.elements;
    p["value"] = ValueToJson(info);
    properties.push_back(std::move(p));
  }
  Json state = Json::object();
  state["class"] = cls_.className;
  state["unit"] = cls_.unitName;
  state["properties"] = std::move(properties);
  return state;
}

PropertyValue DesignedComponent::ValueFromJson(const PropertyInfo& info, const Json& value) const {
  // Builds the error without throwing it. The message shows value.dump(), so the person sees the
  // value as sent.
  const auto refuse = [&](const std::string& expected) {
    return RequestError(400, info.name + " takes " + expected + ", not " + value.dump());
  };
  switch (info.kind) {
    case PropertyKind::Text: {
      const std::optional<std::string> text = TextFromJson(value);
      if (!text) throw refuse("a string or {\"bytes\":\"<base64>\"}");
      // A text over the limit is a 413 rather than a 400, and nothing is converted before the
      // check.
      const std::size_t limit = TextLimit(info, limits_);
      if (text->size() > limit) {
        throw RequestError(413, info.name + " takes at most " + std::to_string(limit) +
                                    " bytes in the designer, not " + std::to_string(text->size()));
      }
      return AnsiString(text->c_str());
    }
    case PropertyKind::Boolean:
      if (!value.is_boolean()) throw refuse("true or false");
      return value.get<bool>();
    case PropertyKind::Integer:
      // is_number_integer refuses 1.0. An unsigned JSON number is compared as unsigned long long,
      // so 3000000000 fails the INT_MAX test, and a value too large for long long is refused as
      // well.
      if (!value.is_number_integer() || value.get<long long>() < INT_MIN ||
          (value.is_number_unsigned() ? value.get<unsigned long long>() > INT_MAX
                                      : value.get<long long>() > INT_MAX)) {
        throw refuse("a whole number from " + std::to_string(INT_MIN) + " to " +
                     std::to_string(INT_MAX));
      }
      return static_cast<int>(value.get<long long>());
    case PropertyKind::Set: {
      if (!value.is_array()) throw refuse("a list of element names");
      std::vector<std::string> names;
      for (const Json& element : value) {
        // Non-string entries are dumped so that ElementBits' error names them as sent; for
        // example, 3 becomes "3".
        names.push_back(element.is_string() ? element.get<std::string>() : element.dump());
      }
      try {
        return Framework::ElementBits(info, names);
      } catch (const Framework::FormError& e) {
        throw RequestError(
            400, std::string(e.what()) + "; the elements are " + JoinNames(info.elements));
      }
    }
    case PropertyKind::Event:
      // Events fall through to the refusal after the switch, because their handlers only arrive
      // with a form.
      break;
  }
  throw RequestError(400, info.name +
                              " is an event: its handler belongs to the application and comes "
                              "with a form");
}

void DesignedComponent::WriteProperties(const Json& values) {
  if (!values.is_object()) {
    throw RequestError(400, "the body must be a JSON object of property names and values");
  }
  // Every name and value is checked into `writes` before the first write. The second loop then
  // applies them in the same order, so one refused entry leaves the component untouched.
  std::vector<std::pair<const PropertyInfo*, PropertyValue>> writes;
  for (const auto& [name, value] : values.items()) {
    const PropertyInfo* info = Framework::FindProperty(cls_, name);
    if (info == nullptr) {
      std::vector<std::string> names;
      for (const PropertyInfo& p : cls_.publishedProperties()) names.push_back(p.name);
      throw RequestError(400, "unknown property '" + name + "' of " + cls_.className +
                                  "; it publishes " + JoinNames(names));
    }
    writes.emplace_back(info, ValueFromJson(*info, value));
  }
  for (const auto& [info, value] : writes) info->write(*component_, value);
}

// Runs after FromForm's LoadForm and checks every published text property, using the same per-name
// limits as ValueFromJson.
void DesignedComponent::CheckTextLimits() const {
  for (const PropertyInfo& info : cls_.publishedProperties()) {
    if (info.kind != PropertyKind::Text) continue;
    const std::size_t size = std::get<AnsiString>(info.read(*component_)).Length();
    const std::size_t limit = TextLimit(info, limits_);
    if (size > limit) {
      throw RequestError(413, "the form's " + info.name + " holds " + std::to_string(size) +
                                  " bytes; the designer takes at most " + std::to_string(limit));
    }
  }
}

std::string DesignedComponent::SaveForm() const {
  try {
    // The writer's FormError becomes a 422, because the request was well-formed but the
    // component's state cannot be saved.
    return Framework::WriteForm(*component_, cls_, handlers_);
  } catch (const Framework::FormError& e) {
    throw RequestError(422, std::string("the form cannot be written: ") + e.what());
  }
}

Json DesignedComponent::ExpressionState() {
  Json expression = Json::object();
  // A true return is treated as failure, so "compiled" is its negation.
  const bool failed = custom_.ParseExpression();
  expression["compiled"] = !failed;
  expression["error"] = TextToJson(custom_.GetExpressionError());
  // Where in Expression, as written, the engine stopped; only for a failure.
  const std::ptrdiff_t offset = custom_.GetExpressionErrorOffset();
  // A negative offset means there is no error position, and the key is left out.
  if (offset >= 0) expression["offset"] = offset;
  expression["subexpressions"] = custom_.NumberOfSubexpressions();
  // Names of the groups (Perl syntax), by index; empty for unnamed ones.
  Json names = Json::array();
  for (const std::string& name : custom_.GroupNames()) names.push_back(TextToJson(name));
  expression["groupNames"] = std::move(names);
  return expression;
}

// By default every live row runs, in page order. An "operations" list replaces that set and runs
// in the order given.
Json DesignedComponent::Run(const Json& request) {
  if (!request.is_object()) throw RequestError(400, "the body must be a JSON object");
  std::vector<const OperationRow*> operations;
  for (const OperationRow* row : PageOperations()) {
    if (row->page.live) operations.push_back(row);
  }
  if (request.contains("operations")) {
    const Json& list = request["operations"];
    if (!list.is_array()) throw RequestError(400, "operations must be a list of names");
    operations.clear();
    for (const Json& op : list) {
      // A non-string entry is dumped for the message and always refused, because row stays null
      // for it.
      const std::string name = op.is_string() ? op.get<std::string>() : op.dump();
      const OperationRow* row = op.is_string() ? FindPageOperation(name) : nullptr;
      if (row == nullptr) {
        throw RequestError(400, "unknown operation " + name + "; the operations are " +
                                    JoinNames(PageOperationNames()));
      }
      // Each name maps to one row, so comparing pointers is enough to catch a repeated name.
      if (std::find(operations.begin(), operations.end(), row) != operations.end()) {
        throw RequestError(400, "operation " + name + " is given twice");
      }
      operations.push_back(row);
    }
  }
  Json answer = Json::object();
  // The expression's state is reported before any operation runs, even when it fails to compile.
  answer["expression"] = ExpressionState();
  EventLog log(custom_, limits_);
  // Declared after `log`, the swap is destroyed first, so the form's handlers are restored while
  // the log still exists.
  const EventSwap swap(custom_, RegexComponent::MatchingEvent::Bind<&EventLog::Matching>(&log),
                       RegexComponent::GreppingEvent::Bind<&EventLog::Grepping>(&log));
  std::string engineFailure;
  // After the first caught exception, the remaining operations are reported as not run instead of
  // running. The whole answer is still returned.
  for (const OperationRow* op : operations) {
    if (!engineFailure.empty()) {
      answer[op->name] = Json{{"error", "not run: the engine gave up on an earlier operation"}};
      continue;
    }
    try {
      answer[op->name] = RunOperation(*op, log);
    } catch (const std::exception& e) {
      // The engine's bound on backtracking (or its stack) stopped the match.
      engineFailure = e.what();
      answer[op->name] = Json{{"error", "the engine gave up: " + engineFailure}};
    }
  }
  return answer;
}

Json DesignedComponent::RunOperation(const OperationRow& op, EventLog& log) {
  // Format and Merge have their own outcomes; every other kind goes to EventsOutcome.
  switch (op.page.run) {
    case PageRun::Format:
      return FormatOutcome();
    case PageRun::Merge:
      return MergeOutcome(log);
    case PageRun::Events:
    case PageRun::None:  // a page is only given the operations it offers
      break;
  }
  return EventsOutcome(op, log);
}

// The operation's own call, with the events it raised: whether it found a
// match, or how many it counted.
Json DesignedComponent::EventsOutcome(const OperationRow& op, EventLog& log) {
  Json outcome = Json::object();
  // The row's page.events label names the events in the answer, and they are recorded in full.
  log.Begin(op.page.events, true);
  OperationResult result;
  op.call(custom_, result);
  // Count operations report result.count plus whether the grep hit a limit. The others report only
  // result.found.
  if (op.result == Result::Count) {
    outcome["count"] = result.count;
    outcome["truncated"] = log.Truncated();
  } else {
    outcome["found"] = result.found;
  }
  outcome["events"] = log.TakeEvents();
  return outcome;
}

// Format's text for the match the component holds: an earlier search's.
Json DesignedComponent::FormatOutcome() {
  Json outcome = Json::object();
  std::string text;
  // Format uses whatever match the component holds, so running "format" after "search" in the same
  // request gives that search's text.
  custom_.Format(text);
  // An oversized result is reported as an error, never cut.
  if (text.size() > limits_.maxOutputBytes) {
    outcome["error"] = "Format gave " + std::to_string(text.size()) +
                       " bytes, more than the designer shows (" +
                       std::to_string(limits_.maxOutputBytes) + ")";
  } else {
    outcome["text"] = TextToJson(text);
  }
  return outcome;
}

// Merge has no bound of its own on what it writes (every match may copy the
// whole text with $`), so a grep over the same matches measures it first.
Json DesignedComponent::MergeOutcome(EventLog& log) {
  Json outcome = Json::object();
  // Begin with record false makes the grep only count matches and sum their formatted sizes,
  // listing nothing.
  log.Begin("OnGrepping", false);
  custom_.Grep();
  // Truncation here means the grep reached maxEvents matches or the byte limit of listed events,
  // so Merge is not attempted.
  if (log.Truncated()) {
    outcome["error"] =
        "not run: the text has more than " + std::to_string(limits_.maxEvents) + " matches";
    return outcome;
  }
  // The expected size is the formatted texts plus the whole subject when MergeCopy is set. Three
  // matches of 10 formatted bytes over a 500-byte subject with MergeCopy gives 530.
  const std::size_t expected = log.FormatBytes() + (custom_.MergeCopy() ? log.TextSize() : 0);
  if (expected > limits_.maxOutputBytes) {
    outcome["error"] = "not run: Merge would give more than the designer shows (" +
                       std::to_string(limits_.maxOutputBytes) + " bytes)";
    return outcome;
  }
  std::string text;
  // Runs only after the measurement passes. The replacing handler is not swapped, so a form's stub
  // stays bound during Merge.
  custom_.Merge(text);
  outcome["text"] = TextToJson(text);
  return outcome;
}

}  // namespace rxc::designer
