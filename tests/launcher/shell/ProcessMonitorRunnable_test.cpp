#include "launcher/shell/ProcessMonitorRunnable.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>

#include "engine/app/App.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/os/Process.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"

extern char** environ;

namespace {

using shelltest::pumpFor;
using shelltest::pumpUntil;
using shelltest::startNamedProcess;

// A game name of this test run, so games of other tests running at the same time (and tests
// that end every "Zelan.exe") do not meet this test's monitor. The watching is the same.
std::string gameName(const char* variant = "Zelan") {
  static int n = 0;
  return std::string(variant) + "-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".exe";
}

// A game instance with a game folder in the temp root, a window to bring back, and a count of
// the game-exit events.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::ui::GameWindowDesc desc;
    desc.title = "ZelanLauncher";
    host.openGameWindow(desc);
    gameLocation = root.path("Marl Game");
    GetDeveloperSettings()->SetGameLocation(gameLocation);
    GetDeveloperSettings()->bOpenWhenGameExit = true;
    gameInstance = std::make_shared<UZelanGameInstance>();
    app.setGameInstance(gameInstance);
    gameInstance->OnGameExitEvent.add([this] { ++exitEvents; });
  }

  std::string restartFile() const {
    return eng::paths::join(gameLocation, "Zelan", "Saved", "AutoRestart.tmp");
  }

  shelltest::ShellTestRoot root;
  eng::App app;
  shelltest::FakeWindowHost host;
  shelltest::ScopedHost scoped{host};
  std::string gameLocation;
  std::shared_ptr<UZelanGameInstance> gameInstance;
  int exitEvents = 0;
  const std::string game = gameName();
};

TEST_F(MonitorTest, AGameEndingGivesExactlyOneExitHandlingAndBringsTheWindowBack) {
  auto running = startNamedProcess(game, 0.6);
  ASSERT_TRUE(running);
  FProcessMonitorRunnable monitor(gameInstance, game);
  monitor.StartThread();

  ASSERT_TRUE(pumpUntil([&] { return exitEvents > 0; }, 5.0));
  pumpFor(1.5);  // further passes find no game
  EXPECT_EQ(exitEvents, 1);
  EXPECT_EQ(monitor.GetPostedExitCount(), 1u);
  EXPECT_TRUE(host.windows().isWindowVisible(host.gameWindow()));
  EXPECT_EQ(app.fixedFrameRate(), 60.f);
}

// Two games: the first in pid order is watched; when it ends the next pass finds the other.
TEST_F(MonitorTest, TwoGamesEndOneAfterTheOtherAndEachEndIsHandledOnce) {
  auto earlier = startNamedProcess(game, 0.5);
  auto later = startNamedProcess(game, 2.0);
  ASSERT_TRUE(earlier && later);
  if (earlier->pid() > later->pid()) GTEST_SKIP() << "the pids wrapped around";
  FProcessMonitorRunnable monitor(gameInstance, game);
  monitor.StartThread();
  ASSERT_TRUE(pumpUntil([&] { return exitEvents == 1; }, 5.0));
  EXPECT_TRUE(later->isRunning());
  ASSERT_TRUE(pumpUntil([&] { return exitEvents == 2; }, 5.0));
  pumpFor(1.2);
  EXPECT_EQ(exitEvents, 2);
}

TEST_F(MonitorTest, WithoutOpenWhenGameExitTheWindowStaysHiddenAndTheEventStillFires) {
  GetDeveloperSettings()->bOpenWhenGameExit = false;
  gameInstance->SetFixedFrameRate(10.f);
  auto running = startNamedProcess(eng::toUpper(game), 0.3);  // compared ignoring case
  ASSERT_TRUE(running);
  FProcessMonitorRunnable monitor(gameInstance, game);
  monitor.StartThread();
  ASSERT_TRUE(pumpUntil([&] { return exitEvents > 0; }, 5.0));
  EXPECT_FALSE(host.windows().isWindowVisible(host.gameWindow()));
  EXPECT_EQ(app.fixedFrameRate(), 10.f);
}

// The restart request: the first game leaves AutoRestart.tmp; the file goes, the main window
// starts the game again (here: a real process of that name), the window stays hidden and no
// exit event fires; when the second game ends without a request, the exit is handled once.
TEST_F(MonitorTest, ARestartRequestDeletesTheFileAndStartsTheGameAgain) {
  auto mainWindow = shelltest::TestMainWindow::create();
  ASSERT_TRUE(mainWindow);
  shelltest::NamedProcess second;
  shelltest::TestMainWindow::onStartGame() = [&] {
    second = startNamedProcess(game, 1.8);  // outlives one idle pass
    gameInstance->MinimizeToTray();         // what a started game does to the launcher
  };
  root.dir().write("Marl Game/Zelan/Saved/AutoRestart.tmp", "");
  auto first = startNamedProcess(game, 0.4);
  ASSERT_TRUE(first);
  FProcessMonitorRunnable monitor(gameInstance, game);
  monitor.StartThread();

  ASSERT_TRUE(pumpUntil([&] { return shelltest::TestMainWindow::startGameCalls() > 0; }, 5.0));
  EXPECT_FALSE(eng::files::exists(restartFile()));
  EXPECT_EQ(exitEvents, 0);
  EXPECT_FALSE(host.windows().isWindowVisible(host.gameWindow()));
  ASSERT_TRUE(second);

  ASSERT_TRUE(pumpUntil([&] { return exitEvents > 0; }, 5.0));
  pumpFor(1.2);
  EXPECT_EQ(exitEvents, 1);
  EXPECT_EQ(shelltest::TestMainWindow::startGameCalls(), 1);
  EXPECT_TRUE(host.windows().isWindowVisible(host.gameWindow()));
}

// A child of ours that ended but was not reaped yet (a zombie) is not a running game: its end is
// handled once, not on every pass.
TEST_F(MonitorTest, AZombieChildGivesOneExitNotAStream) {
  pid_t pid = 0;
  const std::string script = "exec -a '" + game + "' sleep 0.5";
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, "/bin/bash", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  for (int i = 0; i < 200 && eng::os::processName(pid) != game; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FProcessMonitorRunnable monitor(gameInstance, game);
  monitor.StartThread();
  ASSERT_TRUE(pumpUntil([&] { return exitEvents > 0; }, 5.0));
  pumpFor(2.5);  // the zombie stays a zombie all this time
  EXPECT_EQ(exitEvents, 1);
  EXPECT_EQ(monitor.GetPostedExitCount(), 1u);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
}

TEST_F(MonitorTest, StopDuringTheWaitForARunningGameReturnsAtOnce) {
  auto running = startNamedProcess(game, 30);
  ASSERT_TRUE(running);
  auto monitor = std::make_unique<FProcessMonitorRunnable>(gameInstance, game);
  monitor->StartThread();
  ASSERT_TRUE(
      pumpUntil([&] { return monitor->GetPhase() == EProcessMonitorPhase::WaitingForGame; }, 20.0));
  const auto start = std::chrono::steady_clock::now();
  monitor->Stop();
  monitor.reset();  // joins
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 10.0);  // the game runs for 30 s
  EXPECT_TRUE(running->isRunning()) << "the game is not touched";
  pumpFor(0.1);
  EXPECT_EQ(exitEvents, 0);
  running->sendSignal(9);
}

TEST_F(MonitorTest, StopWhileIdleReturnsAtOnceAndAGoneOwnerDropsTheExit) {
  auto idle = std::make_unique<FProcessMonitorRunnable>(gameInstance, game, 30.0);
  idle->StartThread();
  ASSERT_TRUE(pumpUntil([&] { return idle->GetPhase() == EProcessMonitorPhase::Idle; }, 20.0));
  const auto start = std::chrono::steady_clock::now();
  idle->Stop();
  idle.reset();
  // The idle sleep lasts 30 s.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);

  // The owner goes away while its game runs: the monitor's exit task is dropped.
  auto running = startNamedProcess(game, 0.4);
  ASSERT_TRUE(running);
  std::weak_ptr<UZelanGameInstance> weak = gameInstance;
  FProcessMonitorRunnable monitor(weak, game);
  monitor.StartThread();
  app.setGameInstance(nullptr);
  gameInstance.reset();
  EXPECT_TRUE(weak.expired());
  ASSERT_TRUE(pumpUntil([&] { return monitor.GetPostedExitCount() > 0; }, 5.0));
  pumpFor(0.1);  // the posted task finds no owner
  EXPECT_EQ(exitEvents, 0);
}

}  // namespace
