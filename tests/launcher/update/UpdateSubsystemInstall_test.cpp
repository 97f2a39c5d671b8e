// End-to-end game installation on a loopback CDN: version check, ranged download, MD5 check,
// real archiver runs and the installed record.
#include <signal.h>
#include <sys/stat.h>

#include "engine/core/Log.h"
#include "engine/os/Process.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Installs a game through the real subsystem by writing source trees, packing them into published
// archives, starting up in check mode and then asking for the download. The results are read from
// flags on `sub`, the event lists such as `unzipFailed`, the request log of the CDN and the files
// under `root`. They arrive while the test pumps, so a test waits for a condition before it
// asserts on it. Faults, planted files or a replaced archiver must be in place before the step
// they are meant to disturb. The last test calls the save routine directly and downloads nothing.
constexpr const char* kVersion = "1.2.3.0";

// GoogleTest builds a new fixture object for every test, so `record` starts empty each time and a
// test must fill it before publishing a version.
class UpdateSubsystemInstall : public UpdateSubsystemFixture {
 protected:
  // Publishes a version of two archives: Base.7z (the executable and a pak) and Patch.7z.
  void PublishTwoArchives(std::size_t basePakBytes = 3 << 20) {
    // Random bytes hardly compress, so an archive is about as large as its sources. With the
    // default size Base.7z holds 100000 + 3145728 bytes, well below the 8388608-byte chunk, and is
    // fetched without a range.
    sources.writeRandom("base/Zelan.exe", 100000, 1);
    sources.writeRandom("base/Zelan/Content/Paks/a.pak", basePakBytes, 2);
    sources.writeRandom("patch/Zelan/Content/Paks/b.pak", 1 << 20, 3);
    sources.write("patch/Zelan/Config/game.ini", "[Game]\r\nLanguage=en\r\n");
    // The returned description, including ZipSize, goes into the record under the archive's name.
    // Both entries must be in before the version is published below, because that call hands out
    // the record as it stands.
    record.GameVersionList["0"].GameVersionList.put("Base.7z",
                                                    PublishArchive(kVersion, "base", "Base.7z"));
    record.GameVersionList["0"].GameVersionList.put("Patch.7z",
                                                    PublishArchive(kVersion, "patch", "Patch.7z"));
    PublishVersion(kVersion, record);
  }

  std::string ArchivePath(const std::string& name) { return PackagePath(kVersion, name); }
  std::string Staged(const std::string& name) {
    return root.path("Game/TempPath/TempGameFiles/" + name);
  }

  // Start-up (check mode) until it answered, then the download-mode check.
  void StartAndDownload() {
    // The start-up check has to be over before download mode is requested, otherwise the two
    // checks would overlap. ASSERT leaves just this helper, so after a timeout the test body still
    // runs on to its own wait.
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    sub->CheckGameVersion(true);
  }
  // True means that the run ended, not that it succeeded: a failed unpacking or download stops the
  // wait too. Callers therefore check bUnZipSuccess or the failure lists next. False means the
  // time ran out.
  bool PumpUntilInstalledOrFailed(double seconds = 60) {
    return Pump(
        [&] { return sub->bUnZipSuccess || !unzipFailed.empty() || !downloadGameFailed.empty(); },
        seconds);
  }

  // Every file of the two source trees is in the game folder with the same bytes, and nothing
  // else is there but the installed record.
  void ExpectGameFolderIsTheSourceTrees() {
    // The list of expected paths is compared as a whole, so a staged archive left under
    // Game/TempPath would show up as an extra entry and fail the test.
    std::vector<std::string> expected = {"BaseVersion.json"};
    for (const char* tree : {"base", "patch"}) {
      for (const std::string& rel : eng::files::listFilesRecursive(sources.file(tree))) {
        EXPECT_EQ(test::readFile(root.path("Game/" + rel)),
                  test::readFile(sources.file(std::string(tree) + "/" + rel)))
            << rel;
        expected.push_back(rel);
      }
    }
    // The paths were collected tree by tree with the record first, while the vectors are compared
    // element by element, so the order has to be made the same.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(eng::files::listFilesRecursive(root.path("Game")), expected);
  }

  // Serves both as the record published on the CDN and as the value the installed record is
  // compared with.
  FGameAssetVersionPatchKeyList record;
};

TEST_F(UpdateSubsystemInstall, EmptyGameFolderIsDownloadedUnpackedAndRecorded) {
  PublishTwoArchives();
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  ASSERT_TRUE(sub->bUnZipSuccess);
  // bUnZipSuccess can be seen before the remaining work is over, so the test waits for idle before
  // it reads events, settings and flags.
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(remoteVersion, (std::vector<bool>{true}));  // the start-up check: out of date
  EXPECT_EQ(downloadSuccess, 1);
  EXPECT_TRUE(unzipFailed.empty());
  EXPECT_TRUE(downloadFailed.empty());
  ExpectGameFolderIsTheSourceTrees();

  FGameAssetVersionPatchKeyList installed;
  ASSERT_TRUE(
      ReadGameAssetVersionJson(test::readFile(root.path("Game/BaseVersion.json")), installed));
  // The record is checked twice, as read back from disk and as held in memory, since a later
  // version check relies on the two agreeing.
  EXPECT_EQ(installed, record);
  EXPECT_EQ(sub->LocalGameAssetVersionInfoList, record);
  EXPECT_EQ(GetDeveloperSettings()->GameVersion, "1.2.3.0");
  EXPECT_EQ(GetDeveloperSettings()->CurrentGameVersion, GetDeveloperSettings()->GameVersion);
  EXPECT_EQ(sub->Percentage.load(), 100);
  std::string layer;
  // Windows looks up compatibility layers by the full path of the executable, written with
  // backslashes, hence the replaced separators. The RUNASADMIN layer makes the game start
  // elevated.
  EXPECT_TRUE(eng::os::Registry().getString(
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
      eng::replaceAll(root.path("Game/Zelan.exe"), "/", "\\"), layer));
  EXPECT_EQ(layer, "~ RUNASADMIN");
  EXPECT_FALSE(sub->bUnZiping);
  EXPECT_FALSE(sub->bGameChecking);

  // Small archives: a size probe, then one GET without a range.
  EXPECT_EQ(RequestLinesFor(ArchivePath("Base.7z")), (std::vector<std::string>{"HEAD ", "GET "}));

  // The reported package size is the sum of the packed sizes, not of the unpacked files.
  const int64_t total = record.GameVersionList["0"].GameVersionList["Base.7z"].ZipSize +
                        record.GameVersionList["0"].GameVersionList["Patch.7z"].ZipSize;
  const auto events = Tracks();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "game_download_start");
  EXPECT_EQ(events[0].props, eng::format(R"({"package_size":"%lld","game_version":"2.1.3",)"
                                         R"("language":"en"})",
                                         static_cast<long long>(total)));
  EXPECT_EQ(events[1].name, "game_download_end");
  eng::Json end;
  ASSERT_TRUE(eng::parseJson(events[1].props, end));
  // The names are collected in iteration order and compared as a list, so this pins the order of
  // the members as well as their presence.
  std::vector<std::string> keys;
  for (const auto& [k, v] : end.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"game_version", "is_success", "fail_reason",
                                            "download_time", "package_size", "language"}));
  // In these events "0" stands for success and "1" for failure. The reason text keeps its prefix
  // on success, with nothing after it.
  EXPECT_EQ(end["is_success"], "0");
  EXPECT_EQ(end["fail_reason"], "UnzipFailed : ");
  EXPECT_EQ(end["game_version"], "");  // nothing was installed before this run
  EXPECT_TRUE(end["download_time"].is_number_integer());
  EXPECT_EQ(end["package_size"], std::to_string(total));
}

TEST_F(UpdateSubsystemInstall, PausedDownloadResumesAfterTheLastWholeChunk) {
  // 12 MiB of random data gives an archive of more than one 8388608-byte chunk. That leaves one
  // whole chunk to keep and a second one to interrupt.
  sources.writeRandom("big/Zelan.exe", 12 << 20, 7);
  record.GameVersionList["0"].GameVersionList.put("Big.7z",
                                                  PublishArchive(kVersion, "big", "Big.7z"));
  PublishVersion(kVersion, record);
  const int64_t size = record.GameVersionList["0"].GameVersionList["Big.7z"].ZipSize;
  ASSERT_GT(size, 8388608);
  cdn->setFault(ArchivePath("Big.7z"), test::Fault::throttle(4 << 20));
  // The CDN fixture names files with a leading slash and the download service without one, so the
  // slash is cut off here.
  const std::string requestPath = ArchivePath("Big.7z").substr(1);

  StartAndDownload();
  // Two switchable bases, so a CDN switch would show in the setting and the log.
  sub->CDNSpeedMap = eng::CiMap<float>{{cdn->baseUrl(), 2.f}, {cdn->baseUrl() + "/", 1.f}};
  sub->CDNWeightMap = eng::CiMap<int32_t>{{cdn->baseUrl(), 1}, {cdn->baseUrl() + "/", 1}};
  eng::LogCapture cap;
  // Pausing before the first chunk is complete would leave nothing to resume from. The wait puts
  // the pause behind it, which is why exactly 8388608 bytes are expected below.
  ASSERT_TRUE(Pump([&] { return service->GetDownloadedBytes(requestPath) > 0; }));
  sub->PauseDownloadGame();
  EXPECT_EQ(sub->LastGameCurrentSize, 8388608);
  EXPECT_FALSE(sub->bGameChecking);
  // Late callbacks of the stopped request must have run before the empty failure lists prove
  // anything, hence the wait for idle and the extra settling.
  ASSERT_TRUE(Pump([&] { return service->IsIdle(); }));
  Settle();
  EXPECT_TRUE(downloadGameFailed.empty());  // a pause is no failure
  EXPECT_TRUE(clickEvents.empty());
  // The stopped request does end with an error code in the log, yet it must not become a failure
  // event or a CDN switch.
  EXPECT_TRUE(cap.contains("DownloadGame " + requestPath + " Failed Error Code: 2"));
  EXPECT_EQ(cap.count("切换CDN为"), 0u);
  EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN, cdn->baseUrl());
  // Bytes of the unfinished second chunk are not kept, so the staged file ends on a chunk boundary
  // and the next range can start there.
  EXPECT_EQ(eng::files::size(Staged("Big.7z")), 8388608);

  // Lifting the throttle speeds up the rest, and emptying the request log leaves just the requests
  // of the resumed run to compare.
  cdn->clearFaults();
  cdn->clearLog();
  sub->CheckGameVersion(true);
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  ASSERT_TRUE(sub->bUnZipSuccess);
  // Byte ranges include both ends and count from zero. For an archive of 12600000 bytes the second
  // request would be 8388608-12599999, and the first chunk is not asked for again.
  EXPECT_EQ(RequestLinesFor(ArchivePath("Big.7z")),
            (std::vector<std::string>{
                "HEAD ", eng::format("GET bytes=8388608-%lld", static_cast<long long>(size - 1))}));
  // Equal bytes after unpacking show that the chunk from before the pause and the one from after
  // it were joined without a gap or an overlap.
  EXPECT_EQ(test::readFile(root.path("Game/Zelan.exe")),
            test::readFile(sources.file("big/Zelan.exe")));
}

TEST_F(UpdateSubsystemInstall, ArchiveAnswering503IsReportedOnceAfterTheOthersStopped) {
  PublishTwoArchives(6 << 20);
  // The delayed 503 has to arrive while Base.7z is still in transit. The delay lets that transfer
  // begin and the throttle keeps it from finishing first.
  cdn->setFault(ArchivePath("Patch.7z"), test::Fault::httpStatus(503).withDelay(test::Millis(300)));
  cdn->setFault(ArchivePath("Base.7z"), test::Fault::throttle(1 << 20));
  StartAndDownload();
  sub->CDNSpeedMap = eng::CiMap<float>{{cdn->baseUrl(), 2.f}, {cdn->baseUrl() + "/", 1.f}};
  sub->CDNWeightMap = eng::CiMap<int32_t>{{cdn->baseUrl(), 1}, {cdn->baseUrl() + "/", 1}};
  eng::LogCapture cap;
  ASSERT_TRUE(Pump([&] { return !downloadGameFailed.empty(); }));
  // The wait above ends at the first report, so the test settles before counting. A second report
  // for the same run would otherwise slip past.
  Settle();
  EXPECT_EQ(downloadGameFailed, (std::vector<int32_t>{503}));
  EXPECT_EQ(downloadFailed, (std::vector<int32_t>{503}));
  EXPECT_EQ(cap.count("DownloadGame Failed Error Code: 503"), 1u);
  EXPECT_EQ(cap.count("切换CDN为"), 2u);  // the failed archive, then the report
  EXPECT_TRUE(service->IsIdle());
  EXPECT_FALSE(sub->bGameChecking);
  // The stored code is back at -1 after the report, so the next run does not inherit the 503.
  EXPECT_EQ(sub->DownloadErrorCode, -1);
  // A staged file smaller than its archive shows that the healthy transfer was stopped and did not
  // run to its end.
  EXPECT_LT(eng::files::size(Staged("Base.7z")),
            record.GameVersionList["0"].GameVersionList["Base.7z"].ZipSize);  // paused
  EXPECT_EQ(Tracks().size(), 1u);  // the start event only
  // A failure raises one false and then one true, whereas the pause test above expects no such
  // event at all.
  EXPECT_EQ(clickEvents, (std::vector<bool>{false, true}));
}

TEST_F(UpdateSubsystemInstall, CorruptArchiveOfTheRightSizeFailsTheCheckAndClearsTheStaging) {
  PublishTwoArchives();
  const std::string remotePatch = remote.file(ArchivePath("Patch.7z").substr(1));
  std::string bytes = test::readFile(remotePatch);
  // XOR with a nonzero value is certain to change the byte, and the length stays the same. A size
  // comparison therefore passes and the digest has to catch it.
  bytes[bytes.size() / 2] ^= 0x21;
  // The file is replaced after publishing, so the record still holds the digest of the original
  // bytes.
  remote.write(ArchivePath("Patch.7z").substr(1), bytes);
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  // The event carries false when the archives themselves are bad and the staging is deleted. The
  // tests for a missing archiver and an unsaved record expect true.
  EXPECT_EQ(unzipFailed, (std::vector<bool>{false}));
  EXPECT_FALSE(eng::files::dirExists(root.path("Game/TempPath/TempGameFiles")));
  // The check comes before unpacking, so not even the intact Base.7z may have left a file in the
  // game folder.
  EXPECT_FALSE(eng::files::exists(root.path("Game/Zelan.exe")));
  EXPECT_FALSE(eng::files::exists(root.path("Game/BaseVersion.json")));
  EXPECT_FALSE(sub->bGameChecking);
  EXPECT_FALSE(sub->bUnZiping);
  EXPECT_EQ(Tracks().size(), 1u);  // no end event for a failed check
}

TEST_F(UpdateSubsystemInstall, MissingArchiverFailsAndTheRetryInstalls) {
  PublishTwoArchives();
  // Removing the archiver before start-up lets the download and the check succeed, so the failure
  // falls on the start of the process.
  eng::files::remove(root.path("7-Zip/7z.exe"));
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  EXPECT_EQ(unzipFailed, (std::vector<bool>{true}));
  auto events = Tracks();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "game_download_end");
  EXPECT_NE(events[1].props.find(R"("fail_reason":"Unable to start 7-Zip process")"),
            std::string::npos);
  // The archives stay staged after this failure. That is what allows the retry below to unpack
  // them without another download.
  EXPECT_TRUE(eng::files::exists(Staged("Base.7z")));
  EXPECT_FALSE(sub->bGameChecking);

  // Creating a symlink fails if the name exists, so this relies on the earlier removal. The test
  // needs a 7-Zip binary at /usr/bin/7zz.
  ASSERT_EQ(symlink("/usr/bin/7zz", root.path("7-Zip/7z.exe").c_str()), 0);
  sub->StartUnZipThread();
  // The first failure is still in unzipFailed, so PumpUntilInstalledOrFailed would return at once.
  // A second entry is what marks a failed retry.
  ASSERT_TRUE(Pump([&] { return sub->bUnZipSuccess || unzipFailed.size() > 1; }));
  EXPECT_TRUE(sub->bUnZipSuccess);
  ExpectGameFolderIsTheSourceTrees();
}

TEST_F(UpdateSubsystemInstall, ShutdownDuringExtractionEndsTheArchiverAndReturnsPromptly) {
  PublishTwoArchives();
  eng::files::remove(root.path("7-Zip/7z.exe"));
  root.dir().write("7-Zip/7z.exe", "#!/bin/sh\nexec sleep 30\n");
  chmod(root.path("7-Zip/7z.exe").c_str(), 0755);
  StartAndDownload();
  ASSERT_TRUE(Pump([&] { return sub->bUnZiping && sub->Percentage.load() >= 20; }));
  const auto start = std::chrono::steady_clock::now();
  gi->shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // it sleeps 30 s
  Settle();
  EXPECT_TRUE(unzipFailed.empty());
  EXPECT_FALSE(sub->bUnZipSuccess);
}

TEST_F(UpdateSubsystemInstall, FinishedPreDownloadIsAdoptedWithoutFetchingItsArchives) {
  PublishTwoArchives();
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  // The record in the pre-download folder equals the published one, which is how the archives
  // beside it are recognised as belonging to this version.
  root.dir().write("Game/PreDownload/BaseVersion.json", text);
  for (const char* name : {"Base.7z", "Patch.7z"}) {
    root.dir().write(std::string("Game/PreDownload/PreGameFiles/") + name,
                     test::readFile(remote.file(ArchivePath(name).substr(1))));
  }
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  EXPECT_TRUE(sub->bUnZipSuccess);
  // An empty list rules out the size probe as well as the GET.
  EXPECT_TRUE(cdn->requestsFor(ArchivePath("Base.7z")).empty());
  EXPECT_TRUE(cdn->requestsFor(ArchivePath("Patch.7z")).empty());
  EXPECT_FALSE(eng::files::dirExists(root.path("Game/PreDownload/PreGameFiles")));
  EXPECT_EQ(test::readFile(root.path("Game/Zelan.exe")),
            test::readFile(sources.file("base/Zelan.exe")));
}

TEST_F(UpdateSubsystemInstall, ArchivesAlreadyStagedAreNotFetchedAgain) {
  PublishTwoArchives();
  for (const char* name : {"Base.7z", "Patch.7z"}) {
    root.dir().write(std::string("Game/TempPath/TempGameFiles/") + name,
                     test::readFile(remote.file(ArchivePath(name).substr(1))));
  }
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  // The record next to the staging folder tells which version the staged archives are from, and
  // here it equals the published one.
  root.dir().write("Game/TempPath/BaseVersion.json", text);
  // A running game (both executables) is ended before the archives are unpacked over it.
  std::vector<std::unique_ptr<eng::os::ChildProcess>> games;
  for (const char* exe : {"Zelan.exe", "Zelan-Win64-Shipping.exe"}) {
    const std::string path = root.path(std::string("Running/") + exe);
    eng::files::makeDirs(root.path("Running"));
    // Copies of sleep stand in for the game. They run outside the game folder, so it is their file
    // names that have to give them away.
    ASSERT_TRUE(eng::files::copy("/bin/sleep", path));
    chmod(path.c_str(), 0755);
    games.push_back(std::make_unique<eng::os::ChildProcess>());
    ASSERT_TRUE(games.back()->start({path, "30"}));
  }
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  EXPECT_TRUE(sub->bUnZipSuccess);
  for (const auto& game : games) {
    // Each process would run for 30 seconds by itself, so an exit within 5 seconds with SIGKILL
    // shows that it was ended from outside.
    EXPECT_EQ(game->wait(5), eng::os::WaitResult::Exited);
    EXPECT_EQ(game->exitSignal(), SIGKILL);
  }
  EXPECT_TRUE(cdn->requestsFor(ArchivePath("Base.7z")).empty());
  EXPECT_TRUE(cdn->requestsFor(ArchivePath("Patch.7z")).empty());
  const auto events = Tracks();
  // The start and end events are sent even though nothing had to be fetched.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "game_download_start");
  ExpectGameFolderIsTheSourceTrees();
}

TEST_F(UpdateSubsystemInstall, InstalledRecordThatCannotBeSavedReportsFailure) {
  PublishTwoArchives();
  // A directory that is not empty can be neither opened for writing nor replaced by a rename, so
  // saving the record fails after the archives are unpacked.
  ASSERT_TRUE(eng::files::makeDirs(root.path("Game/BaseVersion.json/in-the-way")));
  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  EXPECT_EQ(unzipFailed, (std::vector<bool>{true}));
  EXPECT_FALSE(sub->bUnZipSuccess);
  EXPECT_FALSE(sub->bGameChecking);
  // The version setting must not move on without a saved record, or the settings would claim an
  // installation that the record does not show.
  EXPECT_NE(GetDeveloperSettings()->CurrentGameVersion, "1.2.3.0");
  const auto events = Tracks();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[1].props.find(R"("is_success":"1","fail_reason":"Save Game Asset Version )"
                                 R"(File Failed")"),
            std::string::npos)
      << events[1].props;
}

TEST_F(UpdateSubsystemInstall, InstalledGameFetchesOnlyTheNewArchiveAndReportsAnUpdate) {
  // Installed: 1.2.3.0 with Base.7z. Published: 1.2.4.0 with the same Base.7z and a new Patch.7z.
  constexpr const char* kNext = "1.2.4.0";
  sources.writeRandom("base/Zelan.exe", 100000, 1);
  sources.writeRandom("patch/Zelan/Content/Paks/b.pak", 1 << 20, 3);
  // Base.7z is published in the new version's folder too, so a needless request for it would be
  // answered and would appear in the log.
  const FGameAssetVersionInfo base = PublishArchive(kNext, "base", "Base.7z", 100002);
  const FGameAssetVersionInfo patch = PublishArchive(kNext, "patch", "Patch.7z", 100003);
  FGameAssetVersionPatchKeyList installed;
  installed.GameVersionList["0"].GameVersionList.put("Base.7z", base);
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(installed, text));
  root.dir().write("Game/BaseVersion.json", text);
  root.dir().write("Game/Zelan.exe", sources.read("base/Zelan.exe"));
  // The record, the executable and the version settings together make the game count as installed,
  // so the run is reported with the update events and not the first-download ones.
  GetDeveloperSettings()->GameVersion = kVersion;
  GetDeveloperSettings()->CurrentGameVersion = kVersion;
  // Copying the installed record keeps the Base.7z entry identical, which leaves Patch.7z as the
  // single difference to fetch.
  record = installed;
  record.GameVersionList["0"].GameVersionList.put("Patch.7z", patch);
  PublishVersion(kNext, record, 1, 2, 4, 0, 100003);

  StartAndDownload();
  ASSERT_TRUE(PumpUntilInstalledOrFailed());
  ASSERT_TRUE(sub->bUnZipSuccess);
  EXPECT_TRUE(cdn->requestsFor(PackagePath(kNext, "Base.7z")).empty());
  EXPECT_EQ(cdn->requestsFor(PackagePath(kNext, "Patch.7z")).size(), 2u);  // probe and GET
  EXPECT_EQ(test::readFile(root.path("Game/Zelan/Content/Paks/b.pak")),
            sources.read("patch/Zelan/Content/Paks/b.pak"));
  EXPECT_EQ(sub->LocalGameAssetVersionInfoList, record);
  EXPECT_EQ(GetDeveloperSettings()->CurrentGameVersion, kNext);

  const auto events = Tracks();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "gamehall_update_start");
  // The size covers just the archive that is fetched. A sum over the whole record would include
  // Base.7z.
  EXPECT_EQ(events[0].props,
            eng::format(R"({"package_id":"2.1.4","package_size":"%lld","game_version":"2.1.4",)"
                        R"("language":"en"})",
                        static_cast<long long>(patch.ZipSize)));
  EXPECT_EQ(events[1].name, "gamehall_update_end");
  eng::Json end;
  ASSERT_TRUE(eng::parseJson(events[1].props, end));
  std::vector<std::string> keys;
  for (const auto& [k, v] : end.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"package_id", "game_version", "is_success", "fail_reason",
                                      "download_time", "package_size", "language"}));
  EXPECT_EQ(end["package_id"], "2.1.4");
  // The end event names the old version and keeps its fourth part, while package_id names the new
  // one without it.
  EXPECT_EQ(end["game_version"], "2.1.3.0");  // the version installed before this run
  EXPECT_EQ(end["is_success"], "0");
  EXPECT_EQ(end["package_size"], std::to_string(patch.ZipSize));
}

TEST_F(UpdateSubsystemInstall, MovedGameFolderTakesTheUnfinishedRecordAlong) {
  // The size 5 in this entry matches the five bytes staged below.
  sub->DownloadingGameAssetVersionInfoList.GameVersionList["0"].GameVersionList.put(
      "A.7z", FGameAssetVersionInfo{1, "aa", 5, false});
  FString expected;
  ASSERT_TRUE(WriteGameAssetVersionJson(sub->DownloadingGameAssetVersionInfoList, expected));
  root.dir().write("Old/TempPath/TempGameFiles/A.7z", "12345");

  // The same folder spelled twice: the record is rewritten, the staged archive stays.
  sub->SaveDownloadingGameAssetVersionFile(root.path("Old"), root.path("Old") + "/");
  EXPECT_EQ(test::readFile(root.path("Old/TempPath/BaseVersion.json")), expected);
  EXPECT_TRUE(eng::files::exists(root.path("Old/TempPath/TempGameFiles/A.7z")));

  // In a real move the record is written to the new folder and the old TempPath disappears
  // together with the archive staged in it.
  sub->SaveDownloadingGameAssetVersionFile(root.path("Old"), root.path("New"));
  EXPECT_EQ(test::readFile(root.path("New/TempPath/BaseVersion.json")), expected);
  EXPECT_FALSE(eng::files::dirExists(root.path("Old/TempPath")));
}

}  // namespace
