// The built self-updater as a real process in a staged launcher root: a second start brings the
// first one's window back and ends at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Files.h"
#include "engine/os/Process.h"
#include "engine/ui/WindowControl.h"
#include "engine/ui/WindowSystem.h"
#include "tests/updater/ListenerFixture.h"

namespace {

namespace win = eng::ui::win;
using eng::os::WaitResult;
using listenertest::kSlow;

// Copies the built self-updater into a launcher root, runs it as real child processes and watches
// them from outside, through exit codes, the log file under that root and window queries by
// process id. The test starts one process without orders and hides its window, then starts another
// with orders and checks that it leaves while the first is shown again. Started keeps the children
// so that the destructor can kill those still running before Root is destroyed. Display is set as
// a member, before a test can call Start().
class StagedListener {
 public:
  StagedListener() {
    Exe = Root.Path("ZelanLauncherListener/ZelanLauncherListener.exe");
    EXPECT_TRUE(eng::files::copy(ZL_LISTENER_EXE, Exe));
    ::chmod(Exe.c_str(), 0755);
  }
  ~StagedListener() {
    for (auto& Child : Started) {
      if (Child->isRunning()) {
        Child->sendSignal(SIGKILL);
        Child->wait(5.0);
      }
    }
  }
  std::shared_ptr<eng::os::ChildProcess> Start(std::vector<std::string> Args) {
    Args.insert(Args.begin(), Exe);
    auto Child = std::make_shared<eng::os::ChildProcess>();
    std::string Error;
    EXPECT_TRUE(Child->start(Args, {}, &Error)) << Error;
    Started.push_back(Child);
    return Child;
  }
  std::string Log() const {
    return test::readFile(Root.Project() + "/Saved/Logs/ZelanLauncherListener.log");
  }
  // Reads the whole log anew on each turn and looks before it checks the clock, so a line already
  // there is found even with Seconds at 0.
  bool WaitForLog(const std::string& Needle, double Seconds) const {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (Log().find(Needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > End) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  static bool WaitForWindow(pid_t Pid, double Seconds) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
      if (eng::ui::windowcontrol::queryWindow(Pid, 200) == eng::ui::windowcontrol::Result::Yes) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  listenertest::ListenerRoot Root;
  listenertest::ScopedEnv Display{"QT_QPA_PLATFORM", "offscreen"};

 private:
  std::string Exe;
  std::vector<std::shared_ptr<eng::os::ChildProcess>> Started;
};

TEST(ListenerProgram, ASecondStartShowsTheFirstWindowAndEnds) {
#ifndef ZL_HAVE_QT_HOST
  GTEST_SKIP() << "a self-updater built without the Qt host has no window";
#endif
  StagedListener Staged;
  // Without its orders the first one stays idle on its downloading screen.
  auto First = Staged.Start({"Language=en"});
  ASSERT_TRUE(StagedListener::WaitForWindow(First->pid(), 10.0 * kSlow)) << Staged.Log();
  // Hiding the window first gives the second start something to bring back.
  ASSERT_EQ(eng::ui::windowcontrol::showWindow(First->pid(), win::SW_HIDE, 1000),
            eng::ui::windowcontrol::Result::Yes);

  // Unlike the first, this one gets version orders, which gives the check for RealDiffVersion
  // below its meaning.
  auto Second = Staged.Start({"PatchVersion=1000001", "LauncherVersion=1.0.1", "BaseVersion=10"});
  ASSERT_EQ(Second->wait(10.0 * kSlow), WaitResult::Exited);
  EXPECT_EQ(Second->exitCode(), 0);
  // Both messages are looked for in one file, as both processes run from the same root.
  EXPECT_TRUE(Staged.WaitForLog("Another self-updater is running", 2.0 * kSlow)) << Staged.Log();
  EXPECT_TRUE(Staged.WaitForLog("The self-updater window was shown by another start", 5.0 * kSlow))
      << Staged.Log();
  // The second start never began an update.
  EXPECT_EQ(Staged.Log().find("RealDiffVersion"), std::string::npos);

  EXPECT_TRUE(First->isRunning());
  First->sendSignal(SIGTERM);
  // Exited with code 0 means the first process shut itself down on SIGTERM; one killed by the
  // signal would not report that.
  ASSERT_EQ(First->wait(10.0 * kSlow), WaitResult::Exited);
  EXPECT_EQ(First->exitCode(), 0);
}

}  // namespace
