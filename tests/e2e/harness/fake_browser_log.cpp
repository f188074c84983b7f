/*
 * Reads back the log that the fake browser appends to. escape_log_line and unescape_log_line turn
 * one argument into one line and back, calls parses the whole file into arguments, and
 * wait_for_calls and calls_during sample calls repeatedly to see what arrives over time.
 */
#include "fake_browser_log.h"

#include <sstream>
#include <thread>

#include "deadline.h"
#include "temp_dir.h"

namespace vellumo::e2e {

// Doubling backslashes keeps a literal backslash followed by n apart from an escaped newline, so
// each argument stays on exactly one line.
std::string escape_log_line(const std::string& argument) {
  std::string out;
  out.reserve(argument.size());
  for (char c : argument) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape_log_line(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A lone trailing backslash is copied as it is, and an escaped backslash gives one backslash.
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      out += line[i] == 'n' ? '\n' : line[i];
    } else {
      out += line[i];
    }
  }
  return out;
}

std::vector<std::string> FakeBrowserLog::calls() const {
  std::vector<std::string> out;
  std::istringstream in(read_file(path_));
  std::string line;
  // Only complete lines: a line without its newline is still being written.
  while (std::getline(in, line)) {
    // Hitting end of file here means the last line had no newline.
    if (in.eof()) {
      break;
    }
    out.push_back(unescape_log_line(line));
  }
  return out;
}

Result<std::vector<std::string>> FakeBrowserLog::wait_for_calls(
    std::size_t count, std::chrono::milliseconds timeout) const {
  std::vector<std::string> seen;
  if (poll_until(
          [&] {
            // On timeout, seen still holds the last read, which the error message lists.
            seen = calls();
            return seen.size() >= count;
          },
          timeout)) {
    return seen;
  }
  std::string message = "expected " + std::to_string(count) +
                        " call(s) of the default browser within " +
                        std::to_string(timeout.count()) + " ms, got " + std::to_string(seen.size());
  for (const auto& call : seen) {
    message += "\n  " + call;
  }
  return fail(message);
}

std::vector<std::string> FakeBrowserLog::calls_during(std::chrono::milliseconds quiet) const {
  const std::size_t before = calls().size();
  std::this_thread::sleep_for(quiet);
  auto after = calls();
  // Skips the first before entries, so this relies on the log only growing.
  return std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
}

}  // namespace vellumo::e2e
