/*
 * Reads /proc to find and measure processes. scan_processes parses each numeric /proc entry's stat
 * line through read_process_info, and the group, tree and engine queries filter that snapshot by
 * process group, parent link and comm prefix. Memory figures come from each chosen process's
 * smaps_rollup, summed. Nothing is cached, so each call sees the machine as it is then, and
 * processes may vanish between a listing and the reads that follow it.
 */
#include "process_stats.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace vellumo::e2e {

std::vector<pid_t> processes_in_group(pid_t group) {
  std::vector<pid_t> out;
  for (const auto& [pid, info] : scan_processes()) {
    // Zombies keep their group id until reaped, so they are dropped here to list only processes
    // that still run.
    if (info.pgrp == group && info.state != 'Z') {
      out.push_back(pid);
    }
  }
  return out;
}

bool gone_or_zombie(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The state sits two characters after the last ')': for "42 (a b) S 1" the ')' is at index 7 and
  // index 9 holds 'S'. rfind is used because comm may itself contain ')'. A text too short to hold
  // a state counts as gone.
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

namespace {

// The process of `pids` that started last (`last`) or first; nothing for none that still runs.
std::optional<pid_t> by_start(const std::vector<pid_t>& pids, bool last) {
  std::optional<pid_t> found;
  unsigned long long found_start = 0;
  // On ties, >= lets a later entry with the same start tick win for the newest, and < keeps the
  // earlier one for the oldest. A pid whose stat cannot be parsed is skipped, so an empty or
  // all-gone list gives nothing.
  for (pid_t pid : pids) {
    std::optional<ProcessInfo> info = read_process_info(pid);
    if (info &&
        (!found || (last ? info->start_ticks >= found_start : info->start_ticks < found_start))) {
      found = pid;
      found_start = info->start_ticks;
    }
  }
  return found;
}

}  // namespace

std::optional<pid_t> newest_process(const std::vector<pid_t>& pids) {
  return by_start(pids, true);
}

std::optional<pid_t> oldest_process(const std::vector<pid_t>& pids) {
  return by_start(pids, false);
}

std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  // With an error code the iterator does not throw; if the task folder cannot be opened the loop
  // runs zero times and the list is empty.
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name = read_file(task.path() / "comm");
    // The kernel ends comm with a newline, which is stripped so names compare directly.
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
    // Only the first "Pss:" line counts; its value is in kB, and the unit token is read and
    // dropped.
    while (rollup >> key) {
      if (key == "Pss:" && rollup >> value >> unit) {
        total += value;
        break;
      }
    }
  }
  return total;
}

std::optional<ProcessInfo> read_process_info(pid_t pid) {
  // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses; the start time is
  // field 22, the state field 3.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return std::nullopt;
  ProcessInfo info;
  info.comm = stat.substr(open + 1, close - open - 1);
  // Parsing resumes after the last ')', so the first token is field 3 (state), then 4 (ppid) and 5
  // (pgrp).
  std::istringstream fields(stat.substr(close + 1));
  if (!(fields >> info.state >> info.ppid >> info.pgrp))
    return std::nullopt;
  std::string skipped;
  // Fields 6 through 21 are 16 tokens to skip, which leaves field 22, the start time, as the next
  // read.
  for (int field = 6; field < 22; ++field)
    fields >> skipped;
  fields >> info.start_ticks;
  return info;
}

std::map<pid_t, ProcessInfo> scan_processes() {
  std::map<pid_t, ProcessInfo> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    // Only names that are wholly a number are processes; entries such as "self" fail the
    // full-length check.
    auto [end, parse_ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parse_ec != std::errc() || end != name.data() + name.size()) {
      continue;
    }
    if (std::optional<ProcessInfo> info = read_process_info(pid))
      out.emplace(pid, std::move(*info));
  }
  return out;
}

std::set<pid_t> process_tree(pid_t root, const std::map<pid_t, ProcessInfo>& processes) {
  std::set<pid_t> tree;
  // The root joins only if it is in the snapshot; every inserted pid is a key of `processes`,
  // which the at() below relies on.
  if (processes.count(root) != 0) {
    tree.insert(root);
  }
  for (const auto& [pid, info] : processes) {
    if (info.pgrp == root) {
      tree.insert(pid);
    }
  }
  // Passes repeat, adding each process whose parent is already in the tree, until a pass adds
  // nothing. Map order is by pid, not ancestry, so a chain of depth d can need about d passes.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, info] : processes) {
      if (tree.count(pid) == 0 && tree.count(info.ppid) != 0) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  for (auto it = tree.begin(); it != tree.end();) {
    // Zombies take part in the walk and are removed only from the result.
    it = processes.at(*it).state == 'Z' ? tree.erase(it) : std::next(it);
  }
  return tree;
}

bool engine_process(const std::string& comm) {
  // comm is cut at 15 characters: "WebKitWebProces", "WebKitNetworkPr", "WebKitGPUProces";
  // every process of Chromium is "chromium" but its crash reporter ("chrome_crashpad").
  for (const char* prefix :
       {"WebKitWebProc", "WebKitNetwork", "WebKitGPUProc", "chromium", "chrome_"}) {
    if (comm.rfind(prefix, 0) == 0) {
      return true;
    }
  }
  return false;
}

std::size_t other_engine_processes(const std::set<pid_t>& tree) {
  std::size_t n = 0;
  for (const auto& [pid, info] : scan_processes()) {
    // Zombies and members of `tree` are excluded, so only live engine processes outside the
    // measured program count.
    if (info.state != 'Z' && engine_process(info.comm) && tree.count(pid) == 0) {
      ++n;
    }
  }
  return n;
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory memory;
  const auto tree = process_tree(root, scan_processes());
  memory.other_engine_processes = other_engine_processes(tree);
  // This counts every tree member, including one whose smaps_rollup yields no Pss line.
  memory.processes = tree.size();
  for (pid_t pid : tree) {
    // A header line with the address range, then "Key:   value kB" lines.
    std::istringstream rollup(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      std::string key;
      std::size_t value = 0;
      // Lines without a key followed by a number, such as the header, are skipped.
      if (!(fields >> key >> value)) {
        continue;
      }
      if (key == "Pss:") {
        memory.pss_kib += value;
      } else if (key == "Anonymous:") {
        memory.anonymous_kib += value;
      }
    }
  }
  // One that started while the figures were read counts as much as one that ran before.
  memory.other_engine_processes = std::max(
      memory.other_engine_processes, other_engine_processes(process_tree(root, scan_processes())));
  return memory;
}

}  // namespace vellumo::e2e
