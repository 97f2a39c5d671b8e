#include "launcher/shell/LauncherProgram.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "content/DefaultContent.h"
#include "engine/app/App.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/os/Process.h"
#include "engine/ui/HeadlessHost.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserNotices.h"
#include "engine/ui/WindowControl.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherPlayerController.h"
#include "launcher/ui/UI_MainUI.h"
#include "tests/launcher/shell/ShellTestSupport.h"

#ifdef ZL_HAVE_QT_HOST
#include "engine/ui/qt/QtHost.h"
#endif

namespace win = eng::ui::win;
using eng::os::WaitResult;

namespace {

// Sanitizer builds start programs several times slower; the limits scale with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlow = 5.0;
#else
// Limits are written as plain seconds times this factor: 2.0 * kSlow is 2 seconds here and 10 in a
// sanitizer build.
constexpr double kSlow = 1.0;
#endif

// A staged launcher root in a temp folder: the built program as <root>/ZelanLauncher.exe, the
// shipped configuration and content below <root>/ZelanLauncher/, a private runtime folder and an
// offscreen display. Launchers started from it are real processes.
class StagedLauncher {
 public:
  StagedLauncher() {
    std::string exe;
    EXPECT_TRUE(eng::files::copy(ZL_LAUNCHER_EXE, root.path("ZelanLauncher.exe")));
    // Starting the copy needs its execute permission, so it is set here explicitly.
    chmod(root.path("ZelanLauncher.exe").c_str(), 0755);
    for (const char* name : {"DefaultLauncherDeveloperSettings.ini",
                             "DefaultLauncherDownloadSettings.ini", "CDNWeight.json"}) {
      root.installShippedConfig(name);
    }
    root.dir().write(
        "ZelanLauncher/Content/Icons/TrayIcon.png",
        test::readFile(std::string(ZL_SOURCE_DIR) + "/content/Content/Icons/TrayIcon.png"));
  }

  // Every launcher still running when the test ends is killed, whatever the test's outcome.
  ~StagedLauncher() {
    // The raw pointers are still valid here because keep_ is destroyed only after this body.
    // Waiting after the kill gives the process up to five seconds to end before root and the other
    // members go.
    for (eng::os::ChildProcess* child : started_) {
      if (child->isRunning()) {
        child->sendSignal(SIGKILL);
        child->wait(5.0);
      }
    }
  }

  // Puts the staged program's path in front of `args` as argument zero, so callers pass only the
  // options. A failed start is reported but does not end the test; the child is returned either
  // way and stays registered for the destructor.
  std::shared_ptr<eng::os::ChildProcess> start(std::vector<std::string> args) {
    args.insert(args.begin(), root.path("ZelanLauncher.exe"));
    auto child = std::make_shared<eng::os::ChildProcess>();
    std::string error;
    EXPECT_TRUE(child->start(args, {}, &error)) << error;
    keep_.push_back(child);
    started_.push_back(child.get());
    return child;
  }
  std::string log() const {
    return test::readFile(root.path("ZelanLauncher/Saved/Logs/ZelanLauncher.log"));
  }
  // Polls, since another process writes the log: the whole file is read again on each pass, 20 ms
  // apart. The deadline is tested before each read, so a limit of zero returns false without
  // looking.
  bool waitForLog(const std::string& needle, double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (log().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until the launcher `pid` serves its window control socket with a window.
  static bool waitForWindow(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (eng::ui::windowcontrol::queryWindow(pid, 200) == eng::ui::windowcontrol::Result::Yes) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }

  // Declared first and so destroyed last, after the environment override and the child handles.
  shelltest::ShellTestRoot root;
  shelltest::ScopedEnv display{"QT_QPA_PLATFORM", "offscreen"};

 private:
  std::vector<std::shared_ptr<eng::os::ChildProcess>> keep_;
  std::vector<eng::os::ChildProcess*> started_;
};

TEST(LauncherProgram, ARunningSelfUpdaterEndsANewLauncherAtOnceUnlessForceOpen) {
  StagedLauncher staged;
  auto listener = shelltest::startNamedProcess("ZelanLauncherListener.exe", 30);
  ASSERT_TRUE(listener);

  // The clock starts before the process does, so its creation counts too. The wait allows more
  // than the expectation below: an exit after 3 seconds fails only the time check, while a hang
  // ends the test.
  const auto start = std::chrono::steady_clock::now();
  auto plain = staged.start({});
  ASSERT_EQ(plain->wait(5.0 * kSlow), WaitResult::Exited);
  EXPECT_LT(StagedLauncher::secondsSince(start), 2.0 * kSlow);
  EXPECT_EQ(plain->exitCode(), 0);
  EXPECT_NE(staged.log().find("The self-updater is running: the launcher ends"), std::string::npos)
      << staged.log();

  auto forced = staged.start({"-ForceOpen"});
  // A timeout is the wanted result: the launcher must outlive the wait although the listener still
  // runs.
  EXPECT_EQ(forced->wait(1.5 * kSlow), WaitResult::TimedOut) << "it stays";
  forced->sendSignal(SIGTERM);
  ASSERT_EQ(forced->wait(5.0 * kSlow), WaitResult::Exited);
  EXPECT_EQ(forced->exitCode(), 0);
  EXPECT_TRUE(staged.waitForLog("ZelanLauncher exits (0)", 1.0 * kSlow));
  listener->sendSignal(SIGKILL);
}

// A store start's exchange code is a secret: the start-up line shows it masked, and with the
// shipped (empty) login settings the login is skipped with one warning.
TEST(LauncherProgram, AStoreStartLogsItsCommandLineWithTheCodeHidden) {
  StagedLauncher staged;
  auto launcher =
      staged.start({"-AUTH_PASSWORD=Xc0de4711", "-AUTH_TYPE=exchangecode", "-ForceOpen"});
  ASSERT_TRUE(staged.waitForLog("Epic::SDK login skipped", 20.0 * kSlow)) << staged.log();
  launcher->sendSignal(SIGTERM);
  ASSERT_EQ(launcher->wait(10.0 * kSlow), WaitResult::Exited);
  const std::string log = staged.log();
  EXPECT_NE(log.find("command line: -AUTH_PASSWORD=*** -AUTH_TYPE=exchangecode"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Xc0de4711"), std::string::npos) << log;
}

// The first launcher is hidden (as in the tray); a second start shows it again and ends within
// two seconds without a window of its own. "-ForceOpen" keeps other tests' self-updater stand-ins
// out of it.
TEST(LauncherProgram, ASecondStartShowsTheFirstWindowAndEnds) {
#ifndef ZL_HAVE_QT_HOST
  GTEST_SKIP() << "a launcher built without the Qt host has no window";
#endif
  StagedLauncher staged;
  auto first = staged.start({"-ForceOpen"});
  // The hide request below goes through the window control socket, so the first launcher must
  // already be serving it with a window.
  ASSERT_TRUE(StagedLauncher::waitForWindow(first->pid(), 10.0 * kSlow)) << staged.log();
  ASSERT_EQ(eng::ui::windowcontrol::showWindow(first->pid(), win::SW_HIDE, 1000),
            eng::ui::windowcontrol::Result::Yes);

  const auto start = std::chrono::steady_clock::now();
  auto second = staged.start({"-ForceOpen"});
  ASSERT_EQ(second->wait(5.0 * kSlow), WaitResult::Exited);
  EXPECT_LT(StagedLauncher::secondsSince(start), 2.0 * kSlow);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(staged.waitForLog("Another launcher is running", 1.0 * kSlow)) << staged.log();
  // The first launcher writes this line in its own time, possibly after the second has ended,
  // hence the polling.
  EXPECT_TRUE(
      staged.waitForLog("The launcher window was shown by another launcher start", 2.0 * kSlow))
      << staged.log();

  EXPECT_TRUE(first->isRunning());
  first->sendSignal(SIGTERM);
  ASSERT_EQ(first->wait(5.0 * kSlow), WaitResult::Exited);
  EXPECT_EQ(first->exitCode(), 0);
}

#ifdef ZL_HAVE_QT_HOST
// The program's boot in this process on the offscreen display: the main window of 1344 x 642
// with its tray icon; its screenshot is written into the build folder for people to look at.
TEST(LauncherProgram, TheProgramShowsTheMainWindowAndItsTrayIconAndTakesAScreenshot) {
  StagedLauncher staged;
  eng::paths::setRootOverride(staged.root.root());
  const std::string shot = std::string(ZL_BINARY_DIR) + "/launcher-shell-main-window.png";
  // A picture left by an earlier run would otherwise satisfy the checks at the end.
  eng::files::remove(shot);

  std::vector<std::string> args = {"ZelanLauncher.exe", "-ForceOpen"};
  std::vector<char*> argv;
  // The pointers refer to the strings in `args`, which must not change until the run is over. The
  // closing null is not counted in argc.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());

  bool sawWindow = false;
  FLauncherProgram program;
  program.MakeHost = [](int& c, char** v, std::string_view) {
    return std::unique_ptr<eng::ui::UiHost>(std::make_unique<eng::ui::qt::QtHost>(c, v));
  };
  program.RegisterContent = [] { content::RegisterDefaultContent(); };
  // The callback captures locals by reference; they stay valid because RunZelanLauncher returns
  // before they go out of scope. Its requestExit() is what ends the run.
  program.OnPlayStarted = [&](UZelanGameInstance& gi) {
    gi.timers().setTimer(
        [&] {
          eng::ui::UiHost* host = eng::ui::UiHost::get();
          eng::ui::WindowHandle window = host->gameWindow();
          auto& ws = host->windows();
          sawWindow = window && ws.isWindowVisible(window);
          EXPECT_EQ(ws.getWindowStyle(window) & 0x50000u, 0u);
          EXPECT_EQ(ws.windowTitle(window), "ZelanLauncher");
          EXPECT_TRUE(ws.hasTrayIcon(window, 100));
          EXPECT_EQ(eng::App::current()->fixedFrameRate(), 60.f);
          EXPECT_TRUE(host->saveScreenshot(shot));
          gi.requestExit();
        },
        0.5f, false);
  };
  const int code = RunZelanLauncher(argc, argv.data(), program);
  eng::setLogFile("");

  EXPECT_EQ(code, 0);
  // Also proves that the timer callback ran: without it none of the checks inside would have been
  // made.
  EXPECT_TRUE(sawWindow);
  const std::string png = test::readFile(shot);
  // The reads below reach byte 23, so a shorter file must stop the test here.
  ASSERT_GT(png.size(), 24u);
  // PNG stores numbers with the high byte first; width is at offset 16 and height at 20. A width
  // of 1344 is the bytes 00 00 05 40: 5 * 256 + 64.
  auto be32 = [&](std::size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(be32(16), 1344u);
  EXPECT_EQ(be32(20), 642u);
}
#endif

// A Saved folder that cannot take files (here a plain file stands where it should be, which
// stops root as well) is told to the user as a notice for the main window's tips, naming the
// folder; the launcher still starts and ends normally.
TEST(LauncherProgram, AnUnwritableSavedFolderBecomesANoticeForTheTipsAndTheLauncherGoesOn) {
  StagedLauncher staged;
  eng::paths::setRootOverride(staged.root.root());
  eng::ui::resetUserNotices();
  staged.root.dir().write("ZelanLauncher/Saved", "not a folder");

  std::vector<std::string> args = {"ZelanLauncher.exe", "-ForceOpen", "-nullrhi"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  bool played = false;
  FLauncherProgram program;
  program.MakeHost = [](int&, char**, std::string_view) -> std::unique_ptr<eng::ui::UiHost> {
    return std::make_unique<eng::ui::HeadlessHost>();
  };
  program.RegisterContent = [] { content::RegisterDefaultContent(); };
  // The held notice shows as the main window's tip once play began.
  std::string tip;
  program.OnPlayStarted = [&](UZelanGameInstance& gi) {
    played = true;
    if (auto window = eng::ui::findFirstLiveWidget<UUI_MainUI>()) {
      if (auto* desc =
              dynamic_cast<eng::ui::TextBlock*>(window->getWidgetFromName("Text_MainUITipsDesc"))) {
        tip = desc->getText().toString();
      }
    }
    gi.requestExit();
  };
  eng::LogCapture cap;
  const int code = RunZelanLauncher(argc, argv.data(), program);
  eng::setLogFile("");

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(played);
  const std::string folder = staged.root.path("ZelanLauncher/Saved/");
  EXPECT_EQ(cap.count("The folder " + folder + " cannot be written"), 1u);
  EXPECT_TRUE(eng::ui::heldUserNotices().empty());
  EXPECT_NE(tip.find(folder), std::string::npos) << tip;
  eng::ui::resetUserNotices();
}

}  // namespace
