// Standard-error lines arrive whole: the text and one line feed, never run into a line another
// thread writes at the same time.
#include "core/support/error_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

// Standard error goes to a scratch file while `write` runs; returns what arrived there.
template <class Write>
std::string captured_stderr(Write write) {
  char name[] = "/tmp/vellumo-error-line-XXXXXX";
  const int file = ::mkstemp(name);
  EXPECT_GE(file, 0);
  ::unlink(name);
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  write();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string out;
  char buffer[65536];
  ::lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(file);
  return out;
}

TEST(ErrorLine, IsTheTextAndOneLineFeed) {
  EXPECT_EQ(captured_stderr([] {
              write_error_line("Vellumo could not complete a download.");
              write_error_line("");
            }),
            "Vellumo could not complete a download.\n\n");
}

TEST(ErrorLine, LinesOfThreadsWritingAtOnceStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  // Long lines from many threads: a line written in more than one piece would be broken up.
  const auto line_of = [](int thread) {
    return std::string(5000, static_cast<char>('a' + thread));
  };
  const std::string out = captured_stderr([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i)
          write_error_line(line_of(t));
      });
    }
    for (std::thread& t : threads)
      t.join();
  });
  std::istringstream lines(out);
  std::vector<int> seen(kThreads, 0);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_FALSE(line.empty());
    const int thread = line.front() - 'a';
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line.substr(0, 20);
    ASSERT_EQ(line, line_of(thread)) << "a line of thread " << thread << " was broken up";
    ++seen[thread];
  }
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(seen[t], kLines) << "thread " << t;
}

}  // namespace
}  // namespace vellumo
