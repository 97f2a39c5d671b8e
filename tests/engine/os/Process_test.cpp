#include "engine/os/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace eng::os {
namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

bool procEntryExists(int pid) {
  struct stat st {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}

// Polls `done` every 10 ms for up to `seconds`.
template <class F>
bool eventually(F done, double seconds = 5.0) {
  const auto start = SteadyClock::now();
  while (!done()) {
    if (secondsSince(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool listed(std::string_view name, int pid) {
  for (const ProcessInfo& p : findProcesses(name)) {
    if (p.pid == pid) return true;
  }
  return false;
}

// A process name no other test run uses at the same time.
std::string uniqueName(std::string_view stem) {
  return std::string(stem) + "-" + std::to_string(::getpid()) + ".exe";
}

TEST(ProcessTest, RunToCompletionCollectsOutputAndExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string workingDir;
    std::string output;
    int exitCode;
  };
  const Case cases[] = {
      {"archiver-style progress and exit code",
       {"/bin/sh", "-c", "echo 50%; exit 3"},
       "",
       "50%\n",
       3},
      {"standard error shares the pipe",
       {"/bin/sh", "-c", "echo out; echo err >&2"},
       "",
       "out\nerr\n",
       0},
      // Arguments arrive exactly as given: blanks, quotes, empty text and shell syntax stay.
      {"arguments are not reinterpreted",
       {"printf", "%s|", "a b", "\"q\"", "", "$HOME;rm -rf x", "-o\"C:/dir\""},
       "",
       "a b|\"q\"||$HOME;rm -rf x|-o\"C:/dir\"|",
       0},
      {"working folder", {"pwd"}, "/usr", "/usr\n", 0},
      {"input is empty", {"cat"}, "", "", 0},
      {"ended by a signal", {"/bin/sh", "-c", "kill -TERM $$"}, "", "", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnOptions opts;
    opts.workingDir = c.workingDir;
    const RunResult r = runToCompletion(c.argv, 10.0, opts);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exitCode, c.exitCode);
  }
}

TEST(ProcessTest, MissingProgramIsReportedAsNotStarted) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"/no/such/program"}, std::vector<std::string>{"no-such-prog-x"},
        std::vector<std::string>{}}) {
    const RunResult r = runToCompletion(argv, 5.0);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_LT(startDetached({"/no/such/program"}), 0);
}

TEST(ProcessTest, TimeLimitKillsAndReapsTheChild) {
  const auto start = SteadyClock::now();
  const RunResult r = runToCompletion({"/bin/sh", "-c", "echo begun; exec sleep 30"}, 0.3);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, 128 + SIGKILL);
  EXPECT_EQ(r.output, "begun\n");
  EXPECT_LT(secondsSince(start), 5.0);
}

TEST(ProcessTest, StopTokenEndsARunEarly) {
  std::stop_source source;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.request_stop();
  });
  const auto start = SteadyClock::now();
  const RunResult r = runToCompletion({"sleep", "30"}, -1, {}, source.get_token());
  stopper.join();
  EXPECT_TRUE(r.timedOut);
  EXPECT_LT(secondsSince(start), 5.0);
}

TEST(ProcessTest, OutputIsReadWithoutBlockingWhileTheChildRuns) {
  ChildProcess child;
  SpawnOptions opts;
  opts.captureOutput = true;
  // The child goes on only once the test lets it: seeing its first line while it still runs
  // shows the read did not wait for it to finish.
  test::TempDir dir;
  const std::string go = dir.file("go");
  ASSERT_TRUE(child.start(
      {"/bin/sh", "-c", "echo 50%; while [ ! -e '" + go + "' ]; do sleep 0.01; done; echo 100%"},
      opts));
  std::string seen;
  ASSERT_TRUE(eventually([&] {
    seen += child.readAvailable();  // returns at once even when nothing is there
    return seen.find("50%") != std::string::npos;
  }));
  EXPECT_TRUE(child.isRunning());
  dir.write("go", "");
  EXPECT_EQ(child.wait(10), WaitResult::Exited);
  seen += child.readAvailable();
  EXPECT_EQ(seen, "50%\n100%\n");
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(procEntryExists(child.pid()));  // reaped
}

TEST(ProcessTest, DescriptorsOfTheParentDoNotLeakIntoTheChild) {
  // A descriptor opened without close-on-exec by some other code of the process.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  ASSERT_EQ(::dup2(leaky, 57), 57);
  ::close(leaky);
  const RunResult r = runToCompletion({"ls", "/proc/self/fd"}, 10.0);
  ::close(57);
  ASSERT_TRUE(r.started);
  std::vector<std::string> fds;
  for (size_t pos = 0; pos < r.output.size();) {
    const size_t nl = r.output.find('\n', pos);
    fds.push_back(r.output.substr(pos, nl - pos));
    pos = nl == std::string::npos ? r.output.size() : nl + 1;
  }
  // 0, 1, 2 and the one ls opened to read the folder.
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(ProcessTest, ProcessesAreFoundByTheNameInArgvZeroIgnoringCase) {
  struct Case {
    std::string argv0;
    std::string lookup;
    bool unique = true;  // no other process (of a parallel test run) can carry the name
  };
  const std::string plain = uniqueName("Zelan");
  const std::string longName = uniqueName("ZelanLauncherListener");  // beyond the kernel's 15
  const std::string winName = uniqueName("ZelanWin");
  const Case cases[] = {
      {"Zelan.exe", "Zelan.exe", false},
      {plain, plain},
      {longName, longName},
      {"/opt/games/" + plain, plain},
      {"C:\\Games\\Marl Game\\" + winName, winName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    ChildProcess child;
    ASSERT_TRUE(child.start({"bash", "-c", "exec -a \"$0\" sleep 30", c.argv0}));
    std::string upper = c.lookup;
    for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(eventually([&] { return listed(upper, child.pid()); }));
    EXPECT_EQ(processName(child.pid()), c.lookup);
    EXPECT_TRUE(isProcessRunning(c.lookup));
    ASSERT_TRUE(terminateProcess(child.pid()));
    EXPECT_EQ(child.wait(10), WaitResult::Exited);
    EXPECT_EQ(child.exitSignal(), SIGKILL);
    EXPECT_FALSE(listed(c.lookup, child.pid()));
    if (c.unique) {
      EXPECT_FALSE(isProcessRunning(c.lookup));
    }
  }
}

TEST(ProcessTest, ZombieChildIsNotListedAsRunning) {
  const std::string name = uniqueName("ZelanZombie");
  ChildProcess child;
  ASSERT_TRUE(child.start({"bash", "-c", "exec -a \"$0\" sleep 0.3", name}));
  ASSERT_TRUE(eventually([&] { return listed(name, child.pid()); }));
  // Wait through a pidfd, which does not reap: the child stays a zombie.
  ProcessHandle h = ProcessHandle::open(child.pid());
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(h.wait({}, 10), WaitResult::Exited);
  ASSERT_TRUE(procEntryExists(child.pid()));
  EXPECT_EQ(processName(child.pid()), "");
  EXPECT_FALSE(listed(name, child.pid()));
  EXPECT_FALSE(isProcessRunning(name));
  EXPECT_FALSE(child.isRunning());  // reaps it
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(procEntryExists(child.pid()));
}

// A pid whose process had no executable (here a zombie, as a kernel thread has none) and that a
// new process takes over is named again by the scans of the same thread. Taking the pid over
// needs the kernel's next-pid setting, which only a privileged user may write.
TEST(ProcessTest, APidThatHadNoExecutableIsNamedAgainOnceANewProcessTakesItOver) {
  const std::string name = uniqueName("ZelanReused");
  ChildProcess zombie;
  ASSERT_TRUE(zombie.start({"true"}));
  const int pid = zombie.pid();
  ProcessHandle h = ProcessHandle::open(pid);
  ASSERT_TRUE(h.valid());
  ASSERT_EQ(h.wait({}, 10), WaitResult::Exited);  // a pidfd wait does not reap
  char link[PATH_MAX];
  ASSERT_LT(::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link), 0);
  ASSERT_EQ(errno, ENOENT);
  for (const ProcessInfo& p : listProcesses()) EXPECT_NE(p.pid, pid);
  EXPECT_FALSE(zombie.isRunning());  // reaps it: the pid is free

  // Other processes of the machine may take the pid first; try a few times.
  ChildProcess child;
  for (int attempt = 0; attempt < 20 && child.pid() != pid; ++attempt) {
    if (child.started()) {
      child.sendSignal(SIGKILL);
      child.wait(10);
      child = ChildProcess{};
    }
    const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    const std::string last = std::to_string(pid - 1);
    const bool written = fd >= 0 && ::write(fd, last.data(), last.size()) == ssize_t(last.size());
    if (fd >= 0) ::close(fd);
    if (!written) GTEST_SKIP() << "the next pid cannot be chosen here";
    ASSERT_TRUE(child.start({"bash", "-c", "exec -a \"$0\" sleep 30", name}));
  }
  if (child.pid() != pid) GTEST_SKIP() << "another process took the pid first";

  // The single-process lookup does not scan, so the next scan is the first one after the zombie's
  // and must name the new process at once.
  ASSERT_TRUE(eventually([&] { return processName(pid) == name; }));
  EXPECT_TRUE(listed(name, pid));
  bool inList = false;
  for (const ProcessInfo& p : listProcesses()) inList = inList || (p.pid == pid && p.name == name);
  EXPECT_TRUE(inList);
  child.sendSignal(SIGKILL);
  EXPECT_EQ(child.wait(10), WaitResult::Exited);
}

// A process that is not our child: the shell that starts it exits, so it is reparented.
int startOrphanSleep(const std::string& name) {
  const RunResult r = runToCompletion(
      {"bash", "-c", "(exec -a \"$0\" sleep 30) >/dev/null 2>&1 & echo $!", name}, 10.0);
  return r.started ? std::atoi(r.output.c_str()) : -1;
}

TEST(ProcessTest, WaitingOnAProcessThatIsNotOurChildWakesOnStopAndOnItsEnd) {
  const std::string name = uniqueName("ZelanOrphan");
  const int pid = startOrphanSleep(name);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(eventually([&] { return listed(name, pid); }));
  ProcessHandle h = ProcessHandle::openNamed(pid, name);
  ASSERT_TRUE(h.valid());
  EXPECT_FALSE(ProcessHandle::openNamed(pid, "SomethingElse.exe").valid());

  EXPECT_EQ(h.wait({}, 0.1), WaitResult::TimedOut);

  std::stop_source source;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.request_stop();
  });
  auto start = SteadyClock::now();
  EXPECT_EQ(h.wait(source.get_token()), WaitResult::Stopped);
  stopper.join();
  EXPECT_LT(secondsSince(start), 5.0);
  // A token stopped before the wait returns at once.
  EXPECT_EQ(h.wait(source.get_token()), WaitResult::Stopped);

  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    h.sendSignal(SIGKILL);
  });
  start = SteadyClock::now();
  EXPECT_EQ(h.wait({}, 10), WaitResult::Exited);
  killer.join();
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_TRUE(eventually([&] { return !listed(name, pid); }));
}

TEST(ProcessTest, ChildrenNobodyWaitsForAreStillReaped) {
  // Detached: reaped by the process-wide reaper once it ends.
  const int detached = startDetached({"sleep", "0.2"});
  ASSERT_GT(detached, 0);
  EXPECT_TRUE(eventually([&] { return !procEntryExists(detached); }));

  // A ChildProcess dropped while its child runs: the child keeps running, then is reaped.
  int pid;
  {
    ChildProcess child;
    ASSERT_TRUE(child.start({"sleep", "0.3"}));
    pid = child.pid();
  }
  EXPECT_TRUE(procEntryExists(pid));
  EXPECT_TRUE(eventually([&] { return !procEntryExists(pid); }));
}

TEST(ProcessTest, OpeningOrSignallingAMissingProcessFails) {
  ChildProcess child;
  ASSERT_TRUE(child.start({"true"}));
  ASSERT_EQ(child.wait(10), WaitResult::Exited);
  EXPECT_FALSE(ProcessHandle::open(child.pid()).valid());
  EXPECT_FALSE(terminateProcess(child.pid()));
  EXPECT_FALSE(child.sendSignal(SIGKILL));
  EXPECT_EQ(ProcessHandle{}.wait({}, 0), WaitResult::Failed);
}

}  // namespace
}  // namespace eng::os
