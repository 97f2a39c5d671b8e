// The game version check chain against a loopback CDN: every failing step in check and download
// mode, the examine file, and the version choice.
#include "engine/core/Log.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

constexpr const char* kVersion = "1.2.3.0";

class UpdateSubsystemVersionCheck : public UpdateSubsystemFixture {
 protected:
  // The single archive is 10 bytes, which is the total a check reports when nothing is installed.
  // A test calls this before Start(), because the start-up check already requests the published
  // files.
  void PublishCurrentGame() {
    record.GameVersionList["0"].GameVersionList.put("A.7z",
                                                    FGameAssetVersionInfo{100002, "aa", 10, false});
    PublishVersion(kVersion, record);
  }
  // Two switchable bases (both name the loopback server) so every CDN switch logs a line.
  void GiveTwoBases() {
    // The trailing slash is enough to make two different map keys, so a switch can be seen in the
    // stored URL while the requests still reach the same server.
    sub->CDNSpeedMap = eng::CiMap<float>{{cdn->baseUrl(), 2.f}, {cdn->baseUrl() + "/", 1.f}};
    sub->CDNWeightMap = eng::CiMap<int32_t>{{cdn->baseUrl(), 1}, {cdn->baseUrl() + "/", 1}};
  }
  FGameAssetVersionPatchKeyList record;
};

// Runs each way the chain can break twice, on a freshly published game each time. Both modes must
// stop without a version answer and log the failure. Only download mode may also raise the failure
// event, send a tracking event or move to another CDN base.
TEST_F(UpdateSubsystemVersionCheck, EveryFailingStepInBothModes) {
  struct Case {
    const char* what;
    std::function<void(UpdateSubsystemVersionCheck&)> breakIt;
    // The value the failure event carries: the HTTP status of the failing request. It is 200 when
    // the file arrived but its content could not be used, so 200 here does not mean success.
    int32_t code;
    const char* reasonPrefix;
    // True for the cases where the request itself fails (404 or 500). A file that arrives with
    // unusable content keeps the current base.
    bool switches;
    const char* log = nullptr;  // the error log line when it differs from the reason
  };
  const std::vector<Case> cases = {
      {"version list missing",
       [](auto& t) { t.cdn->setFault(kVersionListPath, test::Fault::httpStatus(404)); }, 404,
       "DownloadGameVersionList Failed Error Code: 404", true},
      {"version list not json",
       [](auto& t) { t.remote.write(kVersionListPath.substr(1), "<html>"); }, 200,
       "DownloadGameVersionList Json Parsed Failed: <html>", false},
      {"version list empty",
       [](auto& t) { t.remote.write(kVersionListPath.substr(1), R"({"VersionList":{}})"); }, 200,
       "DownloadGameVersionList VersionList Num 0 [", false},
      {"no entry of the patch key", [](auto& t) { GetDeveloperSettings()->PatchKey = 5; }, 200,
       "DownloadGameVersionList VersionList Num 0 [", false},
      {"package version missing",
       [](auto& t) { t.cdn->setFault(kPackageVersionPath, test::Fault::httpStatus(500)); }, 500,
       "GetRemoteGameVersion Failed Error Code: 500", true},
      {"package version escapes its folder",
       [](auto& t) { t.remote.write(kPackageVersionPath.substr(1), "../../x\n"); }, 200,
       "GetRemoteGameVersion Invalid Version Text: ../../x", false},
      {"base-version record missing",
       [](auto& t) {
         t.cdn->setFault(PackagePath(kVersion, "BaseVersion.json"), test::Fault::httpStatus(404));
       },
       404, "DownloadGameBaseVersion Failed Error Code: 404", true,
       "DownloadGameBaseVersion Failed Error Code: Packages/Global/WindowsNoEditor/Trunk/1.2.3.0/"
       "BaseVersion.json 404"},
      {"base-version record not json",
       [](auto& t) { t.remote.write(PackagePath(kVersion, "BaseVersion.json").substr(1), "{"); },
       200, "DownloadGameBaseVersion Json Parsed Failed: {", false},
  };
  for (const Case& c : cases) {
    for (bool downloadMode : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (downloadMode ? " (download mode)" : " (check mode)"));
      // The expectations below describe one run, for example exactly one failure code, so every
      // case and mode gets its own game instance.
      MakeGameInstance();
      // The patch-key case sets this to 5. It is put back before each run so that the cases after
      // it find their entry in the version list again.
      GetDeveloperSettings()->PatchKey = -1;
      GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
      // The order matters: old faults are cleared, then the good files are published over what an
      // earlier case damaged, and only then is this case's step broken. Publishing after breakIt
      // would repair the files it had just overwritten.
      cdn->clearFaults();
      PublishCurrentGame();
      c.breakIt(*this);
      Start();
      ASSERT_TRUE(PumpUntilIdle());  // the start-up check (check mode) fails silently
      GiveTwoBases();
      // Capturing starts only now because the start-up check ran into the same broken step. Its
      // log lines could otherwise satisfy the check for this call.
      eng::LogCapture cap;
      if (downloadMode) {
        sub->CheckGameVersion(true);
      } else {
        sub->CheckGameVersion(false);
      }
      ASSERT_TRUE(PumpUntilIdle());
      Settle(5);
      EXPECT_FALSE(sub->bGameChecking);
      // A failed chain gives no answer at all. It does not report the game as current or as out of
      // date.
      EXPECT_TRUE(remoteVersion.empty());
      EXPECT_TRUE(cap.contains(c.log ? c.log : c.reasonPrefix));
      const auto events = Tracks();
      if (!downloadMode) {
        // In check mode the log line is the only trace of the failure: no event, no tracking and
        // no CDN switch.
        EXPECT_TRUE(downloadFailed.empty());
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(cap.count("切换CDN为"), 0u);
        continue;
      }
      EXPECT_EQ(downloadFailed, (std::vector<int32_t>{c.code}));
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].name, "game_download_end");
      eng::Json props;
      ASSERT_TRUE(eng::parseJson(events[0].props, props));
      // Only the start is compared because some reasons go on after the fixed text, such as the
      // one ending in "Num 0 [".
      EXPECT_TRUE(eng::startsWith(props["fail_reason"].get<std::string>(), c.reasonPrefix))
          << props["fail_reason"];
      EXPECT_EQ(props["is_success"], "1");
      EXPECT_EQ(props["download_time"], 0);  // no download was started in this run
      EXPECT_EQ(cap.count("切换CDN为"), c.switches ? 1u : 0u);
      // Equal weights take the second-fastest base; the next request goes there.
      EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN,
                c.switches ? cdn->baseUrl() + "/" : cdn->baseUrl());
    }
  }
}

// Follows one successful check-mode run from the first request to the stored target version, then
// repeats it to show which steps happen only once.
TEST_F(UpdateSubsystemVersionCheck, CheckModeAnswersAndRecordsTheTarget) {
  PublishCurrentGame();
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(remoteVersion, (std::vector<bool>{true}));
  // No installed record was written, so the published archive counts as outstanding and its 10
  // bytes become the total.
  EXPECT_TRUE(sub->bGameOutOfVersion);
  EXPECT_EQ(GetDeveloperSettings()->GameVersion, "1.2.3.0");
  EXPECT_EQ(applySettings, 1);
  EXPECT_EQ(sub->GameTotalSize, 10);
  // The unfinished-download record is the remote record, byte for byte.
  EXPECT_EQ(test::readFile(root.path("Game/TempPath/BaseVersion.json")),
            test::readFile(remote.file(PackagePath(kVersion, "BaseVersion.json").substr(1))));
  // The examine file was asked for once, then the chain in order; the launcher's own list beside.
  const auto lines = GameRequestLines();
  EXPECT_EQ(cdn->requestsFor(kLauncherVersionListPath).size(), 1u);
  // Four lines are the examine file plus the three steps of the chain. The launcher's own list is
  // not among them and is counted separately above.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GET " + kExaminePath);
  EXPECT_EQ(lines[1], "GET " + kVersionListPath);
  EXPECT_EQ(lines[2], "GET " + kPackageVersionPath);
  EXPECT_EQ(lines[3], "GET " + PackagePath(kVersion, "BaseVersion.json"));

  // A second check: no examine request, the same version, no settings broadcast.
  cdn->clearLog();
  sub->CheckGameVersion(false);
  ASSERT_TRUE(PumpUntilIdle());
  // This counts every request to the server, so the three are the version list, the package
  // version and the base-version record. Neither the examine file nor the launcher's list is asked
  // for again.
  EXPECT_EQ(cdn->requestCount(), 3u);
  EXPECT_EQ(applySettings, 1);
}

// The installed record equals the published one, so the answer is false and nothing is left to
// download. The record has to be on disk before Start(), which loads it ahead of the check.
TEST_F(UpdateSubsystemVersionCheck, InstalledGameIsCurrent) {
  PublishCurrentGame();
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  root.dir().write("Game/BaseVersion.json", text);
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(remoteVersion, (std::vector<bool>{false}));
  EXPECT_EQ(sub->GameTotalSize, 0);
}

// Covers the side effects of an out-of-date answer: shader cache files below Saved are deleted,
// and the pre-download event comes after the version event.
TEST_F(UpdateSubsystemVersionCheck, OutOfDateGameLosesItsShaderCachesThenThePreDownloadOffer) {
  PublishCurrentGame();
  root.dir().write("Game/Zelan/Saved/a.ushaderprecache", "pso");
  // The nested folder and the upper-case extension show that the search goes into subfolders and
  // ignores case. The two files written next must survive: one has another extension, the other
  // lies outside Saved.
  root.dir().write("Game/Zelan/Saved/Deep/B.USHADERPRECACHE", "pso");
  root.dir().write("Game/Zelan/Saved/Config/Game.ini", "keep");
  root.dir().write("Game/Zelan/Other.ushaderprecache", "outside Saved");
  // Both handlers append to one list, since separate counters could not show which of the two
  // events came first.
  std::vector<std::string> order;
  gi->OnGetRemoteGameVersionEvent.add(
      [&](bool b) { order.push_back(std::string("remote ") + (b ? "old" : "current")); });
  sub->OnPreDownloadAvailableEvent.add(
      [&](bool b) { order.push_back(std::string("pre ") + (b ? "on" : "off")); });
  eng::LogCapture cap;
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(order, (std::vector<std::string>{"remote old", "pre off"}));
  EXPECT_FALSE(root.dir().exists("Game/Zelan/Saved/a.ushaderprecache"));
  EXPECT_FALSE(root.dir().exists("Game/Zelan/Saved/Deep/B.USHADERPRECACHE"));
  EXPECT_TRUE(root.dir().exists("Game/Zelan/Saved/Config/Game.ini"));
  EXPECT_TRUE(root.dir().exists("Game/Zelan/Other.ushaderprecache"));
  EXPECT_TRUE(cap.contains("Deleted PSO cache file: " +
                           root.path("Game/Zelan/Saved/Deep/B.USHADERPRECACHE")));
}

// An unfinished download is kept only when its record matches the remote one. Otherwise the staged
// files are deleted and the remote record takes the place of the old one.
TEST_F(UpdateSubsystemVersionCheck, UnfinishedDownloadIsReplacedOrMeasured) {
  // Remote: A (10 bytes) and B (20 bytes) of version 100002.
  record.GameVersionList["0"].GameVersionList.put("A.7z",
                                                  FGameAssetVersionInfo{100002, "aa", 10, false});
  record.GameVersionList["0"].GameVersionList.put("B.7z",
                                                  FGameAssetVersionInfo{100002, "bb", 20, false});
  struct Case {
    const char* what;
    bool sameVersion;  // the unfinished record is the remote one
    // Counts only archives that are complete. In the same-version case A.7z has all of its 10
    // bytes and B.7z has 4 of 20, so this is 10.
    int64_t downloaded;
    // Counts partial files too: 10 bytes of A.7z plus 4 of B.7z make 14.
    int64_t current;
  };
  for (const Case c : {Case{"other version", false, 0, 0}, Case{"same version", true, 10, 14}}) {
    SCOPED_TRACE(c.what);
    MakeGameInstance();
    PublishVersion(kVersion, record);
    FGameAssetVersionPatchKeyList unfinished = record;
    if (!c.sameVersion) {
      unfinished = FGameAssetVersionPatchKeyList{};
      // The name and size match the remote A.7z and only the version and hash differ, so the
      // full-size staged file must still not be taken over.
      unfinished.GameVersionList["0"].GameVersionList.put(
          "A.7z", FGameAssetVersionInfo{100001, "old", 10, false});
    }
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(unfinished, text));
    root.dir().write("Game/TempPath/BaseVersion.json", text);
    root.dir().write("Game/TempPath/TempGameFiles/A.7z", std::string(10, 'a'));
    root.dir().write("Game/TempPath/TempGameFiles/B.7z", std::string(4, 'b'));
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(sub->GameDownloadedSize, c.downloaded);
    EXPECT_EQ(sub->GameCurrentSize, c.current);
    // Both cases end with the remote record as the download target, whether it was already there
    // or has just replaced the old one.
    EXPECT_EQ(sub->DownloadingGameAssetVersionInfoList, record);
    EXPECT_EQ(root.dir().exists("Game/TempPath/TempGameFiles/A.7z"), c.sameVersion);
    if (c.sameVersion) {
      EXPECT_EQ(root.dir().read("Game/TempPath/BaseVersion.json"), text);  // left as it was
    } else {
      EXPECT_FALSE(root.dir().exists("Game/TempPath/TempGameFiles"));
      EXPECT_EQ(root.dir().read("Game/TempPath/BaseVersion.json"),
                remote.read(PackagePath(kVersion, "BaseVersion.json").substr(1)));
    }
    // The instance is shut down before its folder is removed, and the next case then starts from
    // an empty game folder.
    gi->shutdown();
    eng::files::removeTree(root.path("Game"));
  }
}

// The examine file names launcher version 3. Patch version 312345 begins with that 3 and turns
// examine mode on; 412345 begins with 4 and leaves it off.
TEST_F(UpdateSubsystemVersionCheck, ExamineFileTurnsExamineModeOnForItsBaseVersion) {
  struct Case {
    int32_t patchVersion;
    bool examine;
  };
  for (const Case c : {Case{312345, true}, Case{412345, false}}) {
    SCOPED_TRACE(c.patchVersion);
    MakeGameInstance();
    PublishCurrentGame();
    remote.write(kExaminePath.substr(1), R"({"launcherversion": 3})");
    // Supplies the examine base, written before Start() so that start-up can read it. Its trailing
    // slash makes it differ from the normal base, and the expected URL below carries the same
    // slash.
    root.dir().write("ZelanLauncher/Config/CDNWeight.json",
                     R"({"ExamineCDNData":[{"CDNPath":")" + cdn->baseUrl() +
                         R"(/","IsGlobal":true,"Weight":1}]})");
    GetDeveloperSettings()->PatchVersion = c.patchVersion;
    // The first case leaves its examine URL in the settings, while the second expects an empty
    // one.
    GetDownloadSettings()->LauncherExamineCDNUrl.clear();
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(UCommonFunctionLibrary::IsExamineMode(), c.examine);
    EXPECT_EQ(GetDownloadSettings()->LauncherExamineCDNUrl, c.examine ? cdn->baseUrl() + "/" : "");
    EXPECT_EQ(remoteVersion.size(), 1u);  // the chain went on either way
  }
}

TEST_F(UpdateSubsystemVersionCheck, GameFolderChangeReloadsTheRecords) {
  PublishCurrentGame();
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(sub->LocalGameAssetVersionInfoList.GameVersionList.empty());
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  root.dir().write("Elsewhere/BaseVersion.json", text);
  // The new location is stored before the event goes out. Nothing is pumped between the broadcast
  // and the final check, so the records must be reloaded by the time broadcast() returns.
  GetDeveloperSettings()->SetGameLocation(root.path("Elsewhere"));
  gi->OnGameLocationChangedEvent.broadcast(root.path("Elsewhere"));
  EXPECT_EQ(sub->LocalGameAssetVersionInfoList, record);
}

}  // namespace
