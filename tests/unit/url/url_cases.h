#pragma once
// URL test cases in the web-platform-tests urltestdata.json form, shared by the unit tests, the
// benchmark corpus and the fuzzer's seed corpus. Pure; any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumo::testing {

struct UrlCase {
  std::string name;  // unique, [A-Za-z0-9_] only, usable as a test name
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  std::map<std::string, std::string> expected;  // "href", "origin", "pathname", ...
  std::string load_error;                       // set on a single case when the file is unusable
};

// The cases of `path`, named `prefix` + index + a short form of the input. Comment strings in the
// file are skipped. If the file cannot be read, returns one case carrying `load_error`, so that a
// missing file fails a test instead of silently running none.
std::vector<UrlCase> load_url_cases(const std::string& path, const std::string& prefix);

}  // namespace vellumo::testing
