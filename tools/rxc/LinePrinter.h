#pragma once

#include <iosfwd>
#include <string>

#include "tools/rxc/Printer.h"
#include "tools/rxc/ResultStream.h"

namespace rxc {

// What people read, as grep prints it: the lines with matches (or the
// matches, Format's texts, the counts or the file names), file names before
// the results when several files are searched, control characters escaped
// and matches in colour on request; the match events of the other
// operations one per line; the summary line on standard error.
class LinePrinter : public Printer {
 public:
  // `err` takes the summary line; it and `out` must outlive the printer.
  LinePrinter(ResultStream& out, std::ostream& err, const OutputStyle& style)
      : out_(out), err_(err), style_(style) {}

  void BeginText(const ShownText& text) override;
  void EndText(const ShownText& text) override;
  void Matched(const ShownText& text, const TextMatch& match) override;
  void Grepped(const ShownText& text, const TextMatch& match) override;
  // The merged text shows the replacement.
  void Replaced(const ShownText&, const TextMatch&, const std::string&) override {}
  void FileGrepped(const ShownText& text, const FileMatch& match) override;
  void FileFound(const std::string& file) override;
  void Pieces(const CPPStringArray& pieces) override;
  void Line(std::size_t number, std::string_view line, const std::vector<Span>& marks) override;
  void Finish(const Summary& summary) override;

 private:
  // The match of grep or grepfiles, by what is shown of it.
  void ShowMatch(const ShownText& text, Span match);
  // Lines of binary files are not shown: says once per file that it matches.
  bool Withheld(const ShownText& text);
  void WriteName(const std::string& name);
  std::string ShownName(const std::string& name) const;
  // The file name that starts a result, when results carry one.
  std::string Prefix() const;
  // Empties the buffer of one result line and starts it with Prefix().
  std::string& StartResult();

  ResultStream& out_;
  std::ostream& err_;
  OutputStyle style_;
  std::string name_;      // the text's name, for Prefix()
  bool binary_ = false;   // the text's lines are withheld
  bool noticed_ = false;  // "binary file ... matches" printed for this text
  std::string result_;    // the result line being built, reused for every line
};

}  // namespace rxc
