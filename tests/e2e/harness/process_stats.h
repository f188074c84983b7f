#pragma once
// Resource figures of a launched program and everything in its process group, read from /proc, for
// the measurements the end-to-end tests report. Test thread only.

#include <sys/types.h>

#include <cstddef>
#include <optional>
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

// The process among `pids` that started last; nothing for none that still runs.
std::optional<pid_t> newest_process(const std::vector<pid_t>& pids);

// The names of a process's threads, as the kernel keeps them (the last 15 characters of a name
// WebKit gives, the first 15 of others).
std::vector<std::string> thread_names(pid_t pid);

// Proportional set size of those processes together, in KiB (shared pages counted once overall).
std::size_t group_pss_kib(pid_t group);

}  // namespace vellumo::e2e
