// The main window's start area, space texts and construction, on the default content.
#include "launcher/ui/UI_MainUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/os/DiskSpace.h"
#include "tests/launcher/ui/MainWindowFixture.h"

using eng::ui::Visibility;

namespace {

class MainUITest : public mwtest::MainWindowFixture {};

// The six states of the start area: out of date or not, installed or not, archives staged or not.
TEST_F(MainUITest, StartAreaFollowsVersionInstallAndStagedArchives) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  struct Row {
    bool outOfVersion;
    bool installed;
    bool staged;
    int page;
    const char* caption;
    bool menuUsable;
  };
  const Row rows[] = {
      {true, true, true, 2, "Update Game", false},
      {true, false, true, 2, "Update Game", false},
      {true, true, false, 0, "Update Game", true},
      {true, false, false, 0, "Download Game", true},
      {false, true, true, 1, "Download Game", true},
      {false, true, false, 1, "Download Game", true},
      {false, false, true, 2, "Download Game", false},
      {false, false, false, 0, "Download Game", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.outOfVersion) + std::to_string(row.installed) +
                 std::to_string(row.staged));
    eng::files::removeTree(root.path("Game"));
    if (row.installed) InstallGame();
    if (row.staged) eng::files::makeDirs(GameFile("TempPath/TempGameFiles"));
    sub->bGameOutOfVersion = row.outOfVersion;
    gi->OnGameLocationChangedEvent.broadcast(GetDeveloperSettings()->GameLocation);
    EXPECT_EQ(StartPage(), row.page);
    EXPECT_EQ(TextOf("Text_GetGame"), row.caption);
    EXPECT_EQ(Find("WidgetSwitcher_Start")->visibility(), Visibility::SelfHitTestInvisible);
    EXPECT_EQ(Find("Group_MoreSettingBtn")->visibility(),
              row.menuUsable ? Visibility::SelfHitTestInvisible : Visibility::HitTestInvisible);
  }
}

// A disk-space source of the test: a fixed answer (or a failure) and the folders it was asked.
class ScriptedDiskSpace : public eng::os::DiskSpaceSource {
 public:
  ScriptedDiskSpace() { eng::os::setDiskSpaceSource(this); }
  ~ScriptedDiskSpace() override { eng::os::setDiskSpaceSource(nullptr); }
  bool query(const std::string& folder, eng::os::DiskSpace& out) override {
    asked.push_back(folder);
    if (available < 0) return false;
    out.availableBytes = available;
    out.freeBytes = available + 1000;
    return true;
  }
  int64_t available = 0;
  std::vector<std::string> asked;
};

// The space texts: the fixed requirement and the bytes available on the game folder's volume; a
// failed query keeps the last value.
TEST_F(MainUITest, SpaceTextsShowRequirementAndFreeSpaceAndKeepTheLastValueOnFailure) {
  ScriptedDiskSpace disk;
  disk.available = int64_t{5} << 30;
  GetDeveloperSettings()->SetGameLocation(root.path("Not/Yet/There"));
  StartLauncher();
  EXPECT_EQ(TextOf("Text_CostSpace"), "31.90GB");
  EXPECT_EQ(TextOf("Text_HaveSpace"), "5.00GB");
  EXPECT_EQ(Find("HB_Space")->visibility(), Visibility::Visible);
  ASSERT_FALSE(disk.asked.empty());
  EXPECT_EQ(disk.asked.back(), root.path("Not/Yet/There"));
  EXPECT_EQ(TextOf("Text_Path"), root.path("Not/Yet/There"));

  disk.available = -1;
  gi->OnApplySettingsEvent.broadcast();
  EXPECT_EQ(main->GetFreeDiskSpace(), int64_t{5} << 30);
  EXPECT_EQ(TextOf("Text_HaveSpace"), "5.00GB");
}

TEST_F(MainUITest, FormatByteSizeSwitchesUnitAtOneGiB) {
  EXPECT_EQ(UUI_MainUI::FormatByteSize(0), "0.00 MB");
  EXPECT_EQ(UUI_MainUI::FormatByteSize((int64_t{1} << 30) - 1), "1024.00 MB");
  EXPECT_EQ(UUI_MainUI::FormatByteSize(int64_t{1} << 30), "1.00 GB");
  EXPECT_EQ(UUI_MainUI::FormatByteSize(34252364185), "31.90 GB");
}

}  // namespace
