/*
 * Runs two copies of the sleep program under a game-like name and checks that each kill call ends
 * a single match, whatever the letter case, and reports failure once none is left.
 */
#include "launcher/update/KillProcessByName.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "engine/core/Files.h"
#include "engine/os/Process.h"
#include "tests/support/TempDir.h"

namespace {

TEST(KillProcessByName, EndsOnlyTheFirstProcessOfThatName) {
  test::TempDir dir;
  const std::string game = dir.file("Zelan.exe");
  ASSERT_TRUE(eng::files::copy("/bin/sleep", game));
  chmod(game.c_str(), 0755);
  eng::os::ChildProcess first, second;
  ASSERT_TRUE(first.start({game, "30"}));
  ASSERT_TRUE(second.start({game, "30"}));

  EXPECT_TRUE(KillProcessByName("zelan.EXE"));
  // The child would sleep for 30 seconds, so an exit within 5 shows that the kill took effect.
  EXPECT_EQ(first.wait(5), eng::os::WaitResult::Exited);
  EXPECT_EQ(first.exitSignal(), SIGKILL);
  EXPECT_TRUE(second.isRunning());

  EXPECT_TRUE(KillProcessByName("Zelan.exe"));
  EXPECT_EQ(second.wait(5), eng::os::WaitResult::Exited);
  EXPECT_FALSE(KillProcessByName("Zelan.exe"));
}

}  // namespace
