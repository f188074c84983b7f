// The zoom file read at start-up: a level kept there is taken, and nothing under the name that is
// not a regular file (a FIFO, a link) holds the start or is read.
#include "shell/gtk/window/zoom_level.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "core/browser/zoom_steps.h"

namespace vellumo::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Entry { Missing, Level, Fifo, LinkToALevel };

struct ZoomCase {
  const char* name;
  Entry entry;
  bool kept;  // the level in the file is taken; else the default
  friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
};

class ZoomFileTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomFileTest, ReadsOnlyARegularFileAndNeverWaits) {
  const ZoomCase& c = GetParam();
  char pattern[] = "/tmp/vellumo-zoom-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path file = folder / "zoom-level";
  const fs::path other = folder / "other";
  constexpr double kKept = 1.5;
  std::ofstream(other) << browser::zoom_file_text(kKept);
  switch (c.entry) {
    case Entry::Missing:
      break;
    case Entry::Level:
      std::ofstream(file) << browser::zoom_file_text(kKept);
      break;
    case Entry::Fifo:
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    case Entry::LinkToALevel:
      fs::create_symlink(other, file);
      break;
  }
  // In a child with a deadline: a read that waits for a writer fails the test instead of hanging.
  const pid_t child = ::fork();
  if (child == 0) {
    ZoomLevel zoom(file.string());
    ::_exit(zoom.level() == kKept ? 10 : zoom.level() == browser::kDefaultZoom ? 11 : 12);
  }
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  fs::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(status)) << "the start waited on the zoom file";
  EXPECT_EQ(WEXITSTATUS(status), c.kept ? 10 : 11);
}

INSTANTIATE_TEST_SUITE_P(Files, ZoomFileTest,
                         ::testing::Values(ZoomCase{"Missing", Entry::Missing, false},
                                           ZoomCase{"ALevel", Entry::Level, true},
                                           ZoomCase{"AFifo", Entry::Fifo, false},
                                           ZoomCase{"ALinkToALevel", Entry::LinkToALevel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::shell::gtk
