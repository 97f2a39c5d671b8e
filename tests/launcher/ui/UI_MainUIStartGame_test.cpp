// Starting the game from the main window: the version check, the game's argv, the detached
// start, the window going to the tray and coming back when the game ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/CommandLine.h"
#include "engine/core/Files.h"
#include "engine/os/Process.h"
#include "tests/launcher/ui/MainWindowFixture.h"

namespace {

class StartGameTest : public mwtest::MainWindowFixture {
 protected:
  // An installed game that the CDN reports as current.
  void InstallCurrentGame() {
    FGameAssetVersionPatchKeyList record;
    record.GameVersionList["0"].GameVersionList.put(
        "Game.7z", FGameAssetVersionInfo{100002, "00000000000000000000000000000000", 10, false});
    InstallGame(record);
    PublishVersion("1.2.3.0", record);
  }
  bool HasArgument(const std::vector<std::string>& argv, const std::string& a) const {
    return std::find(argv.begin(), argv.end(), a) != argv.end();
  }
};

TEST_F(StartGameTest, StartRunsTheGameWithItsArgumentsHidesTheWindowAndGameExitBringsItBack) {
  InstallCurrentGame();
  GetDeveloperSettings()->bStartDX11 = true;
  root.dir().write("setting.ini", "[Setting]\nInstallExeName=ZelanSetup_clickid_Ab-9_x.exe\n");
  eng::CommandLine::set("-ForceOpen -windowed -Res=1344x642 -AUTH_PASSWORD=secret42 -Extra");
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(StartPage(), UUI_MainUI::StartPage_Start);

  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return GameStarts().size() == 1 && !WindowVisible(); }));
  const std::vector<std::string> argv = GameStarts()[0];
  EXPECT_TRUE(HasArgument(argv, "-dx11"));
  EXPECT_TRUE(HasArgument(argv, "-ForceOpen"));
  EXPECT_TRUE(HasArgument(argv, "-AUTH_PASSWORD=secret42")) << "the game gets the code";
  EXPECT_TRUE(HasArgument(argv, "-Extra"));
  EXPECT_TRUE(HasArgument(argv, "clickid=Ab-9_x"));
  EXPECT_FALSE(HasArgument(argv, "-windowed"));
  EXPECT_FALSE(HasArgument(argv, "-Res=1344x642"));
  EXPECT_FALSE(GetDeveloperSettings()->bFirstOpenGame);
  // The log hides the code.
  std::string log;
  eng::files::readBytes(root.path("ZelanLauncher/Saved/Logs/ZelanLauncher.log"), log);
  EXPECT_EQ(log.find("secret42"), std::string::npos);
  // Disabled while the game runs; a second start finds the game running.
  EXPECT_FALSE(Find("Button_Start")->isEnabled());

  // The game is a child the launcher does not wait for: no zombie is left when it ends.
  const std::vector<int> pids = GamePids();
  ASSERT_EQ(pids.size(), 1u);
  // The monitor watches the game (its pidfd beside the reaper's) before the game ends.
  ASSERT_TRUE(Pump([&] { return PidFdsOf(pids[0]) >= 2; }, 40));
  EndGame();
  ASSERT_TRUE(Pump([&] { return WindowVisible(); }));
  EXPECT_TRUE(Find("Button_Start")->isEnabled());
  EXPECT_TRUE(IsClickable("Button_Start"));
  EXPECT_TRUE(Pump([&] { return eng::os::processName(pids[0]).empty(); }, 10));
}

TEST_F(StartGameTest, ClickIdThatIsNotAPlainWordIsLeftOut) {
  InstallCurrentGame();
  root.dir().write("setting.ini", "[Setting]\nInstallExeName=Setup_clickid_a;b$(x).exe\n");
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return GameStarts().size() == 1; }));
  const std::vector<std::string> argv = GameStarts()[0];
  for (const std::string& a : argv) EXPECT_EQ(a.rfind("clickid=", 0), std::string::npos);
  EXPECT_FALSE(HasArgument(argv, "-dx11"));
}

TEST_F(StartGameTest, SecondClickWhileTheCheckRunsStartsOneGame) {
  InstallCurrentGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  cdn->setFault("*", test::Fault::delay(test::Millis(300)));
  ASSERT_TRUE(Click("Button_Start"));
  // Start and its children stay clickable (the window takes no hits itself), so a second
  // click reaches the start again.
  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return GameStarts().size() == 1 && !WindowVisible(); }));
  Frames(30);
  EXPECT_EQ(GameStarts().size(), 1u);
}

// A new version published while the start page shows: the start finds it and offers it.
TEST_F(StartGameTest, OutOfDateGameOffersTheUpdateInsteadOfStarting) {
  InstallCurrentGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  FGameAssetVersionPatchKeyList newer;
  newer.GameVersionList["0"].GameVersionList.put(
      "Game.7z", FGameAssetVersionInfo{100003, "11111111111111111111111111111111", 10, false});
  PublishVersion("1.2.4.0", newer, 100003);
  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return TipsShown(); }));
  EXPECT_EQ(TextOf("Text_MainUITipsDesc"), "new version detected. Update now?");
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "");
  EXPECT_EQ(TextOf("Text_GetGame"), "Update Game");
  EXPECT_TRUE(GameStarts().empty());
}

TEST_F(StartGameTest, GameThatCannotBeStartedShowsLaunchFailedAndItsEnsureQuits) {
  InstallCurrentGame();
  chmod(GameFile("Zelan.exe").c_str(), 0644);
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return TipsShown(); }));
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "Launch failed.");
  EXPECT_TRUE(WindowVisible());
  ASSERT_TRUE(Click("Button_Ensure"));
  EXPECT_TRUE(app.exitRequested());
}

TEST_F(StartGameTest, CheckThatEndsWithoutAnAnswerIsShownAndCanBeRetried) {
  InstallCurrentGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  cdn->setFault("*", test::Fault::httpStatus(503));
  ASSERT_TRUE(Click("Button_Start"));
  ASSERT_TRUE(Pump([&] { return TipsShown(); }, 10));
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "Version check failed");
  EXPECT_EQ(TextOf("Text_Ensure"), "retry");
  cdn->clearFaults();
  ASSERT_TRUE(Click("Button_Ensure"));
  ASSERT_TRUE(Pump([&] { return GameStarts().size() == 1; }));
}

}  // namespace
