// Runs a piece of work in a child process and fails when it hangs or crashes, so a test of a
// hostile input can show it finishes without depending on the machine's speed.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace zefkon::testing {

// work returns "" when all is well, else what went wrong. It runs in a forked
// child; the test fails if the child does not finish within limit (it is then
// killed), crashes, or reports a fault. Nothing the work changes reaches the
// calling process.
inline ::testing::AssertionResult FinishesWithin(std::chrono::milliseconds limit,
                                                 const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return ::testing::AssertionFailure() << "pipe failed";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fault = work();
    std::size_t done = 0;
    while (done < fault.size()) {
      const ssize_t n = ::write(fds[1], fault.data() + done, fault.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(fault.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  bool finished = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      finished = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!finished) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    return ::testing::AssertionFailure() << "did not finish within " << limit.count() << " ms";
  }
  std::string fault;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) fault.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "crashed with signal " << WTERMSIG(status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << (fault.empty() ? std::string("failed") : fault);
  return ::testing::AssertionSuccess();
}

}  // namespace zefkon::testing
