#include "tools/rxc/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

namespace rxc {
namespace {

struct OperationName {
  const char* name;
  Operation operation;
};

constexpr OperationName kOperations[] = {
    {"match", Operation::Match},         {"matchall", Operation::MatchAll},
    {"search", Operation::Search},       {"grep", Operation::Grep},
    {"format", Operation::Format},       {"merge", Operation::Merge},
    {"grepfiles", Operation::GrepFiles}, {"findfiles", Operation::FindFiles},
    {"palette", Operation::Palette},     {"resources", Operation::Resources},
    {"form", Operation::Form},           {"designer", Operation::Designer},
};

unsigned ParseCount(const std::string& option, const std::string& value) {
  const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  errno = 0;
  const unsigned long n = digits ? std::strtoul(value.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE || n == 0 || n > 0xFFFFFFFFul) {
    throw UsageError(option + " takes a whole number from 1, not '" + value + "'");
  }
  return static_cast<unsigned>(n);
}

unsigned ParsePort(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 5 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long n = digits ? std::strtoul(value.c_str(), nullptr, 10) : 0;
  if (!digits || n > 65535) {
    throw UsageError("--port takes a port number from 0 (any free port) to 65535, not '" + value +
                     "'");
  }
  return static_cast<unsigned>(n);
}

struct OptionSpec {
  const char* shortName;  // "" when there is none
  const char* longName;
  bool takesValue;
  std::function<void(CommandLine&, const std::string&)> apply;
};

std::vector<OptionSpec> Options() {
  using Text = std::optional<std::string> CommandLine::*;
  const auto store = [](Text field) {
    return [field](CommandLine& c, const std::string& v) { c.*field = v; };
  };
  const auto flag = [](bool CommandLine::*field) {
    return [field](CommandLine& c, const std::string&) { c.*field = true; };
  };
  return {
      {"-e", "--expression", true, store(&CommandLine::expression)},
      {"-t", "--text", true, store(&CommandLine::text)},
      {"", "--text-file", true, store(&CommandLine::textFile)},
      {"-f", "--files", true, store(&CommandLine::files)},
      {"-r", "--recursive", false, flag(&CommandLine::recursive)},
      {"", "--format", true, store(&CommandLine::format)},
      {"", "--copy", false, flag(&CommandLine::copy)},
      {"", "--syntax", true, store(&CommandLine::syntax)},
      {"", "--match", true, store(&CommandLine::match)},
      {"", "--form", true, store(&CommandLine::form)},
      {"", "--save-form", true, store(&CommandLine::saveForm)},
      {"", "--export", true, store(&CommandLine::exportDir)},
      {"", "--json", false, flag(&CommandLine::json)},
      {"", "--stop-after", true,
       [](CommandLine& c, const std::string& v) { c.stopAfter = ParseCount("--stop-after", v); }},
      {"", "--port", true, [](CommandLine& c, const std::string& v) { c.port = ParsePort(v); }},
      {"-h", "--help", false, flag(&CommandLine::help)},
  };
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  const std::vector<OptionSpec> options = Options();
  CommandLine result;
  bool haveOperation = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      if (haveOperation) throw UsageError("unexpected argument '" + arg + "'");
      for (const OperationName& op : kOperations) {
        if (arg == op.name) {
          result.operation = op.operation;
          result.operationName = op.name;
          haveOperation = true;
        }
      }
      if (!haveOperation) throw UsageError("unknown operation '" + arg + "'");
      continue;
    }
    // --name=value carries its value in the same argument.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : options) {
      if (name == o.longName || name == o.shortName) spec = &o;
    }
    if (spec == nullptr) throw UsageError("unknown option '" + name + "'");
    std::string value;
    if (equals != std::string::npos) {
      if (!spec->takesValue) throw UsageError(name + " takes no value");
      value = arg.substr(equals + 1);
    } else if (spec->takesValue) {
      if (i + 1 == args.size()) throw UsageError(name + " needs a value");
      value = args[++i];
    }
    spec->apply(result, value);
  }
  if (!haveOperation && !result.help) throw UsageError("no operation given");
  return result;
}

std::string UsageText() {
  return "usage: rxc OPERATION [OPTIONS]\n"
         "operations: match matchall search grep format merge grepfiles findfiles\n"
         "            palette resources form designer\n"
         "  -e, --expression TEXT   the expression\n"
         "  -t, --text TEXT         the subject text (default: --text-file, else standard input)\n"
         "      --text-file PATH    read the subject text from a file\n"
         "  -f, --files SPEC        wildcard file specification for grepfiles/findfiles\n"
         "  -r, --recursive         search subdirectories too\n"
         "      --format TEXT       format string for format, merge and grep\n"
         "      --copy              merge copies the text between matches\n"
         "      --syntax LIST       write ExpressionOptions, e.g. Extended,CaseInsensitive\n"
         "      --match LIST        write MatchOptions, e.g. MatchDefault,MatchNotDotNewline\n"
         "      --form PATH         load the properties from a form file first\n"
         "      --save-form PATH    save the properties to a form file\n"
         "      --stop-after N      stop a walk at the N-th event\n"
         "      --export DIR        resources: write the palette images as .bmp files\n"
         "      --port N            designer: serve on 127.0.0.1 port N (default: a free one)\n"
         "      --json              one JSON object per event, then a summary object\n"
         "exit status: 0 found, 1 nothing found, 2 usage error, unreadable input or bad "
         "expression\n";
}

bool NeedsSubject(Operation op) {
  switch (op) {
    case Operation::Match:
    case Operation::MatchAll:
    case Operation::Search:
    case Operation::Grep:
    case Operation::Format:
    case Operation::Merge:
      return true;
    default:
      return false;
  }
}

bool NeedsExpression(Operation op) {
  return NeedsSubject(op) || op == Operation::GrepFiles || op == Operation::FindFiles;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::size_t first = list.find_first_not_of(' ', start);
    std::string name;
    if (first != std::string::npos && first < end) {
      const std::size_t last = list.find_last_not_of(' ', end - 1);
      name = list.substr(first, last + 1 - first);
    }
    names.push_back(std::move(name));
    start = end + 1;
  }
  // A list that is blank throughout names nothing; a blank between commas is
  // left in for the caller to refuse.
  if (names.size() == 1 && names.front().empty()) names.clear();
  return names;
}

}  // namespace rxc
