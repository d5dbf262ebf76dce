#include "tools/rxc/Run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <system_error>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionInterface.h>
#include <RegexComponent/framework/FormFile.h>
#include "tools/rxc/CommandLine.h"
#include "tools/rxc/Designer.h"
#include "tools/rxc/Json.h"
#include "tools/rxc/Report.h"

namespace rxc {
namespace {

using Framework::PropertyInfo;
using Framework::TMetaClass;
using RegexComponent::RegularExpression;
using RegexComponent::RegularExpressionInterface;

// An input could not be read or an output not written; what() says which.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw InputError("cannot read " + path + ": a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read " + path + ": " + std::generic_category().message(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError("cannot read " + path);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out)
    throw InputError("cannot write " + path + ": " + std::generic_category().message(errno));
}

// The classes a form may name; rxc drives either through the common base.
const TMetaClass* FindClass(const std::string& name) {
  for (const TMetaClass* cls :
       {&RegularExpression::ClassInfo, &RegularExpressionInterface::ClassInfo}) {
    if (name == cls->className) return cls;
  }
  return nullptr;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Writes the set property `name` once through its writer, with the elements
// named in `list`.
void WriteSet(RegularExpressionCustom& component, const std::string& option,
              const std::string& name, const std::string& list) {
  const std::vector<PropertyInfo>& published = RegularExpression::PublishedProperties();
  const auto info = std::find_if(published.begin(), published.end(),
                                 [&](const PropertyInfo& p) { return p.name == name; });
  Framework::SetBits bits;
  for (const std::string& element : SplitList(list)) {
    std::size_t i = 0;
    while (i < info->elements.size() && !SameName(info->elements[i], element)) ++i;
    if (i == info->elements.size()) {
      std::string message = option;
      message.append(": '").append(element).append("' is not an element of ").append(name);
      message += "; the elements are:";
      for (const std::string& e : info->elements) message.append(" ").append(e);
      throw UsageError(message);
    }
    bits.bits = static_cast<std::uint16_t>(bits.bits | (1u << i));
  }
  info->write(component, bits);
}

// Sets the subject text from -t, --text-file, the form, or standard input.
void SetSubject(const CommandLine& line, RegularExpressionCustom& component, std::istream& in) {
  if (line.text && line.textFile) throw UsageError("give -t or --text-file, not both");
  if (line.text) {
    component.SetStringToMatch(line.text->c_str());
  } else if (line.textFile) {
    component.SetStringToMatch(ReadFile(*line.textFile).c_str());
  } else if (NeedsSubject(line.operation) &&
             (!line.form || component.GetStringToMatch().IsEmpty())) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw InputError("cannot read standard input");
    component.SetStringToMatch(text.c_str());
  }
}

void ApplyOptions(const CommandLine& line, RegularExpressionCustom& component) {
  if (line.expression) component.SetExpression(line.expression->c_str());
  if (line.syntax) WriteSet(component, "--syntax", "ExpressionOptions", *line.syntax);
  if (line.match) WriteSet(component, "--match", "MatchOptions", *line.match);
  if (line.files) component.SetFilesToMatch(line.files->c_str());
  if (line.recursive) component.SetDirectoryRecursion(true);
  if (line.format) component.SetFormatString(line.format->c_str());
  if (line.copy) component.SetMergeCopy(true);
}

void CheckReady(const CommandLine& line, const RegularExpressionCustom& component) {
  const Operation op = line.operation;
  if (op == Operation::Form && !line.form && !line.saveForm) {
    throw UsageError("form needs --form or --save-form");
  }
  if (NeedsExpression(op) && component.GetExpression().IsEmpty()) {
    throw UsageError(line.operationName + " needs an expression (-e)");
  }
  if ((op == Operation::GrepFiles || op == Operation::FindFiles) &&
      component.GetFilesToMatch().IsEmpty()) {
    throw UsageError(line.operationName + " needs a file specification (-f)");
  }
  if ((op == Operation::Format || op == Operation::Merge) &&
      component.GetFormatString().IsEmpty()) {
    throw UsageError(line.operationName + " needs a format string (--format)");
  }
  const bool usesFormat =
      op == Operation::Format || op == Operation::Merge || (op == Operation::Grep && line.format);
  if (usesFormat && !component.GetFormatError().empty()) {
    throw InputError(component.GetFormatError());
  }
}

// The outcome of one operation, as the summary reports it.
struct Outcome {
  enum class Kind { Boolean, Count, Text } kind = Kind::Boolean;
  bool found = false;
  unsigned long long count = 0;
  std::string text;
  std::string expressionError;
};

Outcome::Kind OutcomeKind(Operation op) {
  switch (op) {
    case Operation::Grep:
    case Operation::GrepFiles:
    case Operation::FindFiles:
      return Outcome::Kind::Count;
    case Operation::Format:
    case Operation::Merge:
      return Outcome::Kind::Text;
    default:
      return Outcome::Kind::Boolean;
  }
}

// Returns the engine's message when the expression that `op` would run does
// not compile, else the empty string.
std::string ExpressionError(Operation op, RegularExpressionCustom& component) {
  if (NeedsSubject(op)) {
    return component.ParseExpression() ? component.GetExpressionError() : std::string();
  }
  // The file operations compile the expression in the normal syntax and honour
  // only CaseInsensitive: a component with those options finds the same fault.
  RegularExpression probe(nullptr);
  probe.SetExpression(component.GetExpression());
  RegularExpressionCustom::OptionSet options = RegularExpressionCustom::DefaultExpressionOptions();
  if (component.GetExpressionOptions().Contains(RegularExpressionCustom::CaseInsensitive)) {
    options << RegularExpressionCustom::CaseInsensitive;
  }
  probe.SetOptions(options);
  return probe.ParseExpression() ? probe.GetExpressionError() : std::string();
}

Outcome Execute(Operation op, RegularExpressionCustom& component, Reporter& reporter) {
  Outcome o;
  o.kind = OutcomeKind(op);
  switch (op) {
    case Operation::Match:
      o.found = component.Match();
      break;
    case Operation::MatchAll:
      o.found = component.MatchAll();
      break;
    case Operation::Search:
      o.found = component.Search();
      break;
    case Operation::Grep:
      o.count = component.Grep();
      break;
    case Operation::Format:
      component.Search();
      component.Format(o.text);
      break;
    case Operation::Merge:
      component.Merge(o.text);
      break;
    case Operation::GrepFiles:
    case Operation::FindFiles: {
      reporter.StartProgress(component.GetFilesToMatch().c_str());
      o.count = op == Operation::GrepFiles ? component.GrepFiles() : component.FindFiles();
      reporter.EndProgress();
      break;
    }
    default:
      break;
  }
  o.found = o.kind == Outcome::Kind::Boolean ? o.found
            : o.kind == Outcome::Kind::Count ? o.count > 0
                                             : !o.text.empty();
  return o;
}

void PrintSummary(const CommandLine& line, const Outcome& o, std::ostream& out) {
  if (line.json) {
    JsonObject summary;
    summary.Add("operation", line.operationName);
    switch (o.kind) {
      case Outcome::Kind::Boolean:
        summary.AddBool("result", o.found);
        break;
      case Outcome::Kind::Count:
        summary.AddNumber("result", o.count);
        break;
      case Outcome::Kind::Text:
        summary.Add("result", o.text);
        break;
    }
    if (!o.expressionError.empty()) summary.Add("expressionError", o.expressionError);
    out << summary.Text() << '\n' << std::flush;
    return;
  }
  if (!o.expressionError.empty()) return;
  switch (o.kind) {
    case Outcome::Kind::Boolean:
      out << line.operationName << ": " << (o.found ? "match" : "no match") << '\n';
      break;
    case Outcome::Kind::Count: {
      const char* unit = line.operation == Operation::FindFiles ? " file" : " match";
      const char* plural = line.operation == Operation::FindFiles ? "s" : "es";
      out << line.operationName << ": " << o.count << unit << (o.count == 1 ? "" : plural) << '\n';
      break;
    }
    case Outcome::Kind::Text:
      out << o.text;
      if (!o.text.empty() && o.text.back() != '\n') out << '\n';
      break;
  }
  out << std::flush;
}

int RunComponent(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
                 const OutputStyle& style) {
  Framework::FormObject form;
  const TMetaClass* cls = &RegularExpression::ClassInfo;
  if (line.form) {
    try {
      form = Framework::ParseForm(ReadFile(*line.form));
    } catch (const Framework::FormError& e) {
      throw InputError(*line.form + ": " + e.what());
    }
    cls = FindClass(form.className);
    if (cls == nullptr) {
      throw InputError(*line.form + ": the form holds a " + form.className +
                       "; rxc drives a RegularExpression or a RegularExpressionInterface");
    }
  }
  const std::unique_ptr<Framework::TComponent> holder(cls->create(nullptr));
  auto& component = static_cast<RegularExpressionCustom&>(*holder);
  Reporter reporter(component, style, out, err);
  if (line.form) {
    try {
      Framework::LoadForm(form, component, *cls, reporter.Handlers());
    } catch (const Framework::FormError& e) {
      throw InputError(*line.form + ": " + e.what());
    }
  }
  ApplyOptions(line, component);
  CheckReady(line, component);
  SetSubject(line, component, in);
  if (line.saveForm) {
    WriteFile(*line.saveForm, Framework::WriteForm(component, *cls, reporter.Handlers()));
  }
  if (line.operation == Operation::Form) return 0;

  Outcome outcome;
  outcome.expressionError = ExpressionError(line.operation, component);
  if (!outcome.expressionError.empty()) {
    // The operation would fail at once; say why instead.
    outcome.kind = OutcomeKind(line.operation);
    PrintSummary(line, outcome, out);
    err << "rxc: the expression does not compile: " << outcome.expressionError << '\n';
    return 2;
  }
  reporter.Attach();
  try {
    outcome = Execute(line.operation, component, reporter);
  } catch (const std::exception& e) {
    reporter.EndProgress();
    err << "rxc: " << line.operationName << " failed: " << e.what() << '\n';
    return 2;
  }
  PrintSummary(line, outcome, out);
  return outcome.found ? 0 : 1;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool outIsTerminal, bool errIsTerminal) {
  CommandLine line;
  try {
    line = ParseCommandLine(args);
    if (line.help) {
      out << UsageText();
      return 0;
    }
    if (line.operation == Operation::Palette) return ListPalette(line.json, out, err);
    if (line.operation == Operation::Resources) return ListResources(line, out, err);
    OutputStyle style;
    style.json = line.json;
    style.highlight = outIsTerminal && !line.json;
    style.progress = errIsTerminal && !line.json && line.operation == Operation::GrepFiles;
    style.format = line.operation == Operation::Grep && line.format.has_value();
    style.stopAfter = line.stopAfter;
    return RunComponent(line, in, out, err, style);
  } catch (const UsageError& e) {
    err << "rxc: " << e.what() << '\n' << UsageText();
  } catch (const InputError& e) {
    err << "rxc: " << e.what() << '\n';
  } catch (const Framework::FormError& e) {
    err << "rxc: " << e.what() << '\n';
  } catch (const std::exception& e) {
    err << "rxc: " << e.what() << '\n';
  }
  return 2;
}

}  // namespace rxc
