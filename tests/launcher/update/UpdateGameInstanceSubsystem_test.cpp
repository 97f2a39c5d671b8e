// The running subsystem's own rules: the periodic check's window rule and the version texts.
#include "engine/core/Log.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

class UpdateSubsystemStartUp : public UpdateSubsystemFixture {};

// Answers the window questions from a table of (has active window, minimised).
class FScriptedWindow : public IActiveWindowQuery {
 public:
  bool bActive = false;
  bool bMinimized = false;
  bool HasActiveWindow() override { return bActive; }
  bool IsActiveWindowMinimized() override { return bMinimized; }
};

TEST_F(UpdateSubsystemStartUp, PeriodicCheckRunsOnlyForAnActiveWindowAndAnIdleGame) {
  remote.write(kVersionListPath.substr(1), "{}");
  FScriptedWindow window;
  SetActiveWindowQuery(&window);
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  struct Case {
    bool active, minimized, busy;
    bool logsMinimized;
    bool checks;
  };
  const Case cases[] = {
      {false, false, false, true, false},
      {true, true, false, true, false},
      {true, false, true, false, false},
      {true, false, false, false, true},
  };
  for (const Case& c : cases) {
    window.bActive = c.active;
    window.bMinimized = c.minimized;
    sub->bPreDownloading = c.busy;
    cdn->clearLog();
    eng::LogCapture cap;
    gi->timers().tick(21599);
    EXPECT_EQ(cdn->requestCount(), 0u);
    gi->timers().tick(1);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(cap.contains("UpdateGameInstanceSubsystem IsWindowMinimized"), c.logsMinimized);
    // The game's version list (examine asked once) and the launcher's own.
    EXPECT_EQ(GameRequestLines().size(), c.checks ? 1u : 0u);
    EXPECT_EQ(cdn->requestsFor(kLauncherVersionListPath).size(), c.checks ? 1u : 0u);
  }
  sub->bPreDownloading = false;
  SetActiveWindowQuery(nullptr);
}

TEST_F(UpdateSubsystemStartUp, VersionTextsSwapTheirFirstTwoParts) {
  GetDeveloperSettings()->CurrentGameVersion = "1.2.3.4";
  GetDeveloperSettings()->GameVersion = "1.2.3.4";
  EXPECT_EQ(sub->GetCurrentGameVersion(), "2.1.3.4");
  EXPECT_EQ(sub->GetNewGameVersion(), "2.1.3");
  sub->RemoteGameVersionList.VersionList.put(-1, FVersionInfo{9, 9, 9, 0, 0, false});
  sub->RemoteGameVersionList.VersionList.put(3, FVersionInfo{5, 6, 7, 0, 0, false});
  sub->RemoteGameVersionList.VersionList.put(2, FVersionInfo{8, 8, 8, 0, 0, false});
  EXPECT_EQ(sub->GetNewGameVersion(), "6.5.7");
  GetDeveloperSettings()->CurrentGameVersion = "";
  EXPECT_EQ(sub->GetCurrentGameVersion(), "");
}

}  // namespace
