/*
 * Turns rxc's argument list into a CommandLine with CLI11. BuildApp makes one subcommand for each
 * operation row and gives it the option groups that the row's flags select. The option callbacks
 * write straight into a Parsed, which holds the CommandLine plus the raw values CLI11 collects.
 * ParseCommandLine refuses an empty or unknown first word, parses, answers help, version and
 * --complete with immediate output, and refuses leftover options. Finish then settles the
 * expression, the files and --color, and refuses combinations CLI11 cannot express. Because the
 * App's callbacks hold references into Parsed, each Parsed must outlive every parse done with its
 * App.
 */
#include "tools/rxc/CommandLine.h"

#include <CLI/CLI.hpp>
#include <boost/regex.hpp>
#include <boost/version.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <RegexComponent/RegularExpression.h>
#include <RegexComponent/framework/FormFile.h>

namespace rxc {
namespace {

// What CLI11 fills in before it is copied into the CommandLine.
struct Parsed {
  CommandLine line;
  std::vector<std::string> expressions;  // every -e given
  std::vector<std::string> arguments;    // the positional arguments
  std::string color;                     // --color's value, empty when not given
  std::string complete;                  // --complete's value
};

// Stores an option's value into an optional field.
auto Into(std::optional<std::string>& field) {
  // The field is captured by reference, so it must outlive the App. It stays empty when the option
  // is not given, which keeps "not given" apart from "given empty", as with --syntax "".
  return [&field](const std::string& value) { field = value; };
}

// A whole number from 1, for --stop-after.
const CLI::Validator kCount(
    [](std::string& value) -> std::string {
      // Only bare digits pass. This keeps out the leading spaces, signs and trailing text such as
      // '2x' that strtoul would otherwise accept or ignore.
      const bool digits =
          !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      // errno is cleared first, so ERANGE can only come from this strtoul call.
      errno = 0;
      const unsigned long n = digits ? std::strtoul(value.c_str(), nullptr, 10) : 0;
      // The accepted range is 1 to 0xFFFFFFFF. '0' fails on n == 0, and a value too large for
      // unsigned long fails on ERANGE.
      if (!digits || errno == ERANGE || n == 0 || n > 0xFFFFFFFFul) {
        return "takes a whole number from 1, not '" + value + "'";
      }
      // CLI11 treats an empty message as "valid".
      return std::string();
    },
    "");

// Joins the words with ", " into indented lines of at most 78 characters. For {"a", "b"} with
// indent "  " it gives "  a, b\n". A word is moved to a new line only when the current line
// already holds a word, so an over-long word stands alone.
std::string Wrapped(const std::vector<std::string>& words, const std::string& indent) {
  std::string text;
  std::string line = indent;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string word = words[i] + (i + 1 < words.size() ? "," : "");
    if (line.size() > indent.size() && line.size() + 1 + word.size() > 78) {
      text += line + "\n";
      line = indent;
    }
    line += (line.size() > indent.size() ? " " : "") + word;
  }
  return text + line + "\n";
}

// The element lists are read from the component's class information, so help always shows the
// names that --syntax and --match accept. Only the top-level help adds the pointer to
// per-operation help.
std::string Footer(bool main) {
  std::string text;
  if (main) {
    text += "'rxc OPERATION --help' lists the options of one operation; 'man rxc' tells more.\n\n";
  }
  text += "Elements of ExpressionOptions, for --syntax LIST:\n" + Wrapped(ElementNames(true), "  ");
  text += "Elements of MatchOptions, for --match LIST:\n" + Wrapped(ElementNames(false), "  ");
  text +=
      "\nExit status: 0 found, 1 nothing found, 2 usage error, unreadable input, an expression\n"
      "that does not compile or an engine failure.";
  return text;
}

// rxc's help: --color shows that its value follows '=', an option shows the
// kind of value it takes and nothing more, and the positional arguments are
// the expression and the files.
class HelpFormatter : public CLI::Formatter {
 public:
  // Renames CLI11's headings to rxc's words and widens the option column to 28.
  HelpFormatter() {
    label("Subcommands", "Operations");
    label("SUBCOMMAND", "OPERATION");
    label("Positionals", "Arguments");
    column_width(28);
  }
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    // Every positional is shown as the single "[EXPRESSION] [FILE...]" entry.
    if (positional) return kArguments;
    if (option->check_lname("color")) return "--color[=WHEN]";
    return CLI::Formatter::make_option_name(option, positional);
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    // Flags, whose type size is 0, and --color show no value kind after the name; other options
    // show their type_name, such as EXPR or PATH.
    if (option->get_type_size() == 0 || option->check_lname("color")) return std::string();
    return " " + option->get_type_name();
  }
  std::string make_option_usage(const CLI::Option* option) const override {
    return option->get_positional() ? kArguments : CLI::Formatter::make_option_usage(option);
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // Subcommands keep CLI11's usage line; the top level gets rxc's fixed one.
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, name);
    return get_label("Usage") + ": rxc OPERATION [OPTIONS] " + kArguments + "\n";
  }

 private:
  static constexpr const char* kArguments = "[EXPRESSION] [FILE...]";
};

void AddMatchingOptions(CLI::App& app, Parsed& p) {
  CommandLine& c = p.line;
  // -e is collected into a vector so that Finish can count repeats. allow_extra_args(false) makes
  // -e take exactly one word, leaving the rest as positionals.
  app.add_option("-e,--expression", p.expressions, "the expression (else the first argument)")
      ->type_name("EXPR")
      ->allow_extra_args(false);
  app.add_option_function<std::string>(
         "-t,--text", Into(c.text), "the subject text (else the files, the form or standard input)")
      ->type_name("TEXT");
  app.add_option_function<std::string>("--text-file", Into(c.textFile),
                                       "read the subject text from a file")
      ->type_name("PATH");
  app.add_option_function<std::string>("-f,--files", Into(c.files),
                                       "wildcard file specification (grepfiles, findfiles)")
      ->type_name("PATTERN");
  app.add_flag("-r,--recursive", c.recursive,
               "search below directories too; a directory D means D/*")
      ->disable_flag_override();
  app.add_option_function<std::string>("--format", Into(c.format),
                                       "format string for format, merge and grep")
      ->type_name("TEXT");
  app.add_flag("--copy", c.copy, "merge copies the text between matches")->disable_flag_override();
  app.add_option_function<std::string>("--syntax", Into(c.syntax),
                                       "write ExpressionOptions, e.g. Extended,CaseInsensitive")
      ->type_name("LIST");
  app.add_option_function<std::string>("--match", Into(c.match),
                                       "write MatchOptions, e.g. MatchDefault,MatchNotDotNewline")
      ->type_name("LIST");
  app.add_flag("-i,--ignore-case", c.ignoreCase, "add CaseInsensitive to ExpressionOptions")
      ->disable_flag_override();
  // Each of -F, -E and -G sets syntaxGroup through its own callback. The exclusions below make -F,
  // -E, -G and -P pairwise exclusive, so at most one group is ever set.
  const auto group = [&c](SyntaxGroup g) { return [&c, g](std::int64_t) { c.syntaxGroup = g; }; };
  CLI::Option* fixed = app.add_flag_function("-F,--fixed-strings", group(SyntaxGroup::Literals),
                                             "add Literals: the expression is plain text");
  CLI::Option* extended = app.add_flag_function(
      "-E,--extended-regexp", group(SyntaxGroup::Extended), "add Extended: POSIX extended syntax");
  CLI::Option* basic = app.add_flag_function("-G,--basic-regexp", group(SyntaxGroup::Basic),
                                             "add Basic: POSIX basic syntax");
  CLI::Option* perl =
      app.add_flag("-P,--perl", c.perl,
                   "set PerlSyntax: lazy repeats, lookaround, named groups, (?i), leftmost-first");
  fixed->excludes(extended)->excludes(basic)->excludes(perl);
  extended->excludes(basic)->excludes(perl);
  basic->excludes(perl);
  // With flag override disabled, a form like '--copy=yes' is a parse error, which Reworded turns
  // into "--copy takes no value".
  for (CLI::Option* o : {fixed, extended, basic, perl}) o->disable_flag_override();
  app.add_option_function<std::string>("--form", Into(c.form),
                                       "load the properties from a form file first")
      ->type_name("PATH");
  app.add_option_function<std::string>("--save-form", Into(c.saveForm),
                                       "save the properties to a form file")
      ->type_name("PATH");
  // kCount limits --stop-after to a whole number from 1.
  app.add_option("-m,--stop-after", c.stopAfter, "stop at the N-th event")
      ->check(kCount)
      ->type_name("N");
  app.add_flag("-q,--quiet,--silent", c.quiet, "print nothing; the exit status tells")
      ->disable_flag_override();
  // '{auto}' makes a bare --color mean auto; any other value must be auto, always or never.
  app.add_flag("--color{auto},--colour{auto}", p.color,
               "colour matches: auto (a terminal, no NO_COLOR), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.add_flag("--stats", c.stats, "print the summary line even off a terminal")
      ->disable_flag_override();
  // An empty type_name keeps a value kind from showing after the arguments in help.
  app.add_option("arguments", p.arguments,
                 "the expression unless -e or --form gives it, then the files")
      ->type_name("");
}

void AddFileNameOptions(CLI::App& app, CommandLine& c) {
  app.add_flag("-l,--files-with-matches", c.filesWithMatches,
               "print only the names of the files with matches")
      ->disable_flag_override();
  app.add_flag("-0,--null", c.nullAfterName,
               "end file names with a NUL byte, not ':' or a line end")
      ->disable_flag_override();
}

void AddPieceOptions(CLI::App& app, CommandLine& c) {
  app.add_flag("-0,--null", c.nullAfterName,
               "end each piece with a NUL byte, not a line end, and print it as it is")
      ->disable_flag_override();
}

void AddLineOptions(CLI::App& app, CommandLine& c) {
  app.add_flag("-c,--count", c.count, "print the number of lines with matches")
      ->disable_flag_override();
  app.add_flag("-o,--only-matching", c.onlyMatching, "print each match, not its line")
      ->disable_flag_override();
  // -n is accepted but stores nothing.
  app.add_flag("-n,--line-number", "line numbers (always printed)");
  CLI::Option* with = app.add_flag_function(
      "-H,--with-filename", [&c](std::int64_t) { c.withFileName = true; },
      "start each result with its file name");
  CLI::Option* without = app.add_flag_function(
      "-h,--no-filename", [&c](std::int64_t) { c.withFileName = false; },
      "leave the file names out");
  // -H and -h set the same field, so giving both is refused rather than letting the last one win.
  with->excludes(without);
  app.add_flag("-a,--binary-as-text", c.binaryAsText, "print the lines of binary files too")
      ->disable_flag_override();
}

void AddOperation(CLI::App& app, const OperationRow& row, Parsed& p) {
  CLI::App* sub = app.add_subcommand(row.name, row.summary);
  // Extras are allowed so that unknown options land in remaining(), where ParseCommandLine reports
  // them in rxc's own words.
  sub->allow_extras();
  sub->footer(Footer(false));
  // The callback runs only when this subcommand is parsed, so an empty operationName afterwards
  // means no operation was given.
  sub->callback([&p, &row] {
    p.line.operation = row.operation;
    p.line.operationName = row.name;
  });
  if (row.options & kMatching) AddMatchingOptions(*sub, p);
  if (row.options & kFileNames) AddFileNameOptions(*sub, p.line);
  if (row.options & kLines) AddLineOptions(*sub, p.line);
  if (row.options & kPieces) AddPieceOptions(*sub, p.line);
  // --json is offered to rows with the matching options and to rows that ask for it alone.
  if (row.options & (kMatching | kJson)) {
    CLI::Option* json =
        sub->add_flag("--json", p.line.json, "one JSON object per event, then a summary object");
    json->disable_flag_override();
    // --json excludes whichever of -q, -l, -c and -o this subcommand has; get_option_no_throw
    // returns null for the others.
    for (const char* name : {"-q", "-l", "-c", "-o"}) {
      if (CLI::Option* other = sub->get_option_no_throw(name)) json->excludes(other);
    }
    if (row.options & kMatching) {
      // --parts needs --json, since only the JSON events carry the Parts array.
      sub->add_flag("--parts", p.line.parts,
                    "with --json: each event carries the component's whole Parts array")
          ->disable_flag_override()
          ->needs(json);
    }
  }
  if (row.options & kServe) {
    // The port is checked against the 0 to 65535 range.
    sub->add_option("--port", p.line.port, "serve on 127.0.0.1 port N (default: a free one)")
        ->type_name("N")
        ->check(CLI::Range(0, 65535));
    sub->add_option_function<std::string>("--form", Into(p.line.form),
                                          "a form file that every new page starts from")
        ->type_name("FILE");
  }
  if (row.options & kExport) {
    sub->add_option_function<std::string>("--export", Into(p.line.exportDir),
                                          "write the palette images as .bmp files into DIR")
        ->type_name("DIR");
  }
}

std::string VersionText() {
  // BOOST_VERSION packs the version as major * 100000 + minor * 100 + patch, and these three
  // expressions unpack it.
  const std::string boost = std::to_string(BOOST_VERSION / 100000) + "." +
                            std::to_string(BOOST_VERSION / 100 % 1000) + "." +
                            std::to_string(BOOST_VERSION % 100);
  return std::string("rxc ") + REGEXCOMPONENT_VERSION + " (RegexComponent " +
         REGEXCOMPONENT_VERSION + ", Boost.Regex " + boost + ")";
}

// Builds rxc's command line: one subcommand per row of kOperations.
void BuildApp(CLI::App& app, Parsed& p) {
  app.name("rxc");
  app.description(
      "rxc drives one regular-expression component from the command line and prints its "
      "events.");
  app.formatter(std::make_shared<HelpFormatter>());
  // grep's -h means "no file names": help is --help only.
  app.set_help_flag("--help", "print this help and exit");
  app.set_version_flag("--version", VersionText(), "print the versions and exit");
  // An empty group hides --complete from help.
  app.add_option("--complete", p.complete, "words for the shell's completion")->group("");
  app.footer(Footer(true));
  // Zero or one subcommand is allowed, so --help, --version and --complete parse on their own;
  // ParseCommandLine then refuses a missing operation itself.
  app.require_subcommand(0, 1);
  for (const OperationRow& row : kOperations) AddOperation(app, row, p);
}

// Rewords the CLI11 messages that read badly on their own.
std::string Reworded(const std::string& message) {
  // The rewrites are compiled once. regex_match must cover the whole message, so a rewrite never
  // applies to a longer message. For example, 'copy was given a disallowed flag override' becomes
  // '--copy takes no value'.
  static const std::pair<boost::regex, const char*> kRewrites[] = {
      {boost::regex(R"(^(\S+): 1 required \S+ missing$)"), "$1 needs a value"},
      {boost::regex(R"(^(\S+) was given a disallowed flag override$)"), "--$1 takes no value"},
      {boost::regex(R"(^(\S+): (.*) not in \{auto,always,never\}$)"),
       "$1 takes auto, always or never, not '$2'"},
  };
  for (const auto& [pattern, replacement] : kRewrites) {
    if (boost::regex_match(message, pattern))
      return boost::regex_replace(message, pattern, replacement);
  }
  return message;
}

// Checks what CLI11 cannot see: a repeated -e, positional arguments, options
// that do not apply to one operation.
void Finish(Parsed& p) {
  CommandLine& c = p.line;
  // A second -e is refused rather than dropped.
  if (p.expressions.size() > 1) {
    throw UsageError("-e given " + std::to_string(p.expressions.size()) +
                     " times: rxc drives one component with one expression; join the "
                     "expressions with '|', as in -e 'a|b'");
  }
  std::size_t firstFile = 0;
  // -e wins. Otherwise the first positional is the expression, unless --form is given, in which
  // case every positional is a file. 'search b f1 f2' gives expression 'b' and files f1 and f2.
  if (!p.expressions.empty()) {
    c.expression = p.expressions.front();
  } else if (!c.form && !p.arguments.empty()) {
    c.expression = p.arguments.front();
    firstFile = 1;
  }
  c.fileArguments.assign(p.arguments.begin() + static_cast<std::ptrdiff_t>(firstFile),
                         p.arguments.end());
  // Any other value, including empty and 'auto', leaves c.color as it was.
  if (p.color == "always") c.color = ColorWhen::Always;
  if (p.color == "never") c.color = ColorWhen::Never;
  // grepfiles with --format is refused even though CLI11 accepts the option, because the option
  // group is shared with the text operations.
  if (c.operation == Operation::GrepFiles && c.format) {
    throw UsageError(
        "--format does not apply to grepfiles: the component's Format expands the results of "
        "the last subject-text operation, never a match in a file");
  }
  // -F, -E and -G are refused for operations that walk files; -i is still allowed.
  if (WalksFiles(c.operation) && c.syntaxGroup != SyntaxGroup::None) {
    throw UsageError(c.operationName +
                     " compiles the expression in the normal syntax and honours only "
                     "CaseInsensitive (-i); -F, -E and -G do not apply");
  }
}

}  // namespace

std::string UsageLine(const std::string& problem, const std::string& operationName) {
  // With operation "grep" this gives "PROBLEM; see 'rxc grep --help'"; with an empty name,
  // "PROBLEM; see 'rxc --help'".
  return problem + "; see 'rxc " + (operationName.empty() ? "" : operationName + " ") + "--help'";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // A first word that starts with '-' goes on to CLI11, so --help, --version and --complete work
  // without an operation.
  if (args.empty()) throw UsageError("no operation given");
  if (args.front().rfind('-', 0) != 0 && FindOperation(args.front()) == nullptr) {
    throw UsageError("unknown operation '" + args.front() + "'");
  }
  Parsed p;
  CLI::App app;
  BuildApp(app, p);
  // CLI11's vector overload takes the arguments from the back, so they are passed in reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Help and version return at once, skipping Finish and the operation check.
    p.line.immediateOutput = app.help();
    return p.line;
  } catch (const CLI::CallForVersion& e) {
    p.line.immediateOutput = std::string(e.what()) + "\n";
    return p.line;
  } catch (const CLI::ParseError& e) {
    throw UsageError(Reworded(e.what()));
  }
  // --complete is answered before the missing-operation check, since it comes without one.
  if (!p.complete.empty()) {
    std::string words;
    for (const std::string& w : CompletionWords(p.complete)) words += w + "\n";
    p.line.immediateOutput = words;
    return p.line;
  }
  if (p.line.operationName.empty()) throw UsageError("no operation given");
  // Extras other than "--" are options that no subcommand declared.
  for (CLI::App* sub : app.get_subcommands()) {
    // CLI11 leaves the "--" that ends the options among the extras.
    for (const std::string& extra : sub->remaining()) {
      if (extra != "--") throw UsageError("unknown option '" + extra + "'");
    }
  }
  Finish(p);
  return p.line;
}

std::string OperationNameIn(const std::vector<std::string>& args) {
  // Gives the first word when it names an operation, and otherwise an empty string, for use with
  // UsageLine.
  return !args.empty() && FindOperation(args.front()) != nullptr ? args.front() : std::string();
}

// Answers "operations", "elements:--syntax", "elements:--match" or an operation's name; anything
// else gives no words.
std::vector<std::string> CompletionWords(const std::string& what) {
  std::vector<std::string> words;
  if (what == "operations") {
    for (const OperationRow& row : kOperations) words.emplace_back(row.name);
  } else if (what == "elements:--syntax" || what == "elements:--match") {
    words = ElementNames(what == "elements:--syntax");
  } else if (const OperationRow* row = FindOperation(what)) {
    Parsed p;
    CLI::App app;
    // A fresh App is built just to read the subcommand's options, with a local Parsed that
    // outlives it.
    BuildApp(app, p);
    for (const CLI::Option* o : app.get_subcommand(row->name)->get_options()) {
      if (o->get_positional()) continue;
      const bool color = o->check_lname("color");
      for (const std::string& s : o->get_snames()) words.push_back("-" + s);
      // --color gets a trailing '=', since its value has to follow the '='.
      for (const std::string& l : o->get_lnames()) words.push_back("--" + l + (color ? "=" : ""));
    }
  }
  return words;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Using <= yields one more piece after the last comma, so 'a,' gives "a" and an empty name,
  // which the caller refuses.
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    // Spaces are trimmed on both sides of each piece, so " Extended, CaseInsensitive" gives
    // "Extended" and "CaseInsensitive"; a piece of only spaces becomes an empty name.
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

const std::vector<std::string>& ElementNames(bool syntax) {
  // The names come from the component's class information, through the set property each list
  // writes.
  const Framework::PropertyInfo* info = Framework::FindProperty(
      RegexComponent::RegularExpression::ClassInfo, syntax ? "ExpressionOptions" : "MatchOptions");
  // A static empty vector keeps the returned reference valid when the property is not found.
  static const std::vector<std::string> kNone;
  return info != nullptr ? info->elements : kNone;
}

}  // namespace rxc
