#include "tools/rxc/Run.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/RegularExpressionInterface.h>
#include <RegexComponent/framework/FormFile.h>
#include "tools/rxc/CommandLine.h"
#include "tools/rxc/Output.h"
#include "tools/rxc/PackageOperations.h"
#include "tools/rxc/Report.h"

namespace rxc {
namespace {

namespace fs = std::filesystem;
using Framework::TMetaClass;
using RegexComponent::RegularExpression;
using RegexComponent::RegularExpressionInterface;

// An input could not be read or an output not written; what() says which.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for a file that cannot be used: its name shown as findfiles
// shows names, then why.
std::string FileProblem(const std::string& name, const std::string& why) {
  return Visible(name) + ": " + why;
}

// Reads `in` to its end into one string. `expected`, the size the file
// reports, lets a regular file go straight into a buffer of its size; a file
// that grows, reports 0 (as under /proc) or is a pipe is read on in pieces
// appended to the same string, which grows geometrically as it fills.
std::string ReadAll(std::istream& in, const std::string& name, std::uintmax_t expected = 0) {
  // A size this large is not taken at its word (/proc/kcore reports the
  // address space): the text then grows as it is read.
  constexpr std::uintmax_t kLargestPresized = std::uintmax_t{1} << 30;
  std::string text;
  if (expected > 0 && expected <= kLargestPresized) {
    text.resize(static_cast<std::size_t>(expected));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::array<char, std::size_t{64} << 10> piece;
  while (in) {
    in.read(piece.data(), piece.size());
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw InputError(FileProblem(name, "read error"));
  return text;
}

// Opens `path` for reading; a directory is refused, as reading it would be.
std::ifstream OpenInput(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw InputError(FileProblem(path, "is a directory"));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(FileProblem(path, std::generic_category().message(errno)));
  return in;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in = OpenInput(path);
  std::error_code ec;
  const std::uintmax_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  return ReadAll(in, path, ec ? 0 : size);
}

// The component keeps a text up to its first NUL byte: says so when `bytes`,
// read from `name`, go on past one.
void WarnIfCut(const std::string& name, const std::string& bytes, std::ostream& err) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string::npos) return;
  err << "rxc: " << Visible(name) << ": warning: the text was cut at byte " << nul
      << ", a NUL byte; the " << bytes.size() - nul << " bytes from there on are not searched\n";
}

// The classes a form may name; rxc drives either through the common base.
const TMetaClass* FindClass(const std::string& name) {
  for (const TMetaClass* cls :
       {&RegularExpression::ClassInfo, &RegularExpressionInterface::ClassInfo}) {
    if (Framework::SameName(name, cls->className)) return cls;
  }
  return nullptr;
}

// Writes the set property `name` once through its writer, with the elements
// named in `list`.
void WriteSet(RegularExpressionCustom& component, const std::string& option,
              const std::string& name, const std::string& list) {
  const Framework::PropertyInfo* info = Framework::FindProperty(RegularExpression::ClassInfo, name);
  Framework::SetBits bits;
  try {
    bits = Framework::ElementBits(*info, SplitList(list));
  } catch (const Framework::FormError& e) {
    std::string message = option + ": " + e.what() + "; the elements are:";
    for (const std::string& element : info->elements) message.append(" ").append(element);
    throw UsageError(message);
  }
  info->write(component, bits);
}

void ApplyOptions(const CommandLine& line, RegularExpressionCustom& component) {
  using Custom = RegularExpressionCustom;
  if (line.expression) component.SetExpression(line.expression->c_str());
  if (line.syntax) WriteSet(component, "--syntax", "ExpressionOptions", *line.syntax);
  // -F, -E, -G and -i each add their element through the writer, as a
  // designer ticking one box would.
  constexpr Custom::Options kGroups[] = {Custom::Literals, Custom::Literals, Custom::Extended,
                                         Custom::Basic};
  if (line.perl) component.SetPerlSyntax(true);
  if (line.syntaxGroup != SyntaxGroup::None) {
    component.SetOptions(component.GetExpressionOptions()
                         << kGroups[static_cast<int>(line.syntaxGroup)]);
  }
  if (line.ignoreCase) {
    component.SetOptions(component.GetExpressionOptions() << Custom::CaseInsensitive);
  }
  if (line.match) WriteSet(component, "--match", "MatchOptions", *line.match);
  if (line.files) component.SetFilesToMatch(line.files->c_str());
  if (line.recursive) component.SetDirectoryRecursion(true);
  if (line.format) component.SetFormatString(line.format->c_str());
  if (line.copy) component.SetMergeCopy(true);
}

void CheckReady(const CommandLine& line, const RegularExpressionCustom& component) {
  const Operation op = line.operation;
  const OperationRow& row = RowOf(op);
  if (op == Operation::Form && !line.form && !line.saveForm) {
    throw UsageError("form needs --form or --save-form");
  }
  if (op == Operation::Form && !line.fileArguments.empty()) {
    throw UsageError("form takes no file arguments");
  }
  if (NeedsExpression(op) && component.GetExpression().IsEmpty()) {
    throw UsageError(line.operationName + " needs an expression (-e or the first argument)");
  }
  if (row.format == FormatUse::Required && component.GetFormatString().IsEmpty()) {
    throw UsageError(line.operationName + " needs a format string (--format)");
  }
  const bool usesFormat =
      row.format == FormatUse::Required || (row.format == FormatUse::PerMatch && line.format);
  if (usesFormat && !component.GetFormatError().empty()) {
    throw InputError(component.GetFormatError());
  }
  if (!NeedsSubject(op)) return;
  const std::size_t files = line.fileArguments.size();
  if (files > 0 && (line.text || line.textFile)) {
    throw UsageError("give the text by -t, --text-file or a file argument, not by several");
  }
  if (files > 1 && row.input != Input::Texts) {
    throw UsageError(line.operationName + " reads one text: give one file");
  }
  if (files > 1 && line.json) {
    throw UsageError("--json reports on one text: give one file");
  }
}

// What one operation found, and whether an input could not be searched.
struct Outcome {
  OperationResult result;
  bool inputErrors = false;  // an input named could not be read, or a walk skipped a file
};

// Names an input that cannot be searched on standard error; the run goes on
// and exits with status 2.
void ReportSkipped(const std::string& name, const std::string& why, std::ostream& err, Outcome& o) {
  err << "rxc: " << FileProblem(name, why) << '\n' << std::flush;
  o.inputErrors = true;
}

// Returns why the expression that `op` would run does not compile, or
// nothing when it compiles.
std::optional<CompileFailure> CompileError(Operation op, RegularExpressionCustom& component) {
  RegularExpression probe(nullptr);
  RegularExpressionCustom* compiled = &component;
  if (WalksFiles(op)) {
    // The file operations compile the expression with options of their own.
    probe.SetExpression(component.GetExpression());
    probe.SetOptions(component.FileOperationOptions());
    probe.SetPerlSyntax(component.PerlSyntax());
    compiled = &probe;
  }
  if (!compiled->ParseExpression()) return std::nullopt;
  return CompileFailure{compiled->GetExpressionError(), compiled->GetExpressionErrorOffset()};
}

// The width of `text` on a terminal, counting a UTF-8 sequence as one column.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// Prints the engine's message, the expression and a caret under the place
// where the engine stopped.
void ShowCompileFailure(const std::string& expression, const CompileFailure& failure,
                        std::ostream& err) {
  err << "rxc: the expression does not compile: " << failure.message << '\n';
  if (failure.offset < 0) return;
  const std::size_t at = std::min(static_cast<std::size_t>(failure.offset), expression.size());
  err << "  " << Visible(expression) << '\n'
      << "  " << std::string(Columns(Visible(expression.substr(0, at))), ' ') << "^\n";
}

// The text a subject-text operation runs over.
struct SubjectText {
  // StringToMatch as the component holds it (cut at the first NUL): what
  // the events' offsets index and what lines are shown from.
  AnsiString text;
  bool binary = false;  // the bytes given looked binary (a NUL in the first 32 KiB)
};

// Gives `bytes` to the component as its subject and returns the text the
// component keeps. A subject may be as large as a log file, and rxc's own
// buffer and the component's copy are the two copies of it that are needed;
// so no step here holds a third: the previous subject goes first, and each
// buffer is released as soon as the next one holds the text.
SubjectText GiveSubject(std::string bytes, RegularExpressionCustom& component) {
  const bool binary = LooksBinary(bytes);
  component.SetStringToMatch(AnsiString());
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));  // the component keeps no more
  {
    AnsiString text(bytes.data(), bytes.size());
    std::string().swap(bytes);
    component.SetStringToMatch(std::move(text));
  }
  return {component.GetStringToMatch(), binary};
}

// Runs a subject-text operation over each text the command line names: the
// file arguments in turn, else `subject`, which SetSubject gave the component.
void RunOnTexts(const CommandLine& line, const SubjectText& subject,
                RegularExpressionCustom& component, Reporter& reporter, std::istream& in,
                std::ostream& err, Outcome& o) {
  const auto runOn = [&](const std::string& name, const SubjectText& shown) {
    reporter.BeginText(name, std::string_view(shown.text.c_str(), shown.text.Length()),
                       shown.binary);
    RowOf(line.operation).call(component, o.result);
    reporter.ShowPieces(o.result.pieces);  // split's; the other calls leave none
    reporter.EndText();
  };
  if (line.fileArguments.empty()) {
    runOn(line.textFile ? *line.textFile : kStandardInputName, subject);
    return;
  }
  for (const std::string& file : line.fileArguments) {
    try {
      const std::string name = file == "-" ? kStandardInputName : file;
      std::string bytes = file == "-" ? ReadAll(in, name) : ReadFile(file);
      WarnIfCut(name, bytes, err);
      runOn(name, GiveSubject(std::move(bytes), component));
    } catch (const InputError& e) {
      err << "rxc: " << e.what() << '\n';
      o.inputErrors = true;
    }
    if (reporter.Stopped()) break;
  }
}

// One run of a file operation.
struct FileSpec {
  std::string spec;
  bool recursive;
};

bool HasWildcard(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return name.find_first_of("*?", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

// Reports a specification without a wildcard that the walk would pass over
// without a word: a name that does not exist, or (without recursion, which
// looks for the name below too) a directory, which the walk does not enter.
void CheckSpecification(const std::string& spec, bool recursive, std::ostream& err, Outcome& o) {
  if (spec.empty() || HasWildcard(spec) || recursive) return;
  std::error_code ec;
  const fs::file_status status = fs::status(spec, ec);
  if (fs::is_directory(status)) {
    const std::string inside = spec + (spec.back() == '/' ? "*" : "/*");
    ReportSkipped(spec, "is a directory; name the files in it, as " + Visible(inside), err, o);
  } else if (!fs::exists(status) && !fs::is_symlink(fs::symlink_status(spec, ec))) {
    ReportSkipped(spec, std::generic_category().message(ENOENT), err, o);
  }
}

// Returns the file operation runs the command line asks for, in order;
// reports the file arguments that name nothing to search.
std::vector<FileSpec> FileSpecs(const CommandLine& line, const RegularExpressionCustom& component,
                                std::ostream& err, Outcome& o) {
  const bool recursive = component.DirectoryRecursion();
  std::vector<FileSpec> specs;
  if (line.files) {
    CheckSpecification(*line.files, recursive, err, o);
    specs.push_back({*line.files, recursive});
  }
  for (const std::string& name : line.fileArguments) {
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (fs::is_directory(status)) {
      if (recursive) {
        specs.push_back({name + (name.back() == '/' ? "*" : "/*"), true});
        continue;
      }
      ReportSkipped(name, "is a directory; -r searches below it", err, o);
    } else if (fs::exists(status)) {
      specs.push_back({name, false});  // a file named on its own is searched alone
    } else if (HasWildcard(name)) {
      specs.push_back({name, recursive});
    } else {
      ReportSkipped(name, ec.message(), err, o);
    }
  }
  if (specs.empty() && !o.inputErrors && line.fileArguments.empty()) {
    if (!component.GetFilesToMatch().IsEmpty()) {
      specs.push_back({component.GetFilesToMatch().c_str(), recursive});
    } else if (recursive) {
      specs.push_back({"*", true});  // grep -r without names searches here
    }
  }
  if (specs.empty() && !o.inputErrors) {
    throw UsageError(line.operationName + " needs a file specification (-f or file arguments)");
  }
  return specs;
}

void RunOnFiles(const CommandLine& line, RegularExpressionCustom& component, Reporter& reporter,
                std::ostream& err, Outcome& o) {
  const OperationRow& row = RowOf(line.operation);
  for (const FileSpec& run : FileSpecs(line, component, err, o)) {
    component.SetFilesToMatch(run.spec.c_str());
    component.SetDirectoryRecursion(run.recursive);
    {
      // Gone when the walk returns or unwinds: no thread draws after it.
      const std::unique_ptr<ProgressTicker> ticking =
          reporter.BeginWalk(run.spec, row.unit == Unit::Matches);
      row.call(component, o.result);
    }
    reporter.EndWalk();
    // Each skipped file was named on standard error as the walk met it.
    if (component.SkippedFiles() > 0) o.inputErrors = true;
    if (reporter.Stopped()) break;
  }
}

OutputStyle StyleFor(const CommandLine& line, const Terminal& terminal) {
  const OperationRow& row = RowOf(line.operation);
  OutputStyle style;
  style.json = line.json;
  style.highlight =
      !line.json && (line.color == ColorWhen::Always ||
                     (line.color == ColorWhen::Auto && terminal.out && !terminal.noColor));
  if (line.quiet) {
    style.shown = Shown::Nothing;
  } else if (line.filesWithMatches || row.unit == Unit::Files) {
    style.shown = Shown::FileNames;
  } else if (line.count) {
    style.shown = Shown::Counts;
  } else if (row.format == FormatUse::PerMatch && line.format) {
    style.shown = Shown::Formatted;
  } else if (line.onlyMatching) {
    style.shown = Shown::Matches;
  }
  // Results start with their file's name when they may come from several.
  const bool namesByDefault =
      row.input == Input::Files || (row.input == Input::Texts && line.fileArguments.size() > 1);
  style.fileNames = line.withFileName.value_or(namesByDefault);
  style.nullAfterName = line.nullAfterName;
  style.binaryAsText = line.binaryAsText;
  style.stopAfter = line.stopAfter;
  style.parts = line.parts;
  style.lineBuffered = terminal.out;
  style.summaryLine = line.stats || terminal.err;
  return style;
}

// Returns the form that --form names, parsed, and its class; the class of a
// new RegularExpression when there is no form.
std::pair<Framework::FormObject, const TMetaClass*> ReadFormFile(const CommandLine& line) {
  if (!line.form) return {Framework::FormObject(), &RegularExpression::ClassInfo};
  Framework::FormObject form;
  try {
    // Read line by line: a form named by mistake (a log, /dev/zero) is
    // refused at its first bad line instead of being read whole.
    std::ifstream in = OpenInput(*line.form);
    form = Framework::ParseForm(in);
  } catch (const Framework::FormError& e) {
    throw InputError(FileProblem(*line.form, e.what()));
  }
  const TMetaClass* cls = FindClass(form.className);
  if (cls == nullptr) {
    throw InputError(*line.form + ": the form holds a " + form.className +
                     "; rxc drives a RegularExpression or a RegularExpressionInterface");
  }
  return {std::move(form), cls};
}

// Sets the subject when no file argument gives one: -t, --text-file, the
// form's text, or standard input. Returns the text the component holds; empty
// when the operation reads its texts from file arguments or needs none.
SubjectText SetSubject(const CommandLine& line, RegularExpressionCustom& component,
                       std::istream& in, std::ostream& err) {
  if (line.text && line.textFile) throw UsageError("give -t or --text-file, not both");
  if (line.text) return GiveSubject(*line.text, component);
  if (line.textFile) {
    std::string bytes = ReadFile(*line.textFile);
    WarnIfCut(*line.textFile, bytes, err);
    return GiveSubject(std::move(bytes), component);
  }
  if (!NeedsSubject(line.operation) || !line.fileArguments.empty()) return {};
  if (line.form && !component.GetStringToMatch().IsEmpty()) {
    return {component.GetStringToMatch(), false};
  }
  std::string bytes = ReadAll(in, kStandardInputName);
  WarnIfCut(kStandardInputName, bytes, err);
  return GiveSubject(std::move(bytes), component);
}

// A subject text is read into one buffer and handed to the component, which
// keeps its own copy. With glibc's defaults each such large block is mapped
// afresh and unmapped when freed, so every page is faulted in again for the
// next block; kept in the heap, a freed block's pages serve the next one:
// half the page faults on a large text and no more memory at its peak. Only
// for the subject operations, which end when their text is done: the
// designer, a server, gives memory back as usual.
void KeepLargeTextsInTheHeap() {
  constexpr int kLargest = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, kLargest);
  mallopt(M_TRIM_THRESHOLD, kLargest);
}

int Status(const CommandLine& line, const Outcome& o) {
  if (o.inputErrors && !(line.quiet && o.result.found)) return 2;
  return o.result.found ? 0 : 1;
}

int RunComponent(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
                 const Terminal& terminal) {
  if (NeedsSubject(line.operation)) KeepLargeTextsInTheHeap();
  const OutputStyle style = StyleFor(line, terminal);
  std::optional<Progress> progress;
  if (terminal.err && !line.json && !line.quiet && WalksFiles(line.operation)) {
    progress.emplace(err, terminal.columns);
  }
  const auto [form, cls] = ReadFormFile(line);
  const std::unique_ptr<Framework::TComponent> holder(cls->create(nullptr));
  auto& component = static_cast<RegularExpressionCustom&>(*holder);
  Reporter reporter(component, style, out, err, progress ? &*progress : nullptr);
  if (line.form) {
    try {
      Framework::LoadForm(form, component, *cls, reporter.Handlers());
    } catch (const Framework::FormError& e) {
      throw InputError(FileProblem(*line.form, e.what()));
    }
  }
  ApplyOptions(line, component);
  CheckReady(line, component);
  const SubjectText subject = SetSubject(line, component, in, err);
  if (line.saveForm) {
    ReplaceFile(*line.saveForm, Framework::WriteForm(component, *cls, reporter.Handlers()));
  }
  const OperationRow& row = RowOf(line.operation);
  if (row.call == nullptr) return 0;  // form: saved, nothing to run
  reporter.Attach();

  Outcome outcome;
  const std::optional<CompileFailure> failure = CompileError(line.operation, component);
  if (failure) {
    // The operation would fail at once; say why instead.
    reporter.Finish(Summary{row, outcome.result, &*failure});
    ShowCompileFailure(component.GetExpression().c_str(), *failure, err);
    return 2;
  }
  try {
    if (WalksFiles(line.operation)) {
      RunOnFiles(line, component, reporter, err, outcome);
    } else {
      RunOnTexts(line, subject, component, reporter, in, err, outcome);
    }
  } catch (const InputError&) {
    throw;
  } catch (const OutputError&) {
    throw;
  } catch (const std::exception& e) {
    if (progress) progress->Erase(progress->Lock());
    err << "rxc: " << line.operationName << " failed: " << e.what() << '\n';
    return 2;
  }
  if (progress) progress->Erase(progress->Lock());
  reporter.Finish(Summary{row, outcome.result, nullptr});
  return Status(line, outcome);
}

// Runs the operation the command line names with the runner its row names.
int Dispatch(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err,
             const Terminal& terminal) {
  switch (RowOf(line.operation).runner) {
    case Runner::Palette:
      return ListPalette(line.json, out, err);
    case Runner::Resources:
      return ListResources(line, out, err);
    case Runner::Designer:
      return RunDesigner(line, out, err);
    case Runner::Component:
      return RunComponent(line, in, out, err, terminal);
  }
  return 2;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const Terminal& terminal) {
  CommandLine line;
  try {
    line = ParseCommandLine(args);
    if (line.immediateOutput) {
      out << *line.immediateOutput << std::flush;
      CheckOutput(out);
      return 0;
    }
    const int status = Dispatch(line, in, out, err, terminal);
    // Whatever is still buffered must reach standard output too.
    out.flush();
    CheckOutput(out);
    return status;
  } catch (const UsageError& e) {
    err << "rxc: " << UsageLine(e.what(), OperationNameIn(args)) << '\n';
  } catch (const std::exception& e) {
    err << "rxc: " << e.what() << '\n';
  }
  return 2;
}

}  // namespace rxc
