// The main window's download controls driven by clicks against the loopback CDN: download with
// progress, pause and resume, installation, repair, pre-download, the free-space test and the
// folder choice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/os/DiskSpace.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/testing/FakeDesktopPlatform.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/ui/MainWindowFixture.h"

using eng::ui::Visibility;

namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kChunk = 8 * kMiB;

// A disk-space source with a settable answer (-1: the query fails).
class ScriptedDisk : public eng::os::DiskSpaceSource {
 public:
  ScriptedDisk() { eng::os::setDiskSpaceSource(this); }
  ~ScriptedDisk() override { eng::os::setDiskSpaceSource(nullptr); }
  bool query(const std::string&, eng::os::DiskSpace& out) override {
    if (available < 0) return false;
    out.availableBytes = out.freeBytes = available;
    return true;
  }
  int64_t available = int64_t{1} << 40;
};

class DownloadControlsTest : public mwtest::MainWindowFixture {
 protected:
  // Version "100002": Game.7z (the game with a large pak, three chunks) and Extra.7z.
  void PublishGame() {
    sources.write("game/Zelan.exe", "game");
    sources.writeRandom("game/Zelan/Content/Paks/big.pak", 20 * kMiB, 3);
    sources.write("extra/Zelan/extra.txt", "extra file");
    record.GameVersionList["0"].GameVersionList.put("Game.7z",
                                                    PublishArchive("100002", "game", "Game.7z"));
    record.GameVersionList["0"].GameVersionList.put("Extra.7z",
                                                    PublishArchive("100002", "extra", "Extra.7z"));
    PublishVersion("100002", record);
  }
  std::vector<std::string> ArchiveRequests(const std::string& version, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& r : cdn->requestsFor(mwtest::PackagePath(version, name))) {
      out.push_back(r.method + " " + r.range);
    }
    return out;
  }
  // Clicks the download button and follows the start area until the start page; the pages seen.
  std::set<int> DownloadAndInstall(const char* button = "Button_GetGame") {
    std::set<int> pages;
    EXPECT_TRUE(Click(button));
    EXPECT_TRUE(Pump(
        [&] {
          pages.insert(StartPage());
          return StartPage() == UUI_MainUI::StartPage_Start && !sub->bGameChecking;
        },
        120));
    return pages;
  }

  ScriptedDisk disk;
  FGameAssetVersionPatchKeyList record;
};

TEST_F(DownloadControlsTest, EmptyFolderDownloadsWithProgressPausesResumesAndInstalls) {
  PublishGame();
  const std::string game = mwtest::PackagePath("100002", "Game.7z");
  cdn->setFault(game, test::Fault::throttle(6 * kMiB));
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(StartPage(), UUI_MainUI::StartPage_Download);
  EXPECT_EQ(TextOf("Text_GetGame"), "Download Game");

  // Download: the downloading page and the progress area with percentage, speed and time left.
  ASSERT_TRUE(Click("Button_GetGame"));
  EXPECT_EQ(StartPage(), UUI_MainUI::StartPage_Downloading);
  const std::string staged = GameFile("TempPath/TempGameFiles/Game.7z");
  ASSERT_TRUE(Pump([&] { return eng::files::size(staged) > kChunk + kMiB; }));
  ASSERT_TRUE(Pump([&] {
    return TextOf("Text_ProgressSpeed") != "0.00 MB/s" && TextOf("Text_ProgressSpeed") != "";
  }));
  EXPECT_EQ(Find("Group_DownloadProgress")->visibility(), Visibility::Visible);
  EXPECT_EQ(TextOf("Text_ProgressState").rfind("Downloaded ", 0), 0u)
      << TextOf("Text_ProgressState");
  EXPECT_EQ(TextOf("Text_ProgressTimeLeft").rfind("Time left ", 0), 0u);
  EXPECT_GT(FindAs<eng::ui::ProgressBar>("ProgressBar_Download")->getPercent(), 0.f);

  // Pause: no click reaches the window until every request has stopped.
  ASSERT_TRUE(Click("Button_Pause", 0));
  EXPECT_TRUE(main->IsWaitingForDownloadIdle());
  EXPECT_FALSE(IsClickable("Btn_MoreSetting"));
  bool clickableWhileBusy = false;
  ASSERT_TRUE(Pump([&] {
    if (!service->IsIdle())
      clickableWhileBusy = clickableWhileBusy || IsClickable("Btn_MoreSetting");
    return !main->IsWaitingForDownloadIdle();
  }));
  EXPECT_FALSE(clickableWhileBusy);
  EXPECT_TRUE(service->IsIdle());
  ASSERT_TRUE(Pump([&] { return StartPage() == UUI_MainUI::StartPage_Continue; }));
  EXPECT_FALSE(TipsShown()) << "a pause is no failure";
  const int64_t kept = eng::files::size(staged);
  EXPECT_EQ(kept % kChunk, 0) << "only whole chunks stay";
  EXPECT_GT(kept, 0);

  // Resume: the next range starts where the file stopped.
  cdn->clearLog();
  cdn->clearFaults();
  const std::set<int> pages = DownloadAndInstall("Button_Continue");
  const std::vector<std::string> resumed = ArchiveRequests("100002", "Game.7z");
  ASSERT_GE(resumed.size(), 2u);
  EXPECT_EQ(resumed[0], "HEAD ");
  EXPECT_EQ(resumed[1].rfind("GET bytes=" + std::to_string(kept) + "-", 0), 0u) << resumed[1];
  EXPECT_TRUE(pages.count(UUI_MainUI::StartPage_Extracting)) << "the installation page showed";
  EXPECT_TRUE(UCommonFunctionLibrary::IsGameExisted());
  EXPECT_EQ(test::readFile(GameFile("Zelan/Content/Paks/big.pak")),
            sources.read("game/Zelan/Content/Paks/big.pak"));
  EXPECT_TRUE(IsClickable("Button_Start"));
}

// A tip that asks for the download while it already runs closes and starts nothing more.
TEST_F(DownloadControlsTest, DownloadAskedForWhileItRunsStartsNothingMore) {
  PublishGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  cdn->setFault("*", test::Fault::delay(test::Millis(300)));
  ASSERT_TRUE(Click("Button_GetGame"));
  main->ShowUpdateGameTip();
  ASSERT_TRUE(Click("Button_Ensure"));
  EXPECT_FALSE(TipsShown());
  cdn->clearFaults();
  ASSERT_TRUE(
      Pump([&] { return StartPage() == UUI_MainUI::StartPage_Start && !sub->bGameChecking; }, 120));
  EXPECT_EQ(cdn->requestsFor(mwtest::kVersionListPath).size(), 2u)
      << "start-up check and one download";
}

// Nothing is published: a download that starts fails at once with its tip.
TEST_F(DownloadControlsTest, FreeSpaceTestRefusesAtEqualityClampsAndSurvivesAFailedQuery) {
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  struct Row {
    int64_t available;
    int64_t received;  // what the subsystem already has
    bool downloads;
  };
  const int64_t need = UUI_MainUI::kRequiredDiskSpace;
  const Row rows[] = {
      {need, 0, false},         // equal is refused
      {need + 1, 0, true},      // one byte more is enough
      {10, need + 1000, true},  // more received than needed: nothing more is needed
      {need - 100, 200, true},  // what is received counts
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.available) + " " + std::to_string(row.received));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_TRUE(Pump([&] { return StartPage() == UUI_MainUI::StartPage_Download; }));
    main->HideTips();
    disk.available = row.available;
    sub->GameCurrentSize = row.received;
    ASSERT_TRUE(Click("Button_GetGame"));
    EXPECT_EQ(TipsShown(), !row.downloads);
    if (!row.downloads) {
      EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "No Enough Space");
    }
    EXPECT_EQ(sub->bGameChecking, row.downloads);
  }
  // A query that fails keeps the last value (here: enough) instead of refusing for good.
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_TRUE(Pump([&] { return StartPage() == UUI_MainUI::StartPage_Download; }));
  main->HideTips();
  sub->GameCurrentSize = 0;
  disk.available = int64_t{1} << 40;
  gi->OnApplySettingsEvent.broadcast();  // the space texts ask the disk
  disk.available = -1;
  ASSERT_TRUE(Click("Button_GetGame"));
  EXPECT_FALSE(TipsShown());
  EXPECT_TRUE(sub->bGameChecking);
}

TEST_F(DownloadControlsTest, RepairFromTheWindowFetchesOnlyTheCorruptedFilesArchive) {
  PublishGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  DownloadAndInstall();
  ASSERT_TRUE(UCommonFunctionLibrary::IsGameExisted());
  remote.write(mwtest::PackagePath("100002", "Hash.json").substr(1),
               R"({"Zelan.exe": {"md5": ")" + eng::md5Hex("game") +
                   R"(", "zipName": "Game.7z"}, "Zelan/extra.txt": {"md5": ")" +
                   eng::md5Hex("extra file") + R"(", "zipName": "Extra.7z"}})");
  eng::files::writeAtomic(GameFile("Zelan/extra.txt"), "damaged");
  cdn->clearLog();

  ASSERT_TRUE(Click("Btn_MoreSetting"));
  ASSERT_TRUE(Click("Btn_Repair"));
  ASSERT_TRUE(Click("Button_Ensure"));
  ASSERT_TRUE(Pump([&] { return TipsShown(); }));
  EXPECT_EQ(TextOf("Text_MainUITipsDesc"),
            "Game file verification failed, click OK to re-download resources");
  ASSERT_TRUE(Click("Button_Ensure"));
  ASSERT_TRUE(
      Pump([&] { return StartPage() == UUI_MainUI::StartPage_Start && !sub->bGameChecking; }, 120));
  EXPECT_EQ(test::readFile(GameFile("Zelan/extra.txt")), "extra file");
  EXPECT_FALSE(ArchiveRequests("100002", "Extra.7z").empty());
  EXPECT_TRUE(ArchiveRequests("100002", "Game.7z").empty());
}

TEST_F(DownloadControlsTest, PreDownloadFromTheWindowThenTheReleaseAdoptsIt) {
  // The installed game is version 100002; 200002 is announced for pre-download.
  PublishGame();
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle());
  DownloadAndInstall();
  sources.write("next/Zelan/next.txt", "next version");
  FGameAssetVersionPatchKeyList next = record;
  next.GameVersionList["0"].GameVersionList.put(
      "Next.7z", PublishArchive("200002", "next", "Next.7z", 200002));
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(next, text));
  remote.write(mwtest::PackagePath("200002", "BaseVersion.json").substr(1), text);
  remote.write(mwtest::kPreDownloadVersionPath.substr(1),
               R"({"bOpen": true, "BaseVersion": 200002})");
  sub->CheckGameVersion(false);
  ASSERT_TRUE(Pump([&] { return IsClickable("Btn_PreDownload"); }));
  EXPECT_EQ(Find("Group_PreDownload")->visibility(), Visibility::Visible);

  ASSERT_TRUE(Click("Btn_PreDownload"));
  EXPECT_EQ(Find("Panel_MainUITips_PreDownload")->visibility(), Visibility::Visible);
  EXPECT_EQ(TextOf("Text_PreDownloadTipsDescNum01"),
            UUI_MainUI::FormatByteSize(
                next.GameVersionList["0"].GameVersionList.find("Next.7z")->ZipSize));
  EXPECT_EQ(Find("Text_PreDownloadTipsDesc_7")->visibility(), Visibility::Collapsed);
  ASSERT_TRUE(Click("Button_EnsurePreDownload"));
  EXPECT_EQ(Find("Panel_MainUITips_PreDownload")->visibility(), Visibility::Collapsed);
  ASSERT_TRUE(Pump([&] { return sub->bPreDownloadSuccess && !sub->bPreDownloading; }));
  EXPECT_TRUE(Pump([&] { return TextOf("Text_PreDownload") == "Pre-download complete"; }));

  // The release: the update fetches no archive again.
  PublishVersion("200002", next, 200002);
  cdn->clearLog();
  sub->LoadLocalGameVersionFile();
  sub->CheckGameVersion(false);
  ASSERT_TRUE(
      Pump([&] { return StartPage() == UUI_MainUI::StartPage_Download && !sub->bGameChecking; }));
  EXPECT_EQ(TextOf("Text_GetGame"), "Update Game");
  DownloadAndInstall();
  EXPECT_TRUE(ArchiveRequests("200002", "Next.7z").empty());
  EXPECT_EQ(test::readFile(GameFile("Zelan/next.txt")), "next version");
}

TEST_F(DownloadControlsTest, FolderCannotChangeWhileADownloadRunsAndLocateNeedsTheGame) {
  cdn->setFault("*", test::Fault::delay(test::Millis(500)));
  StartLauncher();
  ASSERT_TRUE(PumpUntilIdle(30));
  eng::ui::FakeDesktopPlatform dialog({root.path("Elsewhere")});
  eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", &dialog);
  ASSERT_TRUE(Click("Button_GetGame"));
  ASSERT_TRUE(sub->bGameChecking);
  ASSERT_TRUE(Click("Button_ChangePath"));
  EXPECT_TRUE(dialog.requests().empty());
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "Change Folder");
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path("Game"));
  cdn->clearFaults();
  ASSERT_TRUE(PumpUntilIdle());
  main->HideTips();

  // An installed game elsewhere: picked by its parent folder, it holds "Marl Game".
  eng::files::writeAtomic(root.path("Other/Marl Game/Zelan.exe"), "game");
  eng::files::writeAtomic(root.path("Other/Marl Game/BaseVersion.json"), "{}");
  eng::files::removeTree(GameFile("TempPath"));
  dialog = eng::ui::FakeDesktopPlatform({root.path("Other/Marl Game"), root.path("Other")});
  InstallGame();
  gi->OnGameLocationChangedEvent.broadcast(GetDeveloperSettings()->GameLocation);
  ASSERT_TRUE(Click("Btn_MoreSetting"));
  ASSERT_TRUE(Click("Btn_InstalledLocation"));
  EXPECT_EQ(TextOf("Text_MainUITipsTitle"), "Locate Failed") << "the game folder itself";
  main->HideTips();
  ASSERT_TRUE(Click("Btn_MoreSetting"));
  ASSERT_TRUE(Click("Btn_InstalledLocation"));
  EXPECT_FALSE(TipsShown());
  EXPECT_EQ(GetDeveloperSettings()->GameLocation, root.path("Other/Marl Game"));
  EXPECT_EQ(TextOf("Text_Path"), root.path("Other/Marl Game"));
  eng::ui::registerDesktopPlatformModule("DesktopPlatformEX", nullptr);
}

}  // namespace
