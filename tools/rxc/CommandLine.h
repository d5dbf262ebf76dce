#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/rxc/Operations.h"

namespace rxc {

// The command line was not understood, or asks for something that cannot be
// done; what() says why in one line. Exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the line printed for the usage error `problem` of the operation
// named `operationName` (empty when none was recognised): the problem and
// where the help is, without a line end.
std::string UsageLine(const std::string& problem, const std::string& operationName);

// grep's -F, -E and -G: the syntax group added to ExpressionOptions.
enum class SyntaxGroup { None, Literals, Extended, Basic };

// --color=WHEN.
enum class ColorWhen { Auto, Always, Never };

// What the command line asks for. An option that was not given is empty,
// which is not the same as given with an empty value (`--syntax ''`).
struct CommandLine {
  Operation operation = Operation::Match;
  std::string operationName;
  // Printed on standard output instead of running anything (--help,
  // --version); exit status 0.
  std::optional<std::string> immediateOutput;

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
  // The file arguments: the positional arguments after the expression (all
  // of them when -e or --form gives the expression).
  std::vector<std::string> fileArguments;
  bool recursive = false;
  bool copy = false;
  bool json = false;
  bool parts = false;      // --parts: JSON events carry the whole Parts array
  unsigned stopAfter = 0;  // the event that stops a walk; 0 lets it run

  // grep's habits.
  bool ignoreCase = false;                      // -i
  SyntaxGroup syntaxGroup = SyntaxGroup::None;  // -F, -E, -G
  bool perl = false;                            // -P: PerlSyntax
  bool count = false;                           // -c
  bool filesWithMatches = false;                // -l
  bool onlyMatching = false;                    // -o
  bool quiet = false;                           // -q
  std::optional<bool> withFileName;             // -H true, -h false
  bool nullAfterName = false;                   // -0 (for split: after each piece)
  bool binaryAsText = false;                    // -a
  ColorWhen color = ColorWhen::Auto;
  bool stats = false;  // summary lines on standard error even off a terminal
  unsigned port = 0;   // designer: the port to listen on; 0 lets the system choose
};

// Returns the command line of `args` (without the program name). Throws
// UsageError for an unknown operation or option, a missing or bad value,
// options that exclude each other or do not apply to the operation, and a
// repeated -e.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Returns the operation that `args` name first, or the empty string.
std::string OperationNameIn(const std::vector<std::string>& args);

// Returns the words the bash completion offers for `what` (the argument of
// the hidden --complete option): "operations", the options of the operation
// `what` names, or the element names that "elements:--syntax" and
// "elements:--match" take. Empty for anything else.
std::vector<std::string> CompletionWords(const std::string& what);

// Splits a comma-separated list of names; spaces around names are dropped and
// an empty (or all-blank) list gives no names.
std::vector<std::string> SplitList(const std::string& list);

// Returns the element names of the component's ExpressionOptions (`syntax`
// true) or MatchOptions, as the component publishes them.
const std::vector<std::string>& ElementNames(bool syntax);

}  // namespace rxc
