#include "engine/os/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"

extern char** environ;

namespace eng::os {
namespace {

// glibc 2.36 has no wrappers for these; the kernel has had them since 5.3 (pidfd_open) and 5.1
// (pidfd_send_signal). pidfd_open's descriptor is close-on-exec.
int pidfdOpen(int pid) {
  return int(::syscall(SYS_pidfd_open, pid, 0u));
}
int pidfdSendSignal(int fd, int sig) {
  return int(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0u));
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(), rounded up so a wait never ends early; -1 for
// no deadline.
int msLeft(const std::optional<SteadyClock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration<double, std::milli>(*deadline - SteadyClock::now());
  if (left.count() <= 0) return 0;
  return int(std::min(std::ceil(left.count()), double(INT_MAX)));
}

std::optional<SteadyClock::time_point> deadlineAfter(double seconds) {
  if (seconds < 0) return std::nullopt;
  return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                  std::chrono::duration<double>(std::min(seconds, 1e9)));
}

// An eventfd that becomes readable when a stop token is triggered (also one triggered already).
class StopWaker {
 public:
  explicit StopWaker(const std::stop_token& stop) {
    if (!stop.stop_possible()) return;
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ >= 0) callback_.emplace(stop, Wake{fd_});
  }
  ~StopWaker() {
    callback_.reset();  // waits for a callback running on another thread
    closeFd(fd_);
  }
  int fd() const { return fd_; }

 private:
  struct Wake {
    int fd;
    void operator()() const {
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
  };
  int fd_ = -1;
  std::optional<std::stop_callback<Wake>> callback_;
};

// Waits until `pidFd` is readable (the process ended), the stop token fires or time runs out.
WaitResult waitPidFd(int pidFd, const std::stop_token& stop, double timeoutSeconds) {
  if (pidFd < 0) return WaitResult::Failed;
  StopWaker waker(stop);
  if (stop.stop_requested()) return WaitResult::Stopped;
  const auto deadline = deadlineAfter(timeoutSeconds);
  for (;;) {
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {waker.fd(), POLLIN, 0}};
    int waitMs = msLeft(deadline);
    // Without an eventfd a stop can only be seen by looking: every 100 ms.
    const bool blindToStop = stop.stop_possible() && waker.fd() < 0;
    if (blindToStop && (waitMs < 0 || waitMs > 100)) waitMs = 100;
    const int n = ::poll(fds, waker.fd() >= 0 ? 2 : 1, waitMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return WaitResult::Exited;
    if (waker.fd() >= 0 && (fds[1].revents & POLLIN)) return WaitResult::Stopped;
    if (blindToStop && stop.stop_requested()) return WaitResult::Stopped;
    if (n == 0 && deadline && SteadyClock::now() >= *deadline) return WaitResult::TimedOut;
  }
}

// The process-wide reaper of children nobody waits for any more.
class Reaper {
 public:
  static Reaper& get() {
    static Reaper reaper;
    return reaper;
  }
  static bool destroyed() { return destroyedFlag().load(); }

  // Takes over the child `pid` and its pidfd (closed once the child is reaped).
  void adopt(int pid, int pidFd) {
    std::lock_guard lock(mutex_);
    if (stopping_ || wakeFd_ < 0 || pidFd < 0) {
      // The program is ending (or the kernel gave no pidfd): the child outlives us and is
      // reparented; nothing to do but not leak the descriptor.
      if (pidFd >= 0) ::close(pidFd);
      return;
    }
    children_.push_back({pid, pidFd});
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    wake();
  }

 private:
  struct Child {
    int pid;
    int pidFd;
  };

  // Trivially destructible, so it is still readable after the reaper itself is destroyed.
  static std::atomic<bool>& destroyedFlag() {
    static std::atomic<bool> flag{false};
    return flag;
  }

  Reaper() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
  ~Reaper() {
    destroyedFlag() = true;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake();
    }
    if (thread_.joinable()) thread_.join();
    for (Child& c : children_) ::close(c.pidFd);
    closeFd(wakeFd_);
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  void loop() {
    pthread_setname_np(pthread_self(), "ChildReaper");
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
        for (const Child& c : children_) fds.push_back({c.pidFd, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & POLLIN) {
        uint64_t v;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
      }
      std::lock_guard lock(mutex_);
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto it = std::find_if(children_.begin(), children_.end(),
                               [&](const Child& c) { return c.pidFd == fds[i].fd; });
        if (it == children_.end()) continue;
        int status = 0;
        pid_t r;
        do {
          r = ::waitpid(it->pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == it->pid || (r < 0 && errno == ECHILD)) {
          ::close(it->pidFd);
          children_.erase(it);
        }
      }
    }
  }

  std::mutex mutex_;
  std::vector<Child> children_;
  int wakeFd_ = -1;
  bool stopping_ = false;
  std::thread thread_;
};

void handToReaper(int pid, int pidFd) {
  if (pidFd < 0) pidFd = pidfdOpen(pid);
  if (Reaper::destroyed()) {
    // Static destruction has passed the reaper: the program is ending and the child will be
    // reparented.
    closeFd(pidFd);
    return;
  }
  Reaper::get().adopt(pid, pidFd);
}

bool spawn(const std::vector<std::string>& argv, const SpawnOptions& options, int& outPid,
           int& outReadFd, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (argv.empty() || argv[0].empty()) return fail("no program given");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2] = {-1, -1};
  if (options.captureOutput) {
    // Close-on-exec on both ends; the child's copies on 1 and 2 come from dup2, which clears it.
    // Only our read end is non-blocking: the child's writes block as usual.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  closeFd(fds[1]);
  if (rc != 0) {
    closeFd(fds[0]);
    return fail(argv[0] + ": " + std::strerror(rc));
  }
  outPid = pid;
  outReadFd = fds[0];
  return true;
}

bool readFile(const std::string& path, std::string& out, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[4096];
  while (out.size() < limit) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

std::string lastComponent(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The state letter of /proc/<pid>/stat: after the last ")" (the short name may hold any bytes).
char processState(int pid) {
  std::string stat;
  if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat, 1024)) return 0;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

}  // namespace

// ---- ChildProcess ----

ChildProcess::~ChildProcess() {
  release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
  *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    pidFd_ = std::exchange(other.pidFd_, -1);
    outFd_ = std::exchange(other.outFd_, -1);
    reaped_ = std::exchange(other.reaped_, false);
    exitCode_ = std::exchange(other.exitCode_, -1);
    exitSignal_ = std::exchange(other.exitSignal_, 0);
  }
  return *this;
}

void ChildProcess::release() {
  closeFd(outFd_);
  if (pid_ > 0 && !reaped_ && !reap(false)) {
    handToReaper(pid_, pidFd_);
    pidFd_ = -1;
  }
  closeFd(pidFd_);
  pid_ = -1;
  reaped_ = false;
}

bool ChildProcess::start(const std::vector<std::string>& argv, const SpawnOptions& options,
                         std::string* error) {
  if (pid_ > 0) {
    if (error) *error = "a child was started already";
    return false;
  }
  int pid = -1, out = -1;
  if (!spawn(argv, options, pid, out, error)) return false;
  pid_ = pid;
  outFd_ = out;
  // The child cannot be reaped before we wait for it, so this pidfd is certainly its own.
  pidFd_ = pidfdOpen(pid);
  reaped_ = false;
  exitCode_ = -1;
  exitSignal_ = 0;
  return true;
}

std::string ChildProcess::readAvailable() {
  std::string text;
  if (outFd_ < 0) return text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(outFd_, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // 0: every writer has closed it; EAGAIN: nothing more now
  }
  return text;
}

bool ChildProcess::reap(bool block) {
  if (reaped_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  reaped_ = true;
  closeFd(pidFd_);
  if (r < 0) return true;  // not ours any more (ECHILD): nothing to report
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitSignal_ = WTERMSIG(status);
    exitCode_ = 128 + exitSignal_;
  }
  return true;
}

bool ChildProcess::isRunning() {
  return pid_ > 0 && !reap(false);
}

WaitResult ChildProcess::wait(double timeoutSeconds, std::stop_token stop) {
  if (pid_ <= 0) return WaitResult::Failed;
  if (reap(false)) return WaitResult::Exited;
  if (pidFd_ >= 0) {
    const WaitResult r = waitPidFd(pidFd_, stop, timeoutSeconds);
    if (r == WaitResult::Exited) reap(true);  // the child is a zombie now: returns at once
    return r;
  }
  // No pidfd (very old kernel): poll the child's state.
  const auto deadline = deadlineAfter(timeoutSeconds);
  for (;;) {
    if (reap(false)) return WaitResult::Exited;
    if (stop.stop_requested()) return WaitResult::Stopped;
    if (deadline && SteadyClock::now() >= *deadline) return WaitResult::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::sendSignal(int signal) {
  if (pid_ <= 0 || reaped_) return false;
  if (pidFd_ >= 0) return pidfdSendSignal(pidFd_, signal) == 0;
  return ::kill(pid_, signal) == 0;  // not reaped, so the pid is still our child's
}

// ---- helpers ----

RunResult runToCompletion(const std::vector<std::string>& argv, double timeoutSeconds,
                          const SpawnOptions& options, std::stop_token stop) {
  RunResult result;
  SpawnOptions opts = options;
  opts.captureOutput = true;
  ChildProcess child;
  if (!child.start(argv, opts, &result.error)) return result;
  result.started = true;

  const auto deadline = deadlineAfter(timeoutSeconds);
  StopWaker waker(stop);
  bool outputOpen = true;
  bool kill = false;
  for (;;) {
    // Sleep until output arrives, the child ends, the stop fires or the time is up.
    pollfd fds[3];
    nfds_t n = 0;
    const int outIdx = outputOpen ? int(n++) : -1;
    if (outIdx >= 0) fds[outIdx] = {child.outputFd(), POLLIN, 0};
    const int endIdx = child.pidFd() >= 0 ? int(n++) : -1;
    if (endIdx >= 0) fds[endIdx] = {child.pidFd(), POLLIN, 0};
    const int stopIdx = waker.fd() >= 0 ? int(n++) : -1;
    if (stopIdx >= 0) fds[stopIdx] = {waker.fd(), POLLIN, 0};
    int waitMs = msLeft(deadline);
    if (endIdx < 0 && (waitMs < 0 || waitMs > 10)) waitMs = 10;  // no pidfd: look every 10 ms
    if (::poll(fds, n, waitMs) < 0 && errno != EINTR) {
      kill = true;
      break;
    }
    if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string chunk = child.readAvailable();
      if (chunk.empty()) outputOpen = false;  // every writer has closed the pipe
      result.output += chunk;
    }
    if (!child.isRunning()) break;
    if (stop.stop_requested() || (deadline && SteadyClock::now() >= *deadline)) {
      kill = true;
      break;
    }
  }
  if (kill) {
    child.sendSignal(SIGKILL);
    child.wait();
    result.timedOut = true;
  }
  result.output += child.readAvailable();
  result.exitCode = child.exitCode();
  return result;
}

int startDetached(const std::vector<std::string>& argv, const SpawnOptions& options,
                  std::string* error) {
  SpawnOptions opts = options;
  opts.captureOutput = false;
  opts.newSession = true;
  int pid = -1, out = -1;
  if (!spawn(argv, opts, pid, out, error)) return -1;
  handToReaper(pid, pidfdOpen(pid));
  return pid;
}

// ---- listing ----

namespace {

// The last component of argv[0], whatever the process's state; empty when the command line is
// empty (a kernel thread, an ending process, argv[0] empty) or cannot be read.
std::string argvZeroName(const std::string& dir) {
  // Only argv[0] is needed: the read stops at its terminator instead of reading the whole
  // command line and then its end.
  const int fd = ::open((dir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string argv0;
  char buf[4096];
  bool terminated = false;
  while (!terminated && argv0.size() < 64 * 1024) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const char* end = static_cast<const char*>(std::memchr(buf, '\0', size_t(n)));
    terminated = end != nullptr;
    argv0.append(buf, terminated ? size_t(end - buf) : size_t(n));
  }
  ::close(fd);
  return argv0.empty() ? std::string() : lastComponent(argv0);
}

// The last component of the executable's link; empty when it cannot be read. `absent` (may be
// null) tells whether the link does not exist (ENOENT): the process has no memory map, as a
// kernel thread or an ending process, so it has no command line either.
std::string exeLinkName(const std::string& dir, bool* absent) {
  char link[PATH_MAX];
  const ssize_t n = ::readlink((dir + "/exe").c_str(), link, sizeof link - 1);
  if (absent) *absent = n < 0 && errno == ENOENT;
  if (n <= 0) return {};
  std::string exe(link, size_t(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted)) {
    exe.resize(exe.size() - kDeleted.size());
  }
  return lastComponent(exe);
}

// The executable name from argv[0] (or the executable's link), whatever the process's state.
std::string executableName(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string name = argvZeroName(dir);
  return name.empty() ? exeLinkName(dir, nullptr) : name;
}

// Names for one pass over /proc. Kernel threads can be most of /proc on a machine with many
// cores, and each costs four system calls a pass (open, read and close of an empty command line,
// then a readlink of a missing executable link). So a thread remembers the pids that had no
// executable link on its previous pass and reads the link of those first: one failing readlink.
// That only orders the reads and never changes a name: a process without the link has no command
// line either, and a pid taken over by a new process has the link and is read in full.
// Threads: one object on one thread; the memory of the previous pass is per thread.
class ScanNames {
 public:
  ScanNames() : memory_(lastPass()) {
    if (memory_) previous_.swap(*memory_);
  }
  ~ScanNames() {
    std::sort(current_.begin(), current_.end());
    if (memory_) memory_->swap(current_);
  }
  ScanNames(const ScanNames&) = delete;
  ScanNames& operator=(const ScanNames&) = delete;

  std::string executableName(int pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    bool absent = false;
    if (std::binary_search(previous_.begin(), previous_.end(), pid)) {
      std::string link = exeLinkName(dir, &absent);
      if (absent) {
        current_.push_back(pid);
        return {};
      }
      std::string name = argvZeroName(dir);
      return name.empty() ? link : name;
    }
    std::string name = argvZeroName(dir);
    if (!name.empty()) return name;
    std::string link = exeLinkName(dir, &absent);
    if (absent) current_.push_back(pid);
    return link;
  }

 private:
  // This thread's memory of the last pass; null once the thread's objects are being destroyed
  // (a scan from a destructor at exit then runs without it).
  static std::vector<int>* lastPass() {
    thread_local bool gone = false;
    if (gone) return nullptr;
    thread_local struct Memory {
      std::vector<int> pids;
      ~Memory() { gone = true; }
    } memory;
    return &memory.pids;
  }

  std::vector<int>* memory_;
  std::vector<int> previous_;
  std::vector<int> current_;
};

bool isLiveState(char state) {
  return state != 0 && state != 'Z' && state != 'X';
}

// The processes of /proc that `nameOf(pid, names)` gives a name, ascending by pid.
template <class F>
std::vector<ProcessInfo> scanProcesses(F&& nameOf) {
  std::vector<ProcessInfo> list;
  DIR* dir = ::opendir("/proc");
  if (!dir) return list;
  ScanNames names;
  while (dirent* e = ::readdir(dir)) {
    int pid = 0;
    bool digits = e->d_name[0] != '\0';
    for (const char* p = e->d_name; *p && digits; ++p) {
      if (*p < '0' || *p > '9' || pid > (INT_MAX - 9) / 10) {
        digits = false;
      } else {
        pid = pid * 10 + (*p - '0');
      }
    }
    if (!digits || pid <= 0) continue;
    std::string name = nameOf(pid, names);
    if (!name.empty()) list.push_back({pid, std::move(name)});
  }
  ::closedir(dir);
  std::sort(list.begin(), list.end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return list;
}

}  // namespace

std::string processName(int pid) {
  if (pid <= 0) return {};
  if (!isLiveState(processState(pid))) return {};
  return executableName(pid);
}

std::vector<ProcessInfo> listProcesses() {
  // The name first, then the state of a named process: a nameless one (a kernel thread) costs
  // no read of its state.
  return scanProcesses([](int pid, ScanNames& names) -> std::string {
    std::string found = names.executableName(pid);
    if (found.empty() || !isLiveState(processState(pid))) return {};
    return found;
  });
}

std::vector<ProcessInfo> findProcesses(std::string_view name) {
  // The name first and the state only of a match: a search (the game monitor's, once a second)
  // then reads one file per process instead of two.
  return scanProcesses([name](int pid, ScanNames& names) -> std::string {
    std::string found = names.executableName(pid);
    if (!iequals(found, name) || !isLiveState(processState(pid))) return {};
    return found;
  });
}

bool isProcessRunning(std::string_view name) {
  return !findProcesses(name).empty();
}

// ---- ProcessHandle ----

ProcessHandle::~ProcessHandle() {
  closeFd(fd_);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept {
  *this = std::move(other);
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    closeFd(fd_);
    fd_ = std::exchange(other.fd_, -1);
    pid_ = std::exchange(other.pid_, 0);
  }
  return *this;
}

ProcessHandle ProcessHandle::open(int pid) {
  ProcessHandle h;
  if (pid <= 0) return h;
  h.fd_ = pidfdOpen(pid);
  if (h.fd_ >= 0) h.pid_ = pid;
  return h;
}

ProcessHandle ProcessHandle::openNamed(int pid, std::string_view expectedName) {
  ProcessHandle h = open(pid);
  // Checked after the pidfd is held: if the name still matches, the pidfd is that process (or
  // the listed one has ended, and the wait returns at once).
  if (h.valid() && !iequals(processName(pid), expectedName)) return ProcessHandle{};
  return h;
}

WaitResult ProcessHandle::wait(std::stop_token stop, double timeoutSeconds) const {
  return waitPidFd(fd_, stop, timeoutSeconds);
}

bool ProcessHandle::sendSignal(int signal) const {
  return fd_ >= 0 && pidfdSendSignal(fd_, signal) == 0;
}

bool terminateProcess(int pid, int signal) {
  ProcessHandle h = ProcessHandle::open(pid);
  return h.sendSignal(signal);
}

}  // namespace eng::os
