#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rxc/TextJson.h"

namespace rxc {

// Returns `bytes` as one JSON value: a string when they are UTF-8, else
// {"bytes":"<base64>"}, so that a line of --json output is valid JSON
// whatever the subject, the file names or the expression hold.
//
// Most texts are printable ASCII with nothing to escape; those are written
// as they are, which spares a JSON value per text on a grep with many matches.
inline std::string JsonText(std::string_view bytes) {
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7F && ch != '"' && ch != '\\';
  });
  if (!plain) return TextToJson(bytes).dump();
  std::string json;
  json.reserve(bytes.size() + 2);
  json += '"';
  json.append(bytes);
  json += '"';
  return json;
}

// Builds one JSON object, field by field, in the order the fields are added.
// Each text goes through JsonText.
class JsonObject {
 public:
  JsonObject& Add(std::string_view name, std::string_view text) {
    return Raw(name, JsonText(text));
  }
  JsonObject& Add(std::string_view name, const char* text) {
    return Add(name, std::string_view(text));
  }
  JsonObject& AddBool(std::string_view name, bool value) {
    return Raw(name, value ? "true" : "false");
  }
  JsonObject& AddNumber(std::string_view name, unsigned long long value) {
    return Raw(name, std::to_string(value));
  }
  // An array of texts: strings, string views or anything else that converts
  // to a string view.
  template <typename Texts>
  JsonObject& AddTexts(std::string_view name, const Texts& texts) {
    std::string list = "[";
    for (const auto& t : texts) {
      if (list.size() > 1) list += ',';
      list += JsonText(t);
    }
    return Raw(name, list + "]");
  }
  JsonObject& Add(std::string_view name, const std::vector<unsigned>& numbers) {
    std::string list = "[";
    for (unsigned n : numbers) list += (list.size() > 1 ? "," : "") + std::to_string(n);
    return Raw(name, list + "]");
  }
  // Adds a value that is already JSON text.
  JsonObject& Raw(std::string_view name, std::string_view json) {
    text_ += text_.empty() ? "{" : ",";
    text_ += JsonText(name);
    text_ += ':';
    text_ += json;
    return *this;
  }

  // Returns the object's text.
  std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

}  // namespace rxc
