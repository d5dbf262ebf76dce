#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rxc {

// Returns `bytes` as a JSON string literal: the bytes as they are, with '"',
// '\' and control characters escaped (\n, \r, \t, others as \u00XX).
inline std::string JsonString(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Builds one JSON object, field by field, in the order the fields are added.
class JsonObject {
 public:
  JsonObject& Add(std::string_view name, std::string_view text) {
    return Raw(name, JsonString(text));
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
  JsonObject& Add(std::string_view name, const std::vector<std::string>& texts) {
    std::string list = "[";
    for (const std::string& t : texts) list += (list.size() > 1 ? "," : "") + JsonString(t);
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
    text_ += JsonString(name);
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
