#pragma once
// The program's start-up sequence. Main thread: the calling thread becomes the shell's main thread.

#include <string_view>

#include "shell/platform.h"

namespace vellumo::app {

struct EntryOptions {
  std::string_view service_url;       // compiled in by the build
  bool mock_capture_devices = false;  // test builds only
};

// Runs the program and returns its exit status.
int run_entry(const EntryOptions& options, shell::Platform& platform);

}  // namespace vellumo::app
