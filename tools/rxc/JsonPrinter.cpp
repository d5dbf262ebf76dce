#include "tools/rxc/JsonPrinter.h"

#include "tools/rxc/Json.h"

namespace rxc {
namespace {

// The groups of a subject-text event's Parts: the elements after the whole
// match, without the always-empty one, the prefix and the suffix.
std::vector<std::string_view> GroupViews(const CPPStringArray& parts) {
  std::vector<std::string_view> groups;
  for (std::size_t i = 1; i + 3 < parts.size(); ++i) groups.push_back(parts.view(i));
  return groups;
}

// The names of the first `count` groups, from `first` on, parallel to a list
// of texts: the name of group i, or "" when it has none.
std::vector<std::string_view> NamesFrom(const std::vector<std::string>& names, std::size_t first,
                                        std::size_t count) {
  std::vector<std::string_view> shown;
  for (std::size_t i = first; i < first + count; ++i) {
    shown.push_back(i < names.size() ? std::string_view(names[i]) : std::string_view());
  }
  return shown;
}

// The fields every subject-text event has; the caller may add more.
JsonObject SubjectJson(const TextMatch& match) {
  const std::vector<std::string_view> groups = GroupViews(match.parts);
  JsonObject event;
  event.Add("event", match.event)
      .Add("match", match.parts.empty() ? std::string_view() : match.parts.view(0))
      .AddNumber("offset", match.span.begin)
      .AddTexts("groups", groups);
  if (!match.groupNames.empty()) {
    event.AddTexts("names", NamesFrom(match.groupNames, 1, groups.size()));
  }
  event.AddNumber("lineIndex", match.lineIndex).AddNumber("startOfLine", match.startOfLine);
  return event;
}

}  // namespace

void JsonPrinter::Matched(const ShownText&, const TextMatch& match) {
  JsonObject event = SubjectJson(match);
  if (parts_) event.AddTexts("parts", match.parts);
  out_.Write(event.Text() + '\n');
}

void JsonPrinter::Grepped(const ShownText&, const TextMatch& match) {
  JsonObject event = SubjectJson(match);
  if (match.formatted != nullptr) event.Add("format", *match.formatted);
  if (parts_) event.AddTexts("parts", match.parts);
  out_.Write(event.Text() + '\n');
}

void JsonPrinter::Replaced(const ShownText&, const TextMatch& match,
                           const std::string& replacement) {
  JsonObject event = SubjectJson(match);
  event.Add("replacement", replacement);
  if (parts_) event.AddTexts("parts", match.parts);
  out_.Write(event.Text() + '\n');
}

void JsonPrinter::FileGrepped(const ShownText& text, const FileMatch& match) {
  JsonObject event;
  event.Add("event", "OnGreppingFiles").Add("file", text.name).AddTexts("parts", match.parts);
  event.Add("positions", match.positions);
  if (!match.groupNames.empty()) {
    // Parallel to "parts", which starts with the whole match here.
    event.AddTexts("names", NamesFrom(match.groupNames, 0, match.parts.size()));
  }
  if (match.line) {
    event.AddNumber("lineIndex", match.line->number).AddNumber("startOfLine", match.line->start);
  }
  out_.Write(event.Text() + '\n');
}

void JsonPrinter::FileFound(const std::string& file) {
  out_.Write(JsonObject().Add("event", "OnFindFiles").Add("file", file).Text() + '\n');
}

void JsonPrinter::Pieces(const CPPStringArray& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out_.Write(JsonObject().Add("piece", pieces.view(i)).Text() + '\n');
  }
}

void JsonPrinter::Finish(const Summary& summary) {
  JsonObject object;
  object.Add("operation", summary.operation.name);
  switch (summary.operation.result) {
    case Result::Found:
      object.AddBool("result", summary.result.found);
      break;
    case Result::Count:
      object.AddNumber("result", summary.result.count);
      break;
    case Result::Text:
      object.Add("result", summary.result.text);
      break;
  }
  if (summary.failure != nullptr) {
    object.Add("expressionError", summary.failure->message);
    if (summary.failure->offset >= 0) {
      object.Raw("expressionErrorOffset", std::to_string(summary.failure->offset));
    }
  }
  out_.Close({object.Text(), "\n"});
}

}  // namespace rxc
