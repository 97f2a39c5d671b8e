/*
 * Checks that the next version can be fetched while the current one stays installed, and that its
 * release then installs those archives without another download. SetUp publishes both versions and
 * opens the switch; StartAndCheck runs the start-up check, after which a test starts the
 * pre-download itself. Unfinished work is kept in Game/TempPrePath and a finished set in
 * Game/PreDownload, so the folders show how far a run came. Progress is awaited by pumping, then
 * judged by the `available` list, the request log and the tracking events.
 */
#include <string>
#include <vector>

#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Being 64-bit, it keeps products such as 8 * kMiB, which is 8388608, in the type of the sizes
// they are compared with.
constexpr int64_t kMiB = 1 << 20;

// An installed game at version text "100001" (Base.7z), published on the loopback CDN, and the
// next version "200001" announced by the pre-download switch: it keeps Base.7z and adds New.7z
// (a real archive of more than one 8 MiB chunk) and Small.7z.
class PreDownload : public UpdateSubsystemFixture {
 protected:
  // The base SetUp has to run first, since the lines below already use the subsystem, the source
  // trees and the remote folder.
  void SetUp() override {
    UpdateSubsystemFixture::SetUp();
    sub->OnPreDownloadAvailableEvent.add([this](bool b) { available.push_back(b); });

    sources.write("base/Zelan.exe", "game");
    // 9 MiB of random data stays larger than one chunk after packing, so New.7z takes two ranged
    // requests, the second of about 1 MiB.
    sources.writeRandom("new/Zelan/Content/Paks/new.pak", 9 * kMiB, 7);
    sources.write("small/Zelan/small.txt", "small");
    const FGameAssetVersionInfo base = PublishArchive("100001", "base", "Base.7z", 100001);
    current.GameVersionList["0"].GameVersionList.put("Base.7z", base);
    // The copy is taken after Base.7z was added, so both records hold the same entry for it and it
    // does not count as something to fetch.
    next = current;
    next.GameVersionList["0"].GameVersionList.put(
        "New.7z", PublishArchive("200001", "new", "New.7z", 200001));
    next.GameVersionList["0"].GameVersionList.put(
        "Small.7z", PublishArchive("200001", "small", "Small.7z", 200001));
    // The chunk tests make no sense for a smaller archive, so a change of the sizes above should
    // fail here.
    ASSERT_GT(next.GameVersionList["0"].GameVersionList.find("New.7z")->ZipSize, 8 * kMiB);

    PublishVersion("100001", current);
    FString text;
    ASSERT_TRUE(WriteGameAssetVersionJson(next, text));
    // The next record lies in its own version folder while the published version is still 100001,
    // so the switch file is what leads to it.
    remote.write(PackagePath("200001", "BaseVersion.json").substr(1), text);
    openSwitch(true);

    // The installed game matches the current remote record.
    root.dir().write("Game/Zelan.exe", "game");
    // Writing the very record that was published makes the game check find nothing to update, and
    // the check can go on to the pre-download.
    ASSERT_TRUE(WriteGameAssetVersionJson(current, text));
    root.dir().write("Game/BaseVersion.json", text);
  }

  // Overwrites the switch file on the CDN, so it must be called before the check that is meant to
  // read it.
  void openSwitch(bool bOpen) {
    remote.write(
        "Packages/Global/WindowsNoEditor/Trunk/PreDownloadVersion.json",
        std::string(R"({"bOpen": )") + (bOpen ? "true" : "false") + R"(, "BaseVersion": 200001})");
  }
  // Start-up: the check-mode game check finds the game current and checks the pre-download.
  void StartAndCheck() {
    Start();
    // The event can arrive while the game check is still marked as running, so both conditions are
    // needed before a test goes on.
    ASSERT_TRUE(Pump([&] { return !available.empty() && !sub->bGameChecking; }));
  }
  std::string game(const std::string& rel) const { return root.path("Game/" + rel); }
  std::vector<std::string> archiveRequests(const std::string& name) {
    return RequestLinesFor(PackagePath("200001", name));
  }
  std::vector<FString> trackNames() {
    std::vector<FString> names;
    for (const FTrack& t : Tracks()) names.push_back(t.name);
    return names;
  }

  FGameAssetVersionPatchKeyList current, next;
  // Gets one entry per event, so its length tells how many times the availability was announced.
  std::vector<bool> available;
};

TEST_F(PreDownload, FetchesTheNextVersionAheadAndTheReleaseInstallsItWithoutFetching) {
  StartAndCheck();
  EXPECT_EQ(available, (std::vector<bool>{true}));
  // Base.7z is left out because the installed game already has it. The same sum is expected as the
  // package size in the start event.
  const int64_t added = next.GameVersionList["0"].GameVersionList.find("New.7z")->ZipSize +
                        next.GameVersionList["0"].GameVersionList.find("Small.7z")->ZipSize;
  EXPECT_EQ(sub->PreGameTotalSize, added);
  EXPECT_FALSE(sub->bPreDownloadSuccess);

  sub->StartPreDownloadGame();
  EXPECT_TRUE(sub->bPreDownloading);
  ASSERT_TRUE(Pump([&] { return sub->bPreDownloadSuccess; }));
  Settle();
  EXPECT_FALSE(sub->bPreDownloading);
  // Finishing announces the availability a second time, after the announcement of the start-up
  // check.
  EXPECT_EQ(available, (std::vector<bool>{true, true}));
  const int64_t newSize = next.GameVersionList["0"].GameVersionList.find("New.7z")->ZipSize;
  // The first range covers bytes 0 to 8388607, one whole chunk. With an archive of 9440000 bytes
  // the second would end at 9439999.
  EXPECT_EQ(archiveRequests("New.7z"),
            (std::vector<std::string>{"HEAD ", "GET bytes=0-8388607",
                                      "GET bytes=8388608-" + std::to_string(newSize - 1)}));
  EXPECT_TRUE(RequestLinesFor(PackagePath("200001", "Base.7z")).empty());
  EXPECT_EQ(test::readFile(game("PreDownload/PreGameFiles/New.7z")),
            test::readFile(remote.file(PackagePath("200001", "New.7z").substr(1))));
  FGameAssetVersionPatchKeyList finished;
  FString text;
  ASSERT_TRUE(eng::files::loadText(game("PreDownload/BaseVersion.json"), text));
  ASSERT_TRUE(ReadGameAssetVersionJson(text, finished));
  // The complete record appears beside the finished archives, and the temporary record and folder
  // are gone, so a finished set cannot be mistaken for a partial one.
  EXPECT_EQ(finished, next);
  EXPECT_FALSE(eng::files::exists(game("TempPrePath/BaseVersion.json")));
  EXPECT_FALSE(eng::files::dirExists(game("TempPrePath/TempPreGameFiles")));
  const std::vector<FTrack> tracks = Tracks();
  ASSERT_EQ(trackNames(), (std::vector<FString>{"game_predownload_start", "game_predownload_end"}));
  EXPECT_NE(tracks[0].props.find("\"package_size\":\"" + std::to_string(added) + "\""),
            std::string::npos);
  EXPECT_NE(tracks[1].props.find("\"is_success\":\"0\""), std::string::npos);
  // A successful end, marked by "0", carries no reason member at all, unlike the end event of a
  // game download.
  EXPECT_EQ(tracks[1].props.find("fail_reason"), std::string::npos);

  // Release: the next version becomes the current one. The game download adopts the
  // pre-downloaded archives, fetches none and installs them.
  PublishVersion("200001", next);
  // The archives were requested earlier in this test, so the log is emptied to make the checks
  // below speak for the release alone.
  cdn->clearLog();
  // The local record is read again before the check, so the comparison with the new remote record
  // starts from what is on disk.
  sub->LoadLocalGameVersionFile();
  sub->CheckGameVersion(true);
  ASSERT_TRUE(PumpUntilIdle(60));
  EXPECT_EQ(downloadSuccess, 1);
  EXPECT_TRUE(archiveRequests("New.7z").empty());
  EXPECT_TRUE(archiveRequests("Small.7z").empty());
  EXPECT_EQ(test::readFile(game("Zelan/Content/Paks/new.pak")),
            sources.read("new/Zelan/Content/Paks/new.pak"));
  EXPECT_EQ(test::readFile(game("Zelan/small.txt")), "small");
  ASSERT_TRUE(eng::files::loadText(game("BaseVersion.json"), text));
  FGameAssetVersionPatchKeyList installed;
  ASSERT_TRUE(ReadGameAssetVersionJson(text, installed));
  EXPECT_EQ(installed, next);
}

TEST_F(PreDownload, PauseMidChunkThenResumeContinuesFromTheLastWholeChunk) {
  StartAndCheck();
  // The second chunk is only about 1 MiB long, so the transfer is slowed to leave time for a pause
  // in the middle of it.
  cdn->setFault(PackagePath("200001", "New.7z"), test::Fault::throttle(16 * kMiB));
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] {
    // The URLs need no check: New.7z is the one archive that can pass 8.5 MiB, and Base.7z is not
    // fetched.
    for (const auto& [url, received] : sub->PreGameAssetSizeMap)
      if (received > 8 * kMiB + kMiB / 2) return true;
    return false;
  }));
  sub->PausePreDownloadGame();
  EXPECT_FALSE(sub->bPreDownloading);
  // New.7z had passed 8.5 MiB but counts as 8 MiB, because the open chunk is dropped, while
  // Small.7z counts in full.
  EXPECT_EQ(sub->PreLastGameCurrentSize,
            8 * kMiB + next.GameVersionList["0"].GameVersionList.find("Small.7z")->ZipSize);
  ASSERT_TRUE(Pump([&] { return service->IsIdle(); }));
  Settle();
  EXPECT_TRUE(downloadFailed.empty());  // a pause is no failure
  EXPECT_FALSE(sub->bPreDownloadSuccess);

  cdn->clearFaults();
  cdn->clearLog();
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return sub->bPreDownloadSuccess; }));
  const int64_t newSize = next.GameVersionList["0"].GameVersionList.find("New.7z")->ZipSize;
  // The size is probed again, then the download goes on at byte 8388608 without asking for the
  // first chunk.
  EXPECT_EQ(
      archiveRequests("New.7z"),
      (std::vector<std::string>{"HEAD ", "GET bytes=8388608-" + std::to_string(newSize - 1)}));
  EXPECT_TRUE(archiveRequests("Small.7z").empty());  // already whole
  EXPECT_EQ(test::readFile(game("PreDownload/PreGameFiles/New.7z")),
            test::readFile(remote.file(PackagePath("200001", "New.7z").substr(1))));
  // Each start sends its own event, but the pause sends no end event, so two starts face a single
  // end.
  EXPECT_EQ(trackNames(), (std::vector<FString>{"game_predownload_start", "game_predownload_start",
                                                "game_predownload_end"}));
}

TEST_F(PreDownload, AnArchiveAnswering404IsReportedAsADownloadFailure) {
  StartAndCheck();
  cdn->setFault(PackagePath("200001", "Small.7z"), test::Fault::httpStatus(404));
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return !downloadFailed.empty(); }));
  Settle();
  // The code reaches both failure lists once, and the settling before this gives a duplicate time
  // to show up.
  EXPECT_EQ(downloadFailed, (std::vector<int32_t>{404}));
  EXPECT_EQ(downloadGameFailed, (std::vector<int32_t>{404}));
  EXPECT_FALSE(sub->bPreDownloadSuccess);
  // Archives move to the PreDownload folder when the whole set is complete, so after a failure it
  // must not exist.
  EXPECT_FALSE(eng::files::dirExists(game("PreDownload")));
  EXPECT_EQ(clickEvents, (std::vector<bool>{false, true}));
}

TEST_F(PreDownload, AClosedSwitchDeletesEveryPreDownloadFolderAndEndsAStartedOne) {
  // Leftovers are planted in the temporary and the finished folders, since a closed switch has to
  // clear both kinds.
  root.dir().write("Game/TempPrePath/BaseVersion.json", "{}");
  root.dir().write("Game/TempPrePath/TempPreGameFiles/New.7z", "part");
  root.dir().write("Game/PreDownload/PreGameFiles/Old.7z", "old");
  openSwitch(false);
  eng::LogCapture cap;
  StartAndCheck();
  EXPECT_EQ(available, (std::vector<bool>{false}));
  EXPECT_TRUE(cap.contains("PreDownload is closed"));
  EXPECT_FALSE(eng::files::exists(game("TempPrePath/BaseVersion.json")));
  EXPECT_FALSE(eng::files::dirExists(game("TempPrePath/TempPreGameFiles")));
  EXPECT_FALSE(eng::files::dirExists(game("PreDownload")));
  // The clean-up must stop at the pre-download folders and leave the installed game alone.
  EXPECT_TRUE(eng::files::exists(game("Zelan.exe")));

  // Starting in spite of the closed switch still sends a start event, which is then answered by an
  // end event giving the reason.
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return !sub->bPreDownloading; }));
  const std::vector<FTrack> tracks = Tracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[1].name, "game_predownload_end");
  EXPECT_NE(tracks[1].props.find("\"fail_reason\":\"PreDownload is closed\""), std::string::npos);
}

TEST_F(PreDownload, NothingLeftToFetchFinishesAtOnceAndAMissingRecordFails) {
  // Started without the next version's record (no check loaded it): it fails and ends.
  StartAndCheck();
  // Emptying the loaded record imitates a start without a check. The run must then end by itself
  // and not stay in the downloading state.
  sub->RemotePreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return !sub->bPreDownloading; }));
  EXPECT_FALSE(sub->bPreDownloadSuccess);
  ASSERT_FALSE(Tracks().empty());
  // "1" marks the failed end.
  EXPECT_NE(Tracks().back().props.find("\"is_success\":\"1\""), std::string::npos);

  sub->GetRemotePreGameVersion(false);
  // The first entry comes from the start-up check, so the second one shows that the record was
  // loaded again.
  ASSERT_TRUE(Pump([&] { return available.size() == 2; }));
  // Whole archives are put in the temporary folder, as if the run had been interrupted just before
  // it finished.
  for (const char* name : {"New.7z", "Small.7z"}) {
    root.dir().write(std::string("Game/TempPrePath/TempPreGameFiles/") + name,
                     test::readFile(remote.file(PackagePath("200001", name).substr(1))));
  }
  cdn->clearLog();
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return sub->bPreDownloadSuccess; }));
  // Without a request to wait for, the run must still move the archives and report success.
  EXPECT_TRUE(archiveRequests("New.7z").empty());
  EXPECT_TRUE(eng::files::exists(game("PreDownload/PreGameFiles/New.7z")));
  EXPECT_FALSE(sub->bPreDownloading);
}

}  // namespace
