#pragma once
// A small JSON reader for the URL test data: objects, arrays, strings, numbers, true, false, null.
// Strings come back as UTF-8; an unpaired surrogate escape reads as U+FFFD, as a JavaScript string
// would when handed to a UTF-8 API. Pure; any thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/support/result.h"

namespace vellumo::testing {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  const std::string* string() const { return std::get_if<std::string>(&v); }
  const JsonArray* array() const { return std::get_if<JsonArray>(&v); }
  const JsonObject* object() const { return std::get_if<JsonObject>(&v); }
  const bool* boolean() const { return std::get_if<bool>(&v); }
  // The member `key` of an object, or null when absent or not an object.
  const JsonValue* member(std::string_view key) const;
};

Result<JsonValue> parse_json(std::string_view text);
Result<JsonValue> read_json_file(const std::string& path);

}  // namespace vellumo::testing
