// A running harness child (download_harness, extract_harness) for the reliability tests.
//
// The constructor starts the program (the build passes the harness paths as ZL_DOWNLOAD_HARNESS
// and ZL_EXTRACT_HARNESS) with the given arguments,
// its stdout and stderr going to `outputPath`, in a process group of its own. kill() sends
// SIGKILL to that group (the harness and any archiver it started, as when the session dies) and
// reaps the harness; wait()
// waits for a normal end up to a limit (then kills it) and returns the exit status, or -1 when it
// did not end by itself. The destructor kills and reaps a child still running, so a failed test
// never leaves one behind. Used by one test thread.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace test {

class HarnessProcess {
 public:
  HarnessProcess(const std::string& program, const std::vector<std::string>& args,
                 std::string outputPath)
      : outputPath_(std::move(outputPath)) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + all[0]);
  }
  ~HarnessProcess() { kill(); }
  HarnessProcess(const HarnessProcess&) = delete;
  HarnessProcess& operator=(const HarnessProcess&) = delete;

  void kill() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);  // in case the child has not made its group yet
    reap(0);
  }

  int wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      if (reap(WNOHANG)) break;
      if (std::chrono::steady_clock::now() > end) {
        kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // True while the child has not ended.
  bool running() { return pid_ > 0 && !reap(WNOHANG); }

  // What the child printed so far.
  std::string output() const { return readFile(outputPath_); }

 private:
  // True once the child was reaped.
  bool reap(int flags) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, flags);
    } while (r < 0 && errno == EINTR);
    if (r == pid_ || r < 0) {
      status_ = status;
      pid_ = -1;
      return true;
    }
    return false;
  }

  std::string outputPath_;
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace test
