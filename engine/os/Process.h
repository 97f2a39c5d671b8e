// Processes: starting children, listing and watching running processes, ending them.
//
// Starting: a program is started from an argv vector through posix_spawn (searched in PATH when
// argv[0] has no "/"); no shell is involved and arguments are passed exactly as given, so they
// need no quoting. The child gets /dev/null as its input, default signal handling and an empty
// signal mask, and no descriptor of ours except the ones it is given: every descriptor this
// layer opens is close-on-exec, and the child closes every descriptor above 2 before exec, so
// descriptors that other code opened without close-on-exec do not leak into it either.
// With captureOutput, the child's standard output and standard error share one pipe whose read
// end (non-blocking) the ChildProcess owns.
//
// Reaping: every child is reaped, so no zombie is left behind. A ChildProcess reaps its child
// when the caller waits for it or polls it; a ChildProcess destroyed while its child still runs,
// and a child started with startDetached(), are handed to one process-wide reaper thread that
// waits on their pidfds and reaps them when they end (the child keeps running; it is not
// killed). The reaper thread is joined when the program's statics are destroyed.
//
// Watching processes that are not our children: ProcessHandle wraps a pidfd (pidfd_open). Its
// wait() polls the pidfd together with an eventfd that the given std::stop_token triggers, so a
// monitor thread blocked on a game process wakes at once when its stop is requested. Signals go
// through pidfd_send_signal, so a recycled pid can never receive a signal meant for the process
// that had it.
//
// Names: the name of a running process is the last component of its argv[0], split at "/" and
// "\" (programs under a compatibility layer keep a Windows path there), or, when argv[0] is
// empty, the last component of the /proc/<pid>/exe link. The kernel's short name
// (/proc/<pid>/comm) is never used: it is cut to 15 characters. Zombies (ended but not yet
// reaped) are not listed: they do not run.
//
// Threads: every function may be called from any thread; a ChildProcess or ProcessHandle object
// is used by one thread at a time.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace eng::os {

struct SpawnOptions {
  std::string workingDir;      // empty: the caller's current folder
  bool captureOutput = false;  // standard output and standard error into one pipe
  bool newSession = false;     // the child leads a session of its own (setsid)
};

// What a wait ended with.
enum class WaitResult {
  Exited,    // the process ended
  TimedOut,  // the time limit passed first
  Stopped,   // the stop token was triggered first
  Failed,    // no such process, or it could not be watched
};

// A child process that this object started and reaps.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Reaps an ended child; one still running goes to the process-wide reaper (not killed).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  // Starts argv[0] with the arguments argv[1..]. False (with a reason in `error`) when argv is
  // empty, the object already has a child, or the program cannot be started.
  bool start(const std::vector<std::string>& argv, const SpawnOptions& options = {},
             std::string* error = nullptr);

  int pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // Everything waiting in the output pipe now, without blocking (empty without captureOutput).
  std::string readAvailable();
  // Read end of the output pipe (non-blocking), -1 without captureOutput. Owned by this object.
  int outputFd() const { return outFd_; }
  // The child's pidfd (readable once it has ended), -1 once reaped. Owned by this object; for
  // callers that poll it together with their own descriptors.
  int pidFd() const { return pidFd_; }

  // True while the child runs; reaps it once it has ended.
  bool isRunning();
  // Waits for the end (timeoutSeconds < 0: no limit). Exited once the child is reaped.
  WaitResult wait(double timeoutSeconds = -1, std::stop_token stop = {});
  // Exit code of the reaped child: its exit status, or 128 + the signal that ended it; -1 while
  // it has not been reaped.
  int exitCode() const { return exitCode_; }
  // The signal that ended the child, 0 when it exited normally or has not been reaped.
  int exitSignal() const { return exitSignal_; }

  // Sends `signal` to the child while it is not reaped. False when it could not be sent.
  bool sendSignal(int signal);

 private:
  bool reap(bool block);
  void release();

  int pid_ = -1;
  int pidFd_ = -1;
  int outFd_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  int exitSignal_ = 0;
};

struct RunResult {
  bool started = false;
  bool timedOut = false;  // the time limit passed; the child was killed (SIGKILL) and reaped
  int exitCode = -1;      // as ChildProcess::exitCode()
  std::string output;     // standard output and standard error together
  std::string error;      // why it did not start
};

// Runs argv to its end, collecting its output, with a time limit (< 0: none) and an optional stop
// token (a stop kills the child like the time limit does, and sets timedOut).
RunResult runToCompletion(const std::vector<std::string>& argv, double timeoutSeconds,
                          const SpawnOptions& options = {}, std::stop_token stop = {});

// Starts argv detached (own session, output not captured); the reaper reaps it when it ends.
// Returns its pid, or -1 (with a reason in `error`) when it cannot be started.
int startDetached(const std::vector<std::string>& argv, const SpawnOptions& options = {},
                  std::string* error = nullptr);

struct ProcessInfo {
  int pid = 0;
  std::string name;  // executable name as described above
};

// The running processes in ascending pid order, zombies left out.
std::vector<ProcessInfo> listProcesses();
// The name of one running process; empty when it is gone, a zombie or has no name.
std::string processName(int pid);
// The processes named `name`, ignoring ASCII case, in ascending pid order.
std::vector<ProcessInfo> findProcesses(std::string_view name);
bool isProcessRunning(std::string_view name);

// A pidfd on any process (ours or not).
class ProcessHandle {
 public:
  ProcessHandle() = default;
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;

  // Opens the process `pid`; an invalid handle when it does not exist.
  static ProcessHandle open(int pid);
  // Opens the process `pid` only when it still carries `expectedName` (ignoring case) once the
  // pidfd is held, so a pid recycled since a listing is not taken for the listed process.
  static ProcessHandle openNamed(int pid, std::string_view expectedName);

  bool valid() const { return fd_ >= 0; }
  int pid() const { return pid_; }

  // Waits for the process to end (timeoutSeconds < 0: no limit), waking early with Stopped when
  // `stop` is triggered. Does not reap: a child of ours is reaped by its ChildProcess.
  WaitResult wait(std::stop_token stop = {}, double timeoutSeconds = -1) const;
  // Sends `signal` through the pidfd. False when it could not be sent.
  bool sendSignal(int signal) const;

 private:
  int fd_ = -1;
  int pid_ = 0;
};

// Ends the process `pid` with `signal` (default SIGKILL, which cannot be caught) through a pidfd.
bool terminateProcess(int pid, int signal = 9);

}  // namespace eng::os
