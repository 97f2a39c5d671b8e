// A second start of the staged launcher while one runs: the second one brings the first
// window back and ends; the first one keeps running and logs that it was shown.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "engine/core/Files.h"
#include "engine/ui/WindowControl.h"
#include "engine/ui/WindowSystem.h"
#include "tests/e2e/StagedRoot.h"

namespace {

using eng::ui::windowcontrol::Result;

// Both log files of the launcher's folder (a start moves the previous log to the backup).
std::string Logs(const e2e::StagedRoot& staged) {
  return test::readFile(staged.path("ZelanLauncher/Saved/Logs/ZelanLauncher.log")) +
         test::readFile(staged.path("ZelanLauncher/Saved/Logs/ZelanLauncher-backup.log"));
}

TEST(SecondStart, BringsTheFirstWindowBackAndEnds) {
  e2e::StagedRoot staged;
  ASSERT_TRUE(staged.ok()) << staged.installOutput();
  // -ForceOpen: a self-updater of another run on this machine must not end these launchers.
  auto first = staged.start({staged.path("ZelanLauncher.exe"), "-ForceOpen"});
  ASSERT_TRUE(first);
  // The first launcher's window exists (its control socket answers) ...
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Result answer = Result::Unreachable;
  while (answer != Result::Yes && std::chrono::steady_clock::now() < deadline) {
    answer = eng::ui::windowcontrol::queryWindow(first->pid(), 500);
    if (answer != Result::Yes) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(answer, Result::Yes) << Logs(staged);
  // ... and is hidden, as in the tray.
  ASSERT_EQ(eng::ui::windowcontrol::showWindow(first->pid(), eng::ui::win::SW_HIDE, 2000),
            Result::Yes);

  auto second = staged.start({staged.path("ZelanLauncher.exe"), "-ForceOpen"});
  ASSERT_TRUE(second);
  ASSERT_EQ(second->wait(60 * e2e::kSlow), eng::os::WaitResult::Exited);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(first->isRunning());
  const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Logs(staged).find("The launcher window was shown by another launcher start") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < shown) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string logs = Logs(staged);
  EXPECT_NE(logs.find("Another launcher is running: its window is shown and this one ends"),
            std::string::npos)
      << logs;
  EXPECT_NE(logs.find("The launcher window was shown by another launcher start"), std::string::npos)
      << logs;
  first->sendSignal(SIGTERM);
  EXPECT_EQ(first->wait(30 * e2e::kSlow), eng::os::WaitResult::Exited);
}

}  // namespace
