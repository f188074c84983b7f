#pragma once
// Resource figures of a launched program and everything in its process group or process tree, read
// from /proc, for the measurements the end-to-end tests and the benchmarks report. Test thread
// only.

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellumo::e2e {

// Live (non-zombie) processes whose process group is `group`.
std::vector<pid_t> processes_in_group(pid_t group);

// True if `pid` no longer runs: gone, or a zombie that nobody reaps (orphans of a container whose
// first process does not collect them stay zombies).
bool gone_or_zombie(pid_t pid);

// WebKit's web content processes among them.
std::vector<pid_t> web_content_processes(pid_t group);

// The process among `pids` that started last, or first; nothing for none that still runs.
std::optional<pid_t> newest_process(const std::vector<pid_t>& pids);
std::optional<pid_t> oldest_process(const std::vector<pid_t>& pids);

// The names of a process's threads, as the kernel keeps them (the last 15 characters of a name
// WebKit gives, the first 15 of others).
std::vector<std::string> thread_names(pid_t pid);

// Proportional set size of those processes together, in KiB (shared pages counted once overall).
std::size_t group_pss_kib(pid_t group);

// One line of /proc/PID/stat, as far as the tree needs it; comm is cut at 15 characters.
struct ProcessInfo {
  pid_t ppid = 0;
  pid_t pgrp = 0;
  char state = 0;
  std::string comm;
  unsigned long long start_ticks = 0;  // since boot, in clock ticks
};

// Nothing for a process that is gone.
std::optional<ProcessInfo> read_process_info(pid_t pid);

// Every process on the machine, zombies included.
std::map<pid_t, ProcessInfo> scan_processes();

// The program and every live process descended from it, plus whatever else runs in its process
// group: WebKit's sandboxed processes are grandchildren (under bubblewrap), and a helper that left
// the group is still the program's.
std::set<pid_t> process_tree(pid_t root, const std::map<pid_t, ProcessInfo>& processes);

// A process of a web engine whose shared library pages a measured program's pages would share:
// WebKit's web content, network and GPU processes, and a browser's (Chromium's) processes.
bool engine_process(const std::string& comm);

// Live engine processes on the machine that are not in `tree`.
std::size_t other_engine_processes(const std::set<pid_t>& tree);

struct TreeMemory {
  std::size_t anonymous_kib = 0;  // "Anonymous:" of smaps_rollup, summed
  std::size_t pss_kib = 0;
  std::size_t processes = 0;
  // Seen before or after reading. PSS divides shared pages among every process that maps them, so
  // it only means something while this is 0.
  std::size_t other_engine_processes = 0;
};

// The memory of the process tree of `root`.
TreeMemory tree_memory(pid_t root);

}  // namespace vellumo::e2e
