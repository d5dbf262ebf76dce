#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Texts in JSON, for rxc's --json lines and the designer's requests and
// answers alike: any bytes cross, and every document stays valid JSON.

namespace rxc {

// Objects keep their members in the order written: a property list reads
// like the inspector, an event like its handler's arguments, and writes
// apply in the order the page sent.
using Json = nlohmann::ordered_json;

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(std::string_view bytes);

// Standard base64 with padding (RFC 4648, section 4).
std::string Base64Encode(std::string_view bytes);
// Returns the bytes of `text`, or nothing when it is not padded standard
// base64 (whitespace included).
std::optional<std::string> Base64Decode(std::string_view text);

// Returns a text for JSON: a string when it is UTF-8, else {"bytes":"<base64>"},
// so that any bytes cross intact and every answer stays valid JSON.
Json TextToJson(std::string_view bytes);
// Returns the bytes of a text written as TextToJson writes it, or nothing
// when `value` is neither form.
std::optional<std::string> TextFromJson(const Json& value);

}  // namespace rxc
