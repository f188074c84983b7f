#include "process_stats.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace vellumo::e2e {

std::vector<pid_t> processes_in_group(pid_t group) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    auto [end, parse_ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parse_ec != std::errc() || end != name.data() + name.size()) {
      continue;
    }
    // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses, so parse after the
    // last ')'.
    const std::string stat = read_file(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
      continue;
    }
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    pid_t pgrp = 0;
    if (fields >> state >> ppid >> pgrp && pgrp == group && state != 'Z') {
      out.push_back(pid);
    }
  }
  return out;
}

bool gone_or_zombie(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

std::vector<pid_t> web_content_processes(pid_t group) {
  std::vector<pid_t> out;
  for (pid_t pid : processes_in_group(group)) {
    const std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    // comm is cut at 15 characters: "WebKitWebProces".
    if (comm.rfind("WebKitWebProc", 0) == 0) {
      out.push_back(pid);
    }
  }
  return out;
}

std::optional<pid_t> newest_process(const std::vector<pid_t>& pids) {
  std::optional<pid_t> newest;
  unsigned long long newest_start = 0;
  for (pid_t pid : pids) {
    // "pid (comm) state ...": the start time is field 22, the state field 3; comm may hold spaces.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i < 22; ++i)
      fields >> field;
    if (!(fields >> start))
      continue;
    if (!newest || start >= newest_start) {
      newest = pid;
      newest_start = start;
    }
  }
  return newest;
}

std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name = read_file(task.path() / "comm");
    while (!name.empty() && name.back() == '\n') {
      name.pop_back();
    }
    names.push_back(name);
  }
  return names;
}

std::size_t group_pss_kib(pid_t group) {
  std::size_t total = 0;
  for (pid_t pid : processes_in_group(group)) {
    std::istringstream rollup(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string key;
    std::size_t value = 0;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:" && rollup >> value >> unit) {
        total += value;
        break;
      }
    }
  }
  return total;
}

}  // namespace vellumo::e2e
