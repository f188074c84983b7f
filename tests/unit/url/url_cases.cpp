/*
 * Turns a URL data file in the web-platform-tests form into named UrlCase records. load_url_cases
 * reads the file through read_json_file, requires a top-level array and skips entries that are not
 * objects. It copies input, base, the failure flag and any string-valued field listed in kFields.
 * Any structural fault, or a file with no cases, replaces the whole list with one broken case that
 * carries the reason.
 */
#include "url_cases.h"

#include <cstdio>

#include "json_reader.h"

namespace vellumo::testing {
namespace {

constexpr const char* kFields[] = {"href",     "origin", "protocol", "username", "password", "host",
                                   "hostname", "port",   "pathname", "search",   "hash"};

std::string case_name(const std::string& prefix, size_t index, const std::string& input) {
  char number[16];
  std::snprintf(number, sizeof number, "%04zu", index);
  std::string name = prefix + number + "_";
  size_t kept = 0;
  for (char c : input) {
    if (kept >= 40) {
      break;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += c;
      ++kept;
    } else if (name.back() != '_') {
      name += '_';
    }
  }
  while (name.back() == '_') {
    name.pop_back();
  }
  return name;
}

UrlCase broken(const std::string& prefix, std::string why) {
  UrlCase c;
  c.name = prefix + "data_file";
  c.load_error = std::move(why);
  return c;
}

}  // namespace

std::vector<UrlCase> load_url_cases(const std::string& path, const std::string& prefix) {
  auto doc = read_json_file(path);
  if (!doc) {
    return {broken(prefix, doc.error().message)};
  }
  const JsonArray* items = doc->array();
  if (items == nullptr) {
    return {broken(prefix, path + ": top level is not an array")};
  }
  std::vector<UrlCase> cases;
  for (const JsonValue& item : *items) {
    if (item.object() == nullptr) {
      continue;  // a comment line
    }
    UrlCase c;
    const JsonValue* input = item.member("input");
    const JsonValue* base = item.member("base");
    if (input == nullptr || input->string() == nullptr || base == nullptr ||
        (!base->is_null() && base->string() == nullptr)) {
      // cases.size() counts only the object entries accepted so far, so the number matches the
      // index used in case names, not the position in the file.
      return {broken(prefix, path + ": case " + std::to_string(cases.size()) +
                                 " lacks a string input or a base")};
    }
    c.input = *input->string();
    if (!base->is_null()) {
      c.base = *base->string();
    }
    const JsonValue* failure = item.member("failure");
    c.failure = failure != nullptr && failure->boolean() != nullptr && *failure->boolean();
    for (const char* field : kFields) {
      const JsonValue* v = item.member(field);
      if (v != nullptr && v->string() != nullptr) {
        c.expected[field] = *v->string();
      }
    }
    if (!c.failure && c.expected.count("href") == 0) {
      return {broken(prefix, path + ": case " + std::to_string(cases.size()) +
                                 " has neither failure nor href")};
    }
    c.name = case_name(prefix, cases.size(), c.input);
    cases.push_back(std::move(c));
  }
  if (cases.empty()) {
    return {broken(prefix, path + ": no cases")};
  }
  return cases;
}

}  // namespace vellumo::testing
