#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rxc {

enum class Operation {
  Match,
  MatchAll,
  Search,
  Grep,
  Format,
  Merge,
  GrepFiles,
  FindFiles,
  Palette,
  Resources,
  Form,
  Designer
};

// The command line was not understood; what() says why. Exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for. An option that was not given is empty,
// which is not the same as given with an empty value (`--syntax ''`).
struct CommandLine {
  Operation operation = Operation::Match;
  std::string operationName;
  std::optional<std::string> expression;
  std::optional<std::string> text;
  std::optional<std::string> textFile;
  std::optional<std::string> files;
  std::optional<std::string> format;
  std::optional<std::string> syntax;
  std::optional<std::string> match;
  std::optional<std::string> form;
  std::optional<std::string> saveForm;
  std::optional<std::string> exportDir;
  bool recursive = false;
  bool copy = false;
  bool json = false;
  bool help = false;
  unsigned stopAfter = 0;  // the event that stops a walk; 0 lets it run
  unsigned port = 0;       // designer: the port to listen on; 0 lets the system choose
};

// Returns the command line of `args` (without the program name). Throws
// UsageError for an unknown operation or option, a missing value or a bad
// number.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Returns the usage text printed for --help and after a usage error.
std::string UsageText();

// True for the operations that read a subject text (StringToMatch).
bool NeedsSubject(Operation op);
// True for the operations that run the component's expression.
bool NeedsExpression(Operation op);

// Splits a comma-separated list of names; spaces around names are dropped and
// an empty (or all-blank) list gives no names.
std::vector<std::string> SplitList(const std::string& list);

}  // namespace rxc
