// A tour of RegexComponent from C++. Build it against the installed package
// with CMake (find_package(RegexComponent), link RegexComponent::RegexComponent)
// or with `pkg-config --cflags --libs regexcomponent`. It prints what each
// step gives and exits 0 when every step gave what its comment says.
#include <RegexComponent/RegularExpression.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using RegexComponent::AnsiString;
using RegexComponent::CPPStringArray;
using RegexComponent::CPPUnsignedArray;
using RegexComponent::RegularExpression;
using RegexComponent::TObject;

int main() {
  int failures = 0;
  const auto show = [&failures](const std::string& what, bool asExpected) {
    std::cout << (asExpected ? "ok    " : "WRONG ") << what << '\n';
    failures += asExpected ? 0 : 1;
  };

  // Set the expression and the subject text, then search. Parts holds the
  // whole match, each group, one empty entry, the text before, the text after.
  RegularExpression re(nullptr);  // no owner: it lives as long as this scope
  re.SetExpression("([0-9]{4})-([0-9]{2})-([0-9]{2})");
  re.SetStringToMatch("due 2024-05-06\npaid 2024-05-09\nnext 2024-06-01");
  const bool found = re.Search();
  const CPPStringArray parts = re.GetMatchingStrings();
  show("Search: " + parts[0] + ", year " + parts[1], found && parts[1] == "2024");
  show("Parts: 3 groups, the empty entry, before and after",
       parts.size() == 7 && parts[4].empty() && parts[5] == "due ");

  // Format the match just found; merge every match of the subject text.
  re.SetFormatString("$3.$2.$1");
  std::string formatted;
  re.Format(formatted);
  re.SetMergeCopy(true);  // copy the text between the matches too
  std::string merged;
  re.Merge(merged);
  show("Format: " + formatted, formatted == "06.05.2024");
  show("Merge: one line per date", merged == "due 06.05.2024\npaid 09.05.2024\nnext 01.06.2024");

  // Grep with a lambda: one call per match, with the match's line (from 1)
  // and where that line starts; clearing `go` stops the walk.
  std::vector<std::string> seen;
  re.OnGrepping = [&seen](TObject*, const CPPStringArray& match, unsigned line, unsigned start,
                          bool& go) {
    seen.push_back(std::to_string(line) + ":" + std::to_string(start) + " " + match[0]);
    go = seen.size() < 2;  // stop after the second match
  };
  const unsigned greps = re.Grep();
  show("Grep stopped after " + std::to_string(greps) + ": " + seen.back(),
       greps == 2 && seen.back() == "2:15 2024-05-09");

  // Perl syntax adds named groups, lazy repeats, lookaround and (?i);
  // GroupIndex finds a group by its name.
  RegularExpression dates(nullptr);
  dates.SetPerlSyntax(true);
  dates.SetExpression("(?<year>\\d{4})-(?<month>\\d{2})");
  dates.SetStringToMatch("due 2024-05, paid 2024-06");
  const bool dated = dates.Search();
  const int year = dates.GroupIndex("year");
  show("Named group: year is group " + std::to_string(year),
       dated && year == 1 && dates.GetMatchingStrings()[year] == "2024");

  // A replace handler: Merge asks it for each match's replacement, preset to
  // the format string's expansion.
  dates.OnReplacing = [](TObject*, const CPPStringArray& match, unsigned, unsigned,
                         std::string& replacement, bool& go) {
    replacement = match[2] + "/" + match[1];
    go = true;  // false would stop the rewriting after this match
  };
  dates.SetMergeCopy(true);
  std::string replaced;
  dates.Merge(replaced);
  show("Replace handler: " + replaced, replaced == "due 05/2024, paid 06/2024");

  // Grep files: FilesToMatch names them with wildcards in its last part
  // (and the folders below with DirectoryRecursion). The walk holds the
  // process-wide FileOperationLock, so file operations on other threads wait
  // until it is done; handlers run under the lock.
  std::filesystem::create_directories("tour");
  std::ofstream("tour/notes.txt") << "meeting 2024-07-01\n";
  re.SetFilesToMatch("tour/*.txt");
  re.OnGreppingFiles = [&seen](TObject*, AnsiString file, const CPPStringArray& groups,
                               CPPUnsignedArray positions, bool&) {
    const std::string where = std::string(file.c_str()) + ":" + std::to_string(positions[0]);
    seen.push_back(where + " " + groups[0]);
  };
  const unsigned inFiles = re.GrepFiles();
  show("GrepFiles: " + seen.back(), inFiles == 1 && seen.back() == "tour/notes.txt:8 2024-07-01");
  std::filesystem::remove_all("tour");

  return failures == 0 ? 0 : 1;
}
