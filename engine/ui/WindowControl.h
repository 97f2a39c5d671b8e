// WindowControl: lets another process of ours find and show this process's window.
//
// Each windowed process serves a Unix stream socket "zl-window-<pid>.sock" in the per-user
// runtime folder (eng::os::runtimeFolder(), the folder of the named locks too). A client connects,
// sends one request line and reads one answer line:
//   "WINDOW\n"      -> "YES\n" when the process has a top-level window, else "NO\n"
//   "SHOW <cmd>\n"  -> ShowWindow(first window, cmd); "YES\n" when there was a window
// Both ends check the peer's user id (SO_PEERCRED): only the same user may command a window.
//
// Threads: the server never blocks. poll() accepts, reads and answers on the main thread (the
// backends call it every frame and when the listening socket becomes readable); a client that
// sends nothing is dropped after a second. The client functions block the calling thread for at
// most their time-out, so a hung first instance cannot hang a second one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng::ui {

class WindowSystem;

namespace windowcontrol {

enum class Result {
  Yes,          // the process answered yes
  No,           // the process answered no
  Unreachable,  // no socket, refused, or the peer belongs to another user
  TimedOut,     // the process did not answer in time
};

inline constexpr int kDefaultTimeoutMs = 1000;

std::string socketPath(pid_t pid);

// Removes the "zl-window-<pid>.sock" files of the runtime folder that nobody listens on any more
// (their process ended without its clean-up, as under SIGKILL); returns how many were removed.
int removeStaleSockets();

Result queryWindow(pid_t pid, int timeoutMs);
Result showWindow(pid_t pid, int cmd, int timeoutMs);

class Server {
 public:
  explicit Server(WindowSystem& windows);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Removes the sockets of processes that are gone (removeStaleSockets()), then binds
  // socketPath(getpid()); a stale file of that name is replaced. False when it cannot.
  bool start();
  void stop();
  // The listening socket (-1 when stopped), for a readiness notifier.
  int fd() const { return listenFd_; }
  // Serves what is ready; returns the number of requests answered.
  int poll();

 private:
  struct Conn {
    int fd;
    std::string buffer;
    int64_t deadlineMs;
  };
  std::string answer(const std::string& request);

  WindowSystem& windows_;
  int listenFd_ = -1;
  std::string path_;
  std::vector<Conn> conns_;
};

}  // namespace windowcontrol
}  // namespace eng::ui
