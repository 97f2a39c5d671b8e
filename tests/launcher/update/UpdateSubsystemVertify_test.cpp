/*
 * Tests the verification that downloads a hash list, compares the game's files with it on a worker
 * and collects the archive names of files that fail. Each run is followed through its pair of
 * events: {false, false} at the start, then {true, result} at the end. The tests pump the game
 * instance until the second event arrives, because the download and the worker finish later.
 * Further cases cover a second start during a run, a shutdown in the middle of one, and the repair
 * that downloads the failed archives again. Where a worker must be caught at work, a named pipe
 * stands in for a game file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Verification of a game folder against the hash list on the loopback CDN. The installed record
// names the hash list's folder: its highest non-SDK archive version, 100005.
class VertifyGame : public UpdateSubsystemFixture {
 protected:
  void SetUp() override {
    UpdateSubsystemFixture::SetUp();
    gi->OnVertifyGameEvent.add(
        [this](bool bFinish, bool bSuccess) { events.emplace_back(bFinish, bSuccess); });
    // The record is filled directly in memory, so most tests need no Start(). Of 100005, 100003
    // and 100009 the last is flagged as SDK and left out, which makes 100005 the highest.
    FGameAssetVersionList& list = sub->LocalGameAssetVersionInfoList.GameVersionList["1"];
    list.GameVersionList.put("Base.7z", FGameAssetVersionInfo{100005, "m", 1, false});
    list.GameVersionList.put("Paks.7z", FGameAssetVersionInfo{100003, "m", 1, false});
    list.GameVersionList.put("SDK.7z", FGameAssetVersionInfo{100009, "m", 1, true});
  }

  // Writes a game file and returns the digest of `original` (default: what was written).
  std::string gameFile(const std::string& rel, const std::string& bytes) {
    root.dir().write("Game/" + rel, bytes);
    return eng::md5Hex(bytes);
  }
  void serveHashList(const std::string& json) { remote.write(hashPath.substr(1), json); }

  using Events = std::vector<std::pair<bool, bool>>;
  const std::string hashPath = PackagePath("100005", "Hash.json");
  Events events;
};

TEST_F(VertifyGame, NamesTheArchivesOfModifiedMissingAndTwiceListedFiles) {
  const std::string exe = gameFile("Zelan.exe", "exe");
  // The digest is taken from "original" and the next line overwrites the file, so the hash list
  // describes content the file no longer has.
  const std::string pak = gameFile("Zelan/Content/Paks/a.pak", "original");
  gameFile("Zelan/Content/Paks/a.pak", "modified");
  gameFile("Saved/old.ushaderprecache", "cache");
  gameFile("Saved/Sub/kept.ushaderprecache", "cache");
  remote.write("outside.txt", "x");
  // Of the six entries four are checked: the exe, the pak, the missing DLL and the pak again
  // through "/./". The path with ".." and the entry that is not an object are left out. The exe's
  // digest is in upper case and must still match.
  serveHashList(R"({
    "Zelan.exe": {"md5": ")" +
                eng::toUpper(exe) + R"(", "zipName": "Base.7z"},
    "Zelan/Content/Paks/a.pak": {"md5": ")" +
                pak + R"(", "zipName": "Paks.7z"},
    "Zelan/Binaries/Missing.dll": {"md5": "00", "zipName": "Bin.7z"},
    "Zelan/./Content/Paks/a.pak": {"md5": ")" +
                pak + R"(", "zipName": "Paks.7z"},
    "../outside.txt": {"md5": "00", "zipName": "Evil.7z"},
    "note": "not an entry"
  })");

  eng::LogCapture cap;
  sub->VertifyGame();
  // Nothing has been pumped yet, so the start event and the deletion of shader caches directly in
  // Saved both happen inside the VertifyGame() call.
  EXPECT_EQ(events, (Events{{false, false}}));
  EXPECT_FALSE(root.dir().exists("Game/Saved/old.ushaderprecache"));
  EXPECT_TRUE(root.dir().exists("Game/Saved/Sub/kept.ushaderprecache"));

  ASSERT_TRUE(Pump([&] { return events.size() == 2; }));
  Settle();
  EXPECT_EQ(events, (Events{{false, false}, {true, false}}));
  EXPECT_EQ(RequestLinesFor(hashPath), (std::vector<std::string>{"GET "}));
  EXPECT_EQ(sub->VertifyAssetCount, 4);
  // The counter reaches 4 although three entries failed: it counts the files worked through, not
  // the ones that matched.
  EXPECT_EQ(sub->VertifySuccessAssetCount.load(), 4);
  // The names follow the order of the hash list and are not made unique. The pak is listed twice,
  // so its archive appears twice.
  EXPECT_EQ(sub->FailedVertifyZipNames, (std::vector<FString>{"Paks.7z", "Bin.7z", "Paks.7z"}));
  EXPECT_FALSE(sub->IsVertifying());
  EXPECT_EQ(cap.count("文件校验失败："), 2u);
  EXPECT_EQ(cap.count("文件不存在或读取失败："), 1u);
  EXPECT_EQ(cap.count("VertifyGameJson Skip Unsafe Path: ../outside.txt"), 1u);
}

// An empty hash list leaves nothing to fail and ends as a success. Both lists run on the same
// subsystem, so the second run also shows that verification can be started again.
TEST_F(VertifyGame, AGoodGameAndAnEmptyListPass) {
  const std::string exe = gameFile("Zelan.exe", "exe");
  for (const std::string& list :
       {R"({"Zelan.exe": {"md5": ")" + exe + R"(", "zipName": "Base.7z"}})", std::string("{}")}) {
    serveHashList(list);
    events.clear();
    sub->VertifyGame();
    ASSERT_TRUE(Pump([&] { return events.size() == 2; })) << list;
    Settle();
    EXPECT_EQ(events, (Events{{false, false}, {true, true}})) << list;
    EXPECT_TRUE(sub->FailedVertifyZipNames.empty()) << list;
  }
}

// Without a usable hash list the run ends as failed but names no archive, unlike a run that found
// damaged files. Only the failed request moves to another CDN base; a body that is not JSON does
// not.
TEST_F(VertifyGame, AFailedOrUnreadableHashListEndsAsFailed) {
  GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
  // A second base to switch to after the failed request.
  sub->CDNSpeedMap.put("http://127.0.0.1:1", 10.f);
  sub->CDNWeightMap.put("http://127.0.0.1:1", 1);
  struct Case {
    const char* name;
    const char* body;  // nullptr: no list on the CDN (404)
    bool bSwitchesCdn;
  };
  const Case cases[] = {{"missing list", nullptr, true}, {"not json", "<html>busy</html>", false}};
  for (const Case& c : cases) {
    ::unlink(remote.file(hashPath.substr(1)).c_str());
    if (c.body) serveHashList(c.body);
    // The missing-list case has moved to the other base, so the setting is put back before the
    // next request and comparison.
    GetDownloadSettings()->LauncherDownloadCDN = cdn->baseUrl();
    events.clear();
    sub->VertifyGame();
    ASSERT_TRUE(Pump([&] { return events.size() == 2; })) << c.name;
    EXPECT_EQ(events, (Events{{false, false}, {true, false}})) << c.name;
    EXPECT_TRUE(sub->FailedVertifyZipNames.empty()) << c.name;
    EXPECT_FALSE(sub->IsVertifying()) << c.name;
    EXPECT_EQ(GetDownloadSettings()->LauncherDownloadCDN != cdn->baseUrl(), c.bSwitchesCdn)
        << c.name;
  }
}

TEST_F(VertifyGame, ASecondStartWhileTheWorkerRunsIsIgnored) {
  // A pipe in place of a game file holds the worker in its open until the test writes to it.
  root.dir().write("Game/Zelan/placeholder", "");
  const std::string fifo = root.path("Game/Zelan/Slow.pak");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  serveHashList(R"({"Zelan/Slow.pak": {"md5": ")" + eng::md5Hex("slow") +
                R"(", "zipName": "Slow.7z"}})");
  auto release = [&] {
    // Opening a pipe for writing with O_NONBLOCK fails while no reader has it open. The pump can
    // therefore keep retrying without blocking the test thread.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;  // the worker has not opened it yet
    // These four bytes are the content whose digest the hash list holds. Closing the pipe
    // afterwards gives the worker its end of file, so the entry passes.
    EXPECT_EQ(::write(fd, "slow", 4), 4);
    ::close(fd);
    return true;
  };

  sub->VertifyGame();
  ASSERT_TRUE(Pump([&] { return sub->IsVertifying(); }));
  sub->VertifyGame();  // ignored: no second start event, no second request
  EXPECT_EQ(events, (Events{{false, false}}));
  ASSERT_TRUE(Pump(release));
  ASSERT_TRUE(Pump([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (Events{{false, false}, {true, true}}));
  EXPECT_EQ(RequestLinesFor(hashPath).size(), 1u);
}

TEST_F(VertifyGame, ASecondStartBeforeTheHashListArrivesIsIgnored) {
  const std::string exe = gameFile("Zelan.exe", "exe");
  serveHashList(R"({"Zelan.exe": {"md5": ")" + exe + R"(", "zipName": "Base.7z"}})");

  sub->VertifyGame();
  sub->VertifyGame();  // the hash list is still on its way: ignored
  EXPECT_EQ(events, (Events{{false, false}}));
  ASSERT_TRUE(Pump([&] { return events.size() == 2; }));
  // The finish event alone would not reveal a stray second request or worker, so the counts below
  // wait until the service is idle and no worker runs.
  ASSERT_TRUE(Pump([&] { return service->IsIdle() && !sub->IsVertifying(); }));
  Settle();
  EXPECT_EQ(events, (Events{{false, false}, {true, true}}));
  EXPECT_EQ(RequestLinesFor(hashPath).size(), 1u);
  EXPECT_EQ(sub->VertifyWorkers.size(), 1u);
  EXPECT_EQ(sub->VertifyAssetCount, 1);
  EXPECT_EQ(sub->VertifySuccessAssetCount.load(), 1);

  // Once it ended, a new verification starts again.
  sub->VertifyGame();
  ASSERT_TRUE(Pump([&] { return events.size() == 4; }));
  EXPECT_EQ(events, (Events{{false, false}, {true, true}, {false, false}, {true, true}}));
  EXPECT_EQ(RequestLinesFor(hashPath).size(), 2u);
}

// The worker is held in its first file while the subsystem shuts down. It must stop before the
// second file and send no finish event.
TEST_F(VertifyGame, ShutdownStopsAWorkerPartWayWithoutAReport) {
  root.dir().write("Game/Zelan/placeholder", "");
  const std::string fifo = root.path("Game/Zelan/Slow.pak");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  gameFile("Zelan/Later.pak", "later");
  serveHashList(R"({"Zelan/Slow.pak": {"md5": "00", "zipName": "Slow.7z"},
                    "Zelan/Later.pak": {"md5": "00", "zipName": "Later.7z"}})");
  sub->VertifyGame();
  ASSERT_TRUE(Pump([&] { return sub->IsVertifying(); }));
  // A shared pointer of its own keeps the worker valid for the writer thread while the subsystem
  // shuts down. The release needs a second thread because the test thread is blocked in
  // deinitialize(), joining a worker that still waits on the pipe.
  std::shared_ptr<FVertifyGameRunnable> worker = sub->VertifyWorkers.at(0);
  // Releases the pipe once the shutdown has stopped the worker.
  std::thread writer([&] {
    while (!worker->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The attempts are limited to 2000 waits of 5 ms, about 10 seconds, so the thread ends even if
    // the worker never opens the pipe.
    for (int i = 0; i < 2000; ++i) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      // Nothing has to be written: opening the write end lets the worker's open return, and
      // closing it ends its read.
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  sub->deinitialize();  // the subsystem's shutdown: stops and joins the worker
  writer.join();
  EXPECT_FALSE(sub->IsVertifying());
  Settle();
  EXPECT_EQ(events, (Events{{false, false}}));
  // The file the worker was held in may still be counted, but Later.pak may not.
  EXPECT_LE(sub->VertifySuccessAssetCount.load(), 1);
}

TEST_F(VertifyGame, RepairFetchesOnlyTheFailingArchiveAndTheNextVerificationPasses) {
  sources.write("a/Zelan/a.txt", "file a");
  sources.write("b/Zelan/b.txt", "file b");
  FGameAssetVersionPatchKeyList record;
  record.GameVersionList["0"].GameVersionList.put("A.7z",
                                                  PublishArchive("100005", "a", "A.7z", 100005));
  record.GameVersionList["0"].GameVersionList.put("B.7z",
                                                  PublishArchive("100005", "b", "B.7z", 100005));
  PublishVersion("100005", record, 1, 2, 3, 0, 100005);
  FString text;
  ASSERT_TRUE(WriteGameAssetVersionJson(record, text));
  root.dir().write("Game/BaseVersion.json", text);
  gameFile("Zelan/a.txt", "file a");
  // The installed record still lists both archives, so the version check finds the game current.
  // Only the hash comparison can notice this file.
  gameFile("Zelan/b.txt", "damaged");
  serveHashList(R"({"Zelan/a.txt": {"md5": ")" + eng::md5Hex("file a") +
                R"(", "zipName": "A.7z"}, "Zelan/b.txt": {"md5": ")" + eng::md5Hex("file b") +
                R"(", "zipName": "B.7z"}})");
  // Start-up loads the installed record; its check-mode check finds the game current.
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(remoteVersion, (std::vector<bool>{false}));

  sub->VertifyGame();
  ASSERT_TRUE(Pump([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), std::make_pair(true, false));
  EXPECT_EQ(sub->FailedVertifyZipNames, (std::vector<FString>{"B.7z"}));

  // The window's repair: reload the records without the failed archives, then download.
  cdn->clearLog();
  // This has to follow the verification, whose failed names decide what is left out. With B.7z
  // gone from the installed record, the next check in download mode treats it as outstanding and
  // fetches it, while A.7z still counts as installed.
  sub->ReloadLocalGameVersionFiles();
  sub->CheckGameVersion(true);
  ASSERT_TRUE(PumpUntilIdle(60));
  EXPECT_EQ(downloadSuccess, 1);
  EXPECT_TRUE(RequestLinesFor(PackagePath("100005", "A.7z")).empty());
  EXPECT_FALSE(RequestLinesFor(PackagePath("100005", "B.7z")).empty());
  EXPECT_EQ(root.dir().read("Game/Zelan/b.txt"), "file b");

  events.clear();
  sub->VertifyGame();
  ASSERT_TRUE(Pump([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (Events{{false, false}, {true, true}}));
}

}  // namespace
