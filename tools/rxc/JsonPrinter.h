#pragma once

#include "tools/rxc/Printer.h"
#include "tools/rxc/ResultStream.h"

namespace rxc {

// --json: one JSON object per event, then a summary object (see the README
// for their fields). Offsets stand in for the prefix and the suffix of a
// subject-text event, which together are the whole subject: an event costs
// what its match and groups cost.
class JsonPrinter : public Printer {
 public:
  // `parts`: each event carries the component's whole Parts array too.
  JsonPrinter(ResultStream& out, bool parts) : out_(out), parts_(parts) {}

  void BeginText(const ShownText&) override {}
  void EndText(const ShownText&) override {}
  void Matched(const ShownText& text, const TextMatch& match) override;
  void Grepped(const ShownText& text, const TextMatch& match) override;
  void Replaced(const ShownText& text, const TextMatch& match,
                const std::string& replacement) override;
  void FileGrepped(const ShownText& text, const FileMatch& match) override;
  void FileFound(const std::string& file) override;
  void Pieces(const CPPStringArray& pieces) override;
  // No line is ever handed back: this printer adds no matches to them.
  void Line(std::size_t, std::string_view, const std::vector<Span>&) override {}
  void Finish(const Summary& summary) override;

 private:
  ResultStream& out_;
  bool parts_;
};

}  // namespace rxc
