#pragma once

// RegexComponent: a regular-expression component over Boost.Regex.
//
// TOUR
//
// A component holds an expression, a subject text and two option sets, and
// runs one operation at a time on them; results come back as return values
// and through events. The code lines below are lines of
// tests/install/consumer/main.cpp, which the install test builds and runs
// against the installed package (a test checks that they still are).
//
// SEARCHING AND READING PARTS
//
// Set Expression and StringToMatch, then call Match (at the start), MatchAll
// (the whole text) or Search (anywhere). The match's Parts are the whole
// match, each group, one always-empty entry, the text before and the text
// after:
//
//   RegularExpression re(nullptr);  // no owner: it lives as long as this scope
//   re.SetExpression("([0-9]{4})-([0-9]{2})-([0-9]{2})");
//   re.SetStringToMatch("due 2024-05-06\npaid 2024-05-09\nnext 2024-06-01");
//   const bool found = re.Search();
//   const CPPStringArray parts = re.GetMatchingStrings();
//
// gives true and ["2024-05-06", "2024", "05", "06", "", "due ", "\npaid ..."].
// An empty or invalid expression gives false (GetExpressionError() says
// why), never an exception of the component's own.
//
// FORMAT AND MERGE
//
// Format expands FormatString for the match just found; Merge expands it for
// every match of the subject text, with the text between them when MergeCopy
// is set. Both replace what their argument held:
//
//   re.SetFormatString("$3.$2.$1");
//   std::string formatted;
//   re.Format(formatted);
//   re.SetMergeCopy(true);  // copy the text between the matches too
//   std::string merged;
//   re.Merge(merged);
//
// gives "06.05.2024" and "due 06.05.2024\npaid 09.05.2024\nnext 01.06.2024".
//
// GREP WITH A LAMBDA
//
// Events take a lambda or any other callable, or a bound method
// (GreppingEvent::Bind<&Log::OnGrep>(&log)). Grep raises OnGrepping once per
// match with its Parts, its line (counted from 1) and where that line
// starts; clearing the last argument stops the walk. Grep returns the number
// of matches reported:
//
//   std::vector<std::string> seen;
//   re.OnGrepping = [&seen](TObject*, const CPPStringArray& match, unsigned line, unsigned start,
//                           bool& go) {
//     seen.push_back(std::to_string(line) + ":" + std::to_string(start) + " " + match[0]);
//     go = seen.size() < 2;  // stop after the second match
//   };
//   const unsigned greps = re.Grep();
//
// gives 2, and seen holds "1:0 2024-05-06" and "2:15 2024-05-09". An event
// left unassigned is skipped. A handler may assign the event it runs from:
// the running lambda stays alive until it returns.
//
// NAMED GROUPS AND A REPLACE HANDLER
//
// With PerlSyntax the expression may name its groups, use lazy repeats,
// lookaround and inline modifiers; GroupIndex finds a group by its name and
// GroupNames lists them. Assigned, OnReplacing gives Merge each match's
// replacement, preset to the format string's expansion (empty without one):
//
//   RegularExpression dates(nullptr);
//   dates.SetPerlSyntax(true);
//   dates.SetExpression("(?<year>\\d{4})-(?<month>\\d{2})");
//   dates.SetStringToMatch("due 2024-05, paid 2024-06");
//   const bool dated = dates.Search();
//   const int year = dates.GroupIndex("year");
//   dates.OnReplacing = [](TObject*, const CPPStringArray& match, unsigned, unsigned,
//                          std::string& replacement, bool& go) {
//     replacement = match[2] + "/" + match[1];
//     go = true;  // false would stop the rewriting after this match
//   };
//   dates.SetMergeCopy(true);
//   std::string replaced;
//   dates.Merge(replaced);
//
// gives true, 1 and "due 05/2024, paid 06/2024".
//
// GREPPING FILES UNDER THE PROCESS-WIDE LOCK
//
// GrepFiles and FindFiles walk the files that FilesToMatch names (wildcards
// in its last part; the folders below too with DirectoryRecursion). A walk
// holds the process-wide FileOperationLock, so file operations on other
// threads wait until it is done, and handlers run under the lock:
//
//   re.SetFilesToMatch("tour/*.txt");
//   re.OnGreppingFiles = [&seen](TObject*, AnsiString file, const CPPStringArray& groups,
//                                CPPUnsignedArray positions, bool&) {
//     const std::string where = std::string(file.c_str()) + ":" + std::to_string(positions[0]);
//     seen.push_back(where + " " + groups[0]);
//   };
//   const unsigned inFiles = re.GrepFiles();
//
// gives 1 for a file tour/notes.txt holding "meeting 2024-07-01", and adds
// "tour/notes.txt:8 2024-07-01": the groups of the match and their byte
// positions in the file.
//
// THREADS AND LIFETIMES
//
// An instance is used by one thread at a time; instances on different threads
// share nothing but the file-operation lock. Parts and the other arrays
// handed to a handler live only for the call. Writing ExpressionOptions or
// MatchOptions keeps their group elements consistent: see SetOptions and
// SetMatches in RegularExpressionCustom.h.

#include <RegexComponent/RegularExpressionCustom.h>

namespace RegexComponent {

// The registered component that publishes every property and event.
class RegularExpression : public RegularExpressionCustom {
 public:
  explicit RegularExpression(TComponent* owner) : RegularExpressionCustom(owner) {}

  // Class reference: creates instances and lists the published properties.
  static const Framework::TMetaClass ClassInfo;
  // Returns the published properties in declaration order, inherited ones first.
  static const std::vector<Framework::PropertyInfo>& PublishedProperties();
};

}  // namespace RegexComponent

namespace Regularexpression {
// Puts RegularExpression on the palette page "RegExp".
void Register();
}  // namespace Regularexpression
