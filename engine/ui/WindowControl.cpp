/*
 * Sends one-line requests to another process's window socket, and answers such requests for this
 * process. The client side goes through request(), which spends a single deadline on connecting,
 * checking the peer and reading the reply. The server side is driven from outside: start() clears
 * leftover sockets and listens, each poll() accepts and reads without waiting and passes a
 * complete line to answer(), and stop() undoes start(). Both sides build the address from
 * socketPath(), so client and server agree on the file name by pid alone.
 */
#include "engine/ui/WindowControl.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/os/UserFolders.h"
#include "engine/ui/WindowSystem.h"

namespace eng::ui::windowcontrol {

namespace {
constexpr int64_t kIdleClientMs = 1000;
constexpr std::size_t kMaxRequest = 64;

// Monotonic time, so a change of the wall clock cannot stretch or cut a deadline. 12 s and
// 345678901 ns give 12345.
int64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Credentials that cannot be read count as another user's, so a failed lookup refuses the peer.
bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  // The path needs room for its terminator, so a length equal to the field is refused too. Cutting
  // it would name a different socket. An empty path, which socketPath() gives without a runtime
  // folder, stops here as well.
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

Result request(pid_t pid, const std::string& line, int timeoutMs) {
  sockaddr_un addr{};
  if (pid <= 0 || !makeAddress(socketPath(pid), addr)) return Result::Unreachable;
  // Non-blocking, so that waiting happens in ::poll() below, where the deadline limits it.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Result::Unreachable;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // One deadline covers all steps: with a time-out of 1000 ms and 300 ms spent connecting, 700 ms
  // remain for the reply.
  const int64_t deadline = nowMs() + timeoutMs;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return Result::Unreachable;
    pollfd p{fd, POLLOUT, 0};
    int wait = static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
    if (::poll(&p, 1, wait) <= 0) return Result::TimedOut;
    // Writable means that the connection attempt has ended, not that it succeeded; SO_ERROR tells
    // which.
    int err = 0;
    socklen_t len = sizeof(err);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return Result::Unreachable;
  }
  // Checked before sending, so a process of another user holding the socket gets no command.
  if (!peerIsSameUser(fd)) return Result::Unreachable;
  // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of a SIGPIPE
  // that would end this process.
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    return Result::Unreachable;
  }
  std::string reply;
  // A stream may deliver the line in pieces, so bytes are gathered until the newline; the size
  // limit stops a peer that never sends one.
  while (reply.find('\n') == std::string::npos) {
    int wait = static_cast<int>(deadline - nowMs());
    if (wait <= 0) return Result::TimedOut;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r == 0) return Result::TimedOut;
    if (r < 0) {
      if (errno == EINTR) continue;
      return Result::Unreachable;
    }
    char buf[64];
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n == 0) return Result::Unreachable;  // closed without an answer
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Result::Unreachable;
    }
    reply.append(buf, static_cast<std::size_t>(n));
    if (reply.size() > kMaxRequest) return Result::Unreachable;
  }
  reply.resize(reply.find('\n'));
  return reply == "YES" ? Result::Yes : Result::No;
}
}  // namespace

std::string socketPath(pid_t pid) {
  const std::string dir = eng::os::runtimeFolder();
  if (dir.empty()) return {};
  return dir + "/zl-window-" + std::to_string(pid) + ".sock";
}

// Works on files of this user only, and leaves our own pid's name to start(). A folder that cannot
// be opened gives an empty listing and 0.
int removeStaleSockets() {
  const std::string folder = eng::os::runtimeFolder();
  if (folder.empty()) return 0;
  const std::string dir = folder + "/";
  int removed = 0;
  // Names are collected first so that no file is removed while the folder is still being read.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) {
    constexpr std::string_view prefix = "zl-window-";
    constexpr std::string_view suffix = ".sock";
    if (!eng::startsWith(name, prefix) || !eng::endsWith(name, suffix)) continue;
    // "zl-window-4711.sock" has 19 characters; less 10 for the prefix and 5 for the suffix leaves
    // the 4 of "4711".
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int64_t pid = 0;
    if (digits.empty() || !eng::parseInt64(digits, pid) || pid <= 0 || pid == getpid()) continue;
    const std::string path = dir + name;
    struct stat st {};
    // lstat() does not follow links, so a symbolic link with a matching name is skipped rather
    // than judged by its target.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    // Nobody listens on the socket of an ended process: the kernel refuses the connection. A
    // process that lives (also one we cannot see, in another process namespace, or a hung one)
    // still has its listening socket, so its file stays.
    sockaddr_un addr{};
    if (!makeAddress(path, addr)) continue;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) continue;
    // errno is read before close(), which may change it. Other failures, such as a full backlog,
    // leave the file in place.
    const bool refused = connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
                         errno == ECONNREFUSED;
    close(probe);
    if (refused && unlink(path.c_str()) == 0) ++removed;
  }
  if (removed > 0) {
    ZL_LOG(LogEngine, Log, "Window control sockets of ended processes removed from %s: %d", dir,
           removed);
  }
  return removed;
}

Result queryWindow(pid_t pid, int timeoutMs) {
  return request(pid, "WINDOW\n", timeoutMs);
}

Result showWindow(pid_t pid, int cmd, int timeoutMs) {
  return request(pid, "SHOW " + std::to_string(cmd) + "\n", timeoutMs);
}

Server::Server(WindowSystem& windows) : windows_(windows) {}

Server::~Server() {
  stop();
}

// Calling it again while listening changes nothing. listenFd_ is set last, so after a failure fd()
// still gives -1 and start() can be tried again.
bool Server::start() {
  if (listenFd_ >= 0) return true;
  removeStaleSockets();
  path_ = socketPath(getpid());
  sockaddr_un addr{};
  if (!makeAddress(path_, addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // The name carries our own pid, so a file of that name is left over from a dead process.
  unlink(path_.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
    ZL_LOG(LogEngine, Warning, "Window control socket unavailable: %s (%s)", path_,
           std::strerror(errno));
    close(fd);
    return false;
  }
  chmod(path_.c_str(), 0600);
  listenFd_ = fd;
  return true;
}

// Can be called repeatedly, and the destructor relies on it. The file is unlinked only if this
// server was listening, as path_ is also set by a start() that failed.
void Server::stop() {
  for (Conn& c : conns_) close(c.fd);
  conns_.clear();
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
    unlink(path_.c_str());
  }
}

std::string Server::answer(const std::string& request) {
  WindowHandle h = windows_.findFirstTopLevelWindowOfProcess(getpid());
  if (request == "WINDOW") return h ? "YES\n" : "NO\n";
  if (eng::startsWith(request, "SHOW ")) {
    int64_t cmd = 0;
    if (!h || !eng::parseInt64(request.substr(5), cmd)) return "NO\n";
    // The result of showWindow() is the former visibility, not success, so it does not affect the
    // answer.
    windows_.showWindow(h, static_cast<int>(cmd));
    windows_.OnShownByOtherProcess.broadcast(h, static_cast<int>(cmd));
    return "YES\n";
  }
  return "NO\n";
}

int Server::poll() {
  if (listenFd_ < 0) return 0;
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (!peerIsSameUser(fd)) {
      ZL_LOG(LogEngine, Warning, "Window control request of another user refused");
      close(fd);
      continue;
    }
    // A client accepted at 5000 ms is dropped by the first poll() after 6000 ms if its line is
    // still incomplete.
    conns_.push_back(Conn{fd, {}, nowMs() + kIdleClientMs});
  }
  int answered = 0;
  const int64_t now = nowMs();
  for (auto it = conns_.begin(); it != conns_.end();) {
    bool done = false;
    char buf[64];
    for (;;) {
      ssize_t n = recv(it->fd, buf, sizeof(buf), 0);
      if (n > 0) {
        it->buffer.append(buf, static_cast<std::size_t>(n));
        if (it->buffer.size() > kMaxRequest) {
          done = true;
          break;
        }
        continue;
      }
      // Zero means the client has finished sending. A line that arrived before that is still
      // answered below, because done is looked at only afterwards.
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) done = true;
      break;
    }
    auto nl = it->buffer.find('\n');
    if (nl != std::string::npos) {
      std::string reply = answer(it->buffer.substr(0, nl));
      // MSG_DONTWAIT keeps a client that does not read from holding up the main thread.
      send(it->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ++answered;
      done = true;
    }
    if (done || now > it->deadlineMs) {
      close(it->fd);
      it = conns_.erase(it);
    } else {
      ++it;
    }
  }
  return answered;
}

}  // namespace eng::ui::windowcontrol
