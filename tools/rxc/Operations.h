#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <RegexComponent/RegularExpressionCustom.h>

// The operations rxc offers, each declared once, in kOperations: its name,
// the options it takes, what it reads, how its result is reported, which
// runner carries it out, the component call it makes and how a designer
// page runs it. The command line, the dispatch, the checks, the summary and
// the designer's list of operations all read these rows.

namespace rxc {

enum class Operation {
  Match,
  MatchAll,
  Search,
  Grep,
  Format,
  Merge,
  Split,
  GrepFiles,
  FindFiles,
  Palette,
  Resources,
  Form,
  Designer
};

// The option groups an operation takes; one bit each.
enum OptionGroup : unsigned {
  kMatching = 1u << 0,   // the component's properties, the subject, -q, --color, --json
  kFileNames = 1u << 1,  // -l, -0
  kLines = 1u << 2,      // -c, -o, -n, -H, -h, -a
  kJson = 1u << 3,       // --json alone
  kExport = 1u << 4,     // --export
  kServe = 1u << 5,      // --port, --form
  kPieces = 1u << 6,     // -0 for split's pieces
};

// What an operation searches.
enum class Input {
  Nothing,  // runs no expression
  Text,     // one subject text (StringToMatch)
  Texts,    // a subject text, or each of several files in turn
  Files,    // the files a wildcard specification names, by a walk
};

// How the summary reports the result.
enum class Result {
  Found,  // true or false
  Count,  // a number of Unit
  Text,   // the text the operation made, which is printed itself
};

// What a Result::Count counts.
enum class Unit { None, Matches, Files, Pieces };

// What an operation makes of FormatString (--format).
enum class FormatUse {
  Unused,
  PerMatch,  // with --format, each match is shown as Format's text for it
  Required,  // the operation is Format's expansion; without one it cannot run
};

// Which of rxc's runners carries an operation out.
enum class Runner {
  Component,  // builds a component from the options (and a form) and runs it
  Palette,    // loads the package as a designer does and lists the palette
  Resources,  // lists the package's resources
  Designer,   // serves the designer page
};

// What an operation's component calls found. Each call adds to it: grep runs
// once for each text it is given.
struct OperationResult {
  bool found = false;
  unsigned long long count = 0;
  std::string text;                       // Result::Text
  RegexComponent::CPPStringArray pieces;  // split's pieces of the last text, to be printed
};

// The component call that carries an operation out over the current subject
// or, for a walk, over the files of FilesToMatch.
using ComponentCall = void (*)(RegexComponent::RegularExpressionCustom&, OperationResult&);

// How a designer page runs an operation.
enum class PageRun {
  None,    // the page does not offer it
  Events,  // the operation's component call, with the events it raised
  Format,  // Format's text for the match the component holds (search leaves one)
  Merge,   // Merge, once a grep over the same matches has measured its text
};

struct PageUse {
  PageRun run = PageRun::None;
  // Its place in the order the page runs operations in, from 1: Format reads
  // the match that Search left.
  unsigned place = 0;
  // Run when a request names no operations: the page's live view.
  bool live = false;
  // The name under which the page lists the events (PageRun::Events).
  const char* events = "";
};

struct OperationRow {
  Operation operation;
  const char* name;
  unsigned options;     // OptionGroup bits
  const char* summary;  // its line in --help
  Input input;
  Result result;
  Unit unit;
  FormatUse format;
  Runner runner;
  ComponentCall call;  // null for the operations that make no call
  PageUse page;
};

namespace operation_calls {

using RegexComponent::CPPStringArray;
using RegexComponent::RegularExpressionCustom;

inline void Match(RegularExpressionCustom& c, OperationResult& r) {
  r.found = c.Match() || r.found;
}
inline void MatchAll(RegularExpressionCustom& c, OperationResult& r) {
  r.found = c.MatchAll() || r.found;
}
inline void Search(RegularExpressionCustom& c, OperationResult& r) {
  r.found = c.Search() || r.found;
}
inline void Grep(RegularExpressionCustom& c, OperationResult& r) {
  r.count += c.Grep();
  r.found = r.count > 0;
}
inline void Format(RegularExpressionCustom& c, OperationResult& r) {
  r.found = c.Search() || r.found;
  c.Format(r.text);
}
inline void Merge(RegularExpressionCustom& c, OperationResult& r) {
  c.Merge(r.text);
  // Found is whether a match was rewritten, even into nothing: a split that
  // stops at the first match tells, without an event.
  CPPStringArray pieces;
  r.found = c.Split(pieces, 2) > 1 || r.found;
}
inline void Split(RegularExpressionCustom& c, OperationResult& r) {
  r.pieces = CPPStringArray();
  const unsigned n = c.Split(r.pieces);
  r.count += n;
  r.found = n > 1 || r.found;  // two pieces or more: the expression matched
}
inline void GrepFiles(RegularExpressionCustom& c, OperationResult& r) {
  r.count += c.GrepFiles();
  r.found = r.count > 0;
}
inline void FindFiles(RegularExpressionCustom& c, OperationResult& r) {
  r.count += c.FindFiles();
  r.found = r.count > 0;
}

}  // namespace operation_calls

// Every operation, in the order of enum Operation, which is the order --help
// lists them in. A new operation is one row here and, when it needs one, a
// call in operation_calls.
// clang-format off
inline constexpr OperationRow kOperations[] = {
    // operation, name, option groups, --help line,
    //   input, result, unit, FormatString, runner,
    //   call, designer page
    {Operation::Match, "match", kMatching, "report the match at the start of the text",
       Input::Text, Result::Found, Unit::None, FormatUse::Unused, Runner::Component,
       operation_calls::Match, {PageRun::Events, 5, false, "OnMatching"}},
    {Operation::MatchAll, "matchall", kMatching, "report a match of the whole text",
       Input::Text, Result::Found, Unit::None, FormatUse::Unused, Runner::Component,
       operation_calls::MatchAll, {PageRun::Events, 6, false, "OnMatching"}},
    {Operation::Search, "search", kMatching, "report the first match",
       Input::Text, Result::Found, Unit::None, FormatUse::Unused, Runner::Component,
       operation_calls::Search, {PageRun::Events, 1, true, "OnSearching"}},
    {Operation::Grep, "grep", kMatching | kFileNames | kLines,
       "print each line that holds matches, like grep",
       Input::Texts, Result::Count, Unit::Matches, FormatUse::PerMatch, Runner::Component,
       operation_calls::Grep, {PageRun::Events, 3, true, "OnGrepping"}},
    {Operation::Format, "format", kMatching, "expand --format for the first match",
       Input::Text, Result::Text, Unit::None, FormatUse::Required, Runner::Component,
       operation_calls::Format, {PageRun::Format, 2, true}},
    {Operation::Merge, "merge", kMatching, "expand --format for every match",
       Input::Text, Result::Text, Unit::None, FormatUse::Required, Runner::Component,
       operation_calls::Merge, {PageRun::Merge, 4, true}},
    {Operation::Split, "split", kMatching | kPieces,
       "print the texts between the matches, one per line",
       Input::Text, Result::Count, Unit::Pieces, FormatUse::Unused, Runner::Component,
       operation_calls::Split, {}},
    {Operation::GrepFiles, "grepfiles", kMatching | kFileNames | kLines,
       "grep the files a wildcard specification names",
       Input::Files, Result::Count, Unit::Matches, FormatUse::Unused, Runner::Component,
       operation_calls::GrepFiles, {}},
    {Operation::FindFiles, "findfiles", kMatching | kFileNames,
       "print the names of the files that hold a match",
       Input::Files, Result::Count, Unit::Files, FormatUse::Unused, Runner::Component,
       operation_calls::FindFiles, {}},
    {Operation::Palette, "palette", kJson, "load the package as a designer and list its palette",
       Input::Nothing, Result::Found, Unit::None, FormatUse::Unused, Runner::Palette,
       nullptr, {}},
    {Operation::Resources, "resources", kJson | kExport, "list the package's resources",
       Input::Nothing, Result::Found, Unit::None, FormatUse::Unused, Runner::Resources,
       nullptr, {}},
    // form saves the component and stops: it makes no call.
    {Operation::Form, "form", kMatching, "load or save a form file (--form, --save-form)",
       Input::Nothing, Result::Found, Unit::None, FormatUse::Unused, Runner::Component,
       nullptr, {}},
    {Operation::Designer, "designer", kServe,
       "serve the designer page on 127.0.0.1 (palette, inspector, live matches)",
       Input::Nothing, Result::Found, Unit::None, FormatUse::Unused, Runner::Designer,
       nullptr, {}},
};
// clang-format on

constexpr bool RowsFollowTheEnum() {
  for (std::size_t i = 0; i < std::size(kOperations); ++i) {
    if (static_cast<std::size_t>(kOperations[i].operation) != i) return false;
  }
  return true;
}
static_assert(RowsFollowTheEnum(), "kOperations holds one row per Operation, in its order");

// The operations a page offers take the places 1, 2, ... once each.
constexpr bool PagePlacesAreDistinct() {
  std::size_t offered = 0;
  for (const OperationRow& row : kOperations) offered += row.page.run != PageRun::None;
  for (std::size_t place = 1; place <= offered; ++place) {
    std::size_t taken = 0;
    for (const OperationRow& row : kOperations) {
      taken += row.page.run != PageRun::None && row.page.place == place;
    }
    if (taken != 1) return false;
  }
  return true;
}
static_assert(PagePlacesAreDistinct(), "each operation a page offers has a place of its own");

constexpr const OperationRow& RowOf(Operation op) {
  return kOperations[static_cast<std::size_t>(op)];
}

// Returns the row of the operation called `name`, or null.
inline const OperationRow* FindOperation(std::string_view name) {
  for (const OperationRow& row : kOperations) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// True for the operations that read a subject text (StringToMatch).
constexpr bool NeedsSubject(Operation op) {
  return RowOf(op).input == Input::Text || RowOf(op).input == Input::Texts;
}
// True for GrepFiles and FindFiles.
constexpr bool WalksFiles(Operation op) { return RowOf(op).input == Input::Files; }
// True for the operations that run the component's expression.
constexpr bool NeedsExpression(Operation op) { return RowOf(op).input != Input::Nothing; }

}  // namespace rxc
