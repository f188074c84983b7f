#pragma once
// What the fake default browser was given. The fake browser appends each argument it receives as
// one line (newline and backslash escaped) to the file named by kFakeBrowserLogVariable; this reads
// it back. Test thread only.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/support/result.h"

namespace vellumo::e2e {

inline constexpr const char* kFakeBrowserLogVariable = "VELLUMO_FAKE_BROWSER_LOG";

// One argument as a log line, and back. Shared with the fake browser so both sides agree.
std::string escape_log_line(const std::string& argument);
std::string unescape_log_line(const std::string& line);

class FakeBrowserLog {
 public:
  explicit FakeBrowserLog(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // Every argument recorded so far, in arrival order.
  std::vector<std::string> calls() const;

  // The calls once at least `count` have arrived; an error naming what did arrive at the deadline.
  Result<std::vector<std::string>> wait_for_calls(std::size_t count,
                                                  std::chrono::milliseconds timeout) const;

  // Waits the whole quiet period and returns what arrived in it (on top of what was there before).
  // A test that expects no hand-over asserts that the result is empty.
  std::vector<std::string> calls_during(std::chrono::milliseconds quiet) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vellumo::e2e
