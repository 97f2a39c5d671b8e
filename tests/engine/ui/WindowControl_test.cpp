// The control socket between two real processes: a second process finds and shows the first
// one's window, and gives up in time when the first one hangs.
#include "engine/ui/WindowControl.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/os/UserFolders.h"
#include "engine/ui/testing/FakeWindowSystem.h"

namespace eng::ui {
namespace {

using Clock = std::chrono::steady_clock;

enum class ChildMode {
  ServeWithWindow,     // serves, has a window
  ServeWithoutWindow,  // serves, no window
  Hung,                // listens but never answers (a hung main thread)
};

// A child process that plays another launcher. It writes "ready\n" once its socket is up and,
// after each answered request, one line with its window's state.
class ChildProcess {
 public:
  explicit ChildProcess(ChildMode mode) {
    int toParent[2];
    if (pipe(toParent) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toParent[0]);
      runChild(mode, toParent[1]);
      _exit(0);
    }
    close(toParent[1]);
    fromChild_ = fdopen(toParent[0], "r");
    // Unbuffered, so that a line not yet read is always still in the pipe for poll() to see.
    if (fromChild_) setvbuf(fromChild_, nullptr, _IONBF, 0);
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fromChild_) fclose(fromChild_);
  }
  pid_t pid() const { return pid_; }
  // The child's next line; empty when none comes within a generous time (an unanswered
  // request fails the comparison instead of hanging the test).
  std::string readLine() {
    char buf[128];
    if (!fromChild_) return {};
    pollfd p{fileno(fromChild_), POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return {};
    if (!fgets(buf, sizeof(buf), fromChild_)) return {};
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

 private:
  static void runChild(ChildMode mode, int out) {
    FakeWindowSystem ws;
    WindowHandle h = nullptr;
    if (mode == ChildMode::ServeWithWindow) {
      h = ws.createWindow(WindowDesc{"first"});
      ws.showWindow(h, win::SW_SHOWNORMAL);
    }
    int shows = 0;
    ws.OnShownByOtherProcess.add([&](WindowHandle, int) { ++shows; });
    windowcontrol::Server server(ws);
    if (!server.start()) _exit(2);
    auto say = [&](const std::string& s) {
      std::string line = s + "\n";
      if (write(out, line.data(), line.size()) < 0) _exit(3);
    };
    say("ready");
    for (;;) {
      if (mode != ChildMode::Hung && server.poll() > 0 && h) {
        say(std::string(ws.isWindowVisible(h) ? "visible" : "hidden") +
            (ws.isIconic(h) ? " minimized" : "") + " shows=" + std::to_string(shows));
      }
      usleep(2000);
    }
  }

  pid_t pid_ = -1;
  FILE* fromChild_ = nullptr;
};

TEST(WindowControl, ASecondProcessFindsAndShowsTheFirstOnesWindow) {
  ChildProcess first(ChildMode::ServeWithWindow);
  ASSERT_EQ(first.readLine(), "ready");

  EXPECT_EQ(windowcontrol::queryWindow(first.pid(), 2000), windowcontrol::Result::Yes);
  EXPECT_EQ(first.readLine(), "visible shows=0");
  EXPECT_EQ(windowcontrol::showWindow(first.pid(), win::SW_HIDE, 2000), windowcontrol::Result::Yes);
  EXPECT_EQ(first.readLine(), "hidden shows=1");
  EXPECT_EQ(windowcontrol::showWindow(first.pid(), win::SW_RESTORE, 2000),
            windowcontrol::Result::Yes);
  EXPECT_EQ(first.readLine(), "visible shows=2");

  // Through the window system, as the launcher's start-up does it.
  struct RealRemote : FakeWindowSystem {
    bool remoteHasWindow(pid_t pid) override { return WindowSystem::remoteHasWindow(pid); }
    bool remoteShowWindow(pid_t pid, int cmd) override {
      return WindowSystem::remoteShowWindow(pid, cmd);
    }
  } ws;
  WindowHandle proxy = ws.findFirstTopLevelWindowOfProcess(first.pid());
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(first.readLine(), "visible shows=2");
  ws.showWindow(proxy, win::SW_MINIMIZE);
  EXPECT_EQ(first.readLine(), "visible minimized shows=3");
}

TEST(WindowControl, AProcessWithoutWindowOrSocketAnswersNo) {
  ChildProcess windowless(ChildMode::ServeWithoutWindow);
  ASSERT_EQ(windowless.readLine(), "ready");
  EXPECT_EQ(windowcontrol::queryWindow(windowless.pid(), 2000), windowcontrol::Result::No);
  EXPECT_EQ(windowcontrol::showWindow(windowless.pid(), win::SW_RESTORE, 2000),
            windowcontrol::Result::No);

  // A process that serves no socket at all (this test's parent shell, for example).
  EXPECT_EQ(windowcontrol::queryWindow(getppid(), 2000), windowcontrol::Result::Unreachable);
}

TEST(WindowControl, AHungFirstProcessCannotHangTheSecond) {
  ChildProcess hung(ChildMode::Hung);
  ASSERT_EQ(hung.readLine(), "ready");
  auto start = Clock::now();
  EXPECT_EQ(windowcontrol::queryWindow(hung.pid(), 300), windowcontrol::Result::TimedOut);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(took.count(), 250);
  EXPECT_LT(took.count(), 1500);
}

TEST(WindowControl, TheRuntimeFolderIsPrivateToTheUser) {
  const std::string dir = eng::os::runtimeFolder();
  ASSERT_FALSE(dir.empty());
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 022, 0u);
  EXPECT_EQ(windowcontrol::socketPath(123), dir + "/zl-window-123.sock");
}

// A launcher killed with SIGKILL leaves its socket behind; the next start removes it, and only
// it: the socket of a live process and files of other names stay.
TEST(WindowControl, TheSocketOfAProcessThatIsGoneIsRemovedByTheNextStart) {
  char dir[] = "/tmp/zl-runtime-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", dir, 1);

  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const auto bindAt = [](const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);  // the file stays, as after a kill
    return ok;
  };
  const std::string stale = windowcontrol::socketPath(gone);
  ASSERT_TRUE(bindAt(stale));
  // A live launcher listens on its socket (whether or not its pid can be seen from here).
  const std::string live = windowcontrol::socketPath(3999999);
  const int liveFd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un liveAddr{};
  liveAddr.sun_family = AF_UNIX;
  std::snprintf(liveAddr.sun_path, sizeof liveAddr.sun_path, "%s", live.c_str());
  ASSERT_EQ(bind(liveFd, reinterpret_cast<sockaddr*>(&liveAddr), sizeof liveAddr), 0);
  ASSERT_EQ(listen(liveFd, 4), 0);
  const std::string other = std::string(dir) + "/zl-window-notapid.sock";
  std::FILE* f = std::fopen(other.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  FakeWindowSystem windows;
  windowcontrol::Server server(windows);
  ASSERT_TRUE(server.start());
  struct stat st {};
  EXPECT_NE(lstat(stale.c_str(), &st), 0) << "removed";
  EXPECT_EQ(lstat(live.c_str(), &st), 0);
  EXPECT_EQ(lstat(other.c_str(), &st), 0);
  EXPECT_EQ(lstat(windowcontrol::socketPath(getpid()).c_str(), &st), 0);
  EXPECT_EQ(windowcontrol::removeStaleSockets(), 0);
  server.stop();
  close(liveFd);
  EXPECT_EQ(windowcontrol::removeStaleSockets(), 1) << "its listener is gone";
  EXPECT_NE(lstat(live.c_str(), &st), 0);

  if (old) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eng::ui
