// The demo release as a person meets it: the staged launcher, driven through its window by
// zl-demo-drive, installs the release that zl-release-builder made from loopback CDNs, starts
// the demo game, updates, resumes after being killed and survives a CDN that is down. Every
// scenario checks the game's files by MD5 against the release's hash list and the CDNs' request
// logs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/core/Files.h"
#include "engine/core/Md5.h"
#include "engine/core/Strings.h"
#include "tests/e2e/StagedRoot.h"
#include "tests/support/CdnServer.h"

namespace {

constexpr const char* kPackages = "/Packages/Global/WindowsNoEditor/Trunk/";
constexpr int64_t kChunk = 8 << 20;

class DemoRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(staged.ok()) << staged.installOutput();
    eng::files::makeDirs(cdnDir);
    cdnA = std::make_unique<test::CdnServer>(cdnDir);
    cdnB = std::make_unique<test::CdnServer>(cdnDir);
  }

  // Runs a command of ours to its end; its output on failure.
  void Run(std::vector<std::string> argv, double seconds = 300) {
    eng::os::SpawnOptions capture;
    capture.captureOutput = true;
    auto r = eng::os::runToCompletion(argv, seconds * e2e::kSlow, capture);
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_EQ(r.exitCode, 0) << argv[0] << " " << argv[1] << ":\n" << r.output;
  }

  // The demo release (current version 100001; 100002 built, not offered) and the launcher
  // pointed at both CDNs.
  void MakeRelease(int64_t dataMiB, const std::string& next = "none") {
    Run({ZL_RELEASE_BUILDER_EXE, "demo", "--out", cdnDir, "--work", staged.scratch().file("work"),
         "--game-exe", ZL_DEMO_GAME_EXE, "--ops-url", cdnA->baseUrl() + "/Operations", "--data-mib",
         std::to_string(dataMiB), "--next", next});
    Run({ZL_RELEASE_BUILDER_EXE, "configure-launcher", "--root", staged.root(), "--cdn",
         cdnA->baseUrl(), "--cdn", cdnB->baseUrl(), "--ops-url", cdnA->baseUrl() + "/Operations",
         "--game-dir", game});
  }

  // Starts the driven launcher.
  // Starts the driven launcher; `errand` ("--repair", "--pre-download") comes before the start.
  std::shared_ptr<eng::os::ChildProcess> StartDrive(const std::string& errand = "") {
    // -ForceOpen: a self-updater of another run on this machine must not end this launcher.
    std::vector<std::string> argv = {ZL_DEMO_DRIVE_EXE,
                                     "--root",
                                     staged.root(),
                                     "--screenshot",
                                     staged.scratch().file("shot.png"),
                                     "-ForceOpen"};
    if (!errand.empty()) argv.push_back(errand);
    setenv("ZL_DEMO_GAME_SECONDS", "1", 1);
    auto drive = staged.start(argv);
    unsetenv("ZL_DEMO_GAME_SECONDS");
    return drive;
  }
  // The driven launcher installs and starts the game: exit 0.
  void DriveToGameStart(const std::string& errand = "") {
    const std::string console = staged.path("ZelanLauncher/Saved/Logs/DemoDriveConsole.log");
    const std::size_t runsBefore = GameRuns();
    auto drive = StartDrive(errand);
    ASSERT_TRUE(drive);
    ASSERT_EQ(drive->wait(300 * e2e::kSlow), eng::os::WaitResult::Exited)
        << test::readFile(console);
    ASSERT_EQ(drive->exitCode(), 0) << test::readFile(console);
    ASSERT_EQ(GameRuns(), runsBefore + 1) << test::readFile(console);
  }
  // Starts of the demo game recorded in the game folder.
  std::size_t GameRuns() const {
    const std::string record = test::readFile(game + "/Zelan/Saved/DemoGameArgs.jsonl");
    return static_cast<std::size_t>(std::count(record.begin(), record.end(), '\n'));
  }

  // Every file of the version's hash list is in the game folder with its MD5.
  void ExpectGameIs(const std::string& version) {
    auto hash = nlohmann::json::parse(test::readFile(cdnDir + kPackages + version + "/Hash.json"));
    ASSERT_FALSE(hash.empty());
    for (auto it = hash.begin(); it != hash.end(); ++it) {
      std::string md5;
      ASSERT_TRUE(eng::md5File(game + "/" + it.key(), md5)) << it.key();
      EXPECT_EQ(md5, it.value().value("md5", "")) << it.key();
    }
  }
  std::set<std::string> ArchivesOf(const std::string& version) {
    std::set<std::string> out;
    const auto hash =
        nlohmann::json::parse(test::readFile(cdnDir + kPackages + version + "/Hash.json"));
    for (auto it = hash.begin(); it != hash.end(); ++it)
      out.insert(it.value().value("zipName", ""));
    return out;
  }
  // Archive names fetched with GET from either CDN since the logs were cleared.
  std::set<std::string> FetchedArchives(const test::CdnServer* only = nullptr) {
    std::set<std::string> out;
    for (const test::CdnServer* cdn : {cdnA.get(), cdnB.get()}) {
      if (only && cdn != only) continue;
      for (const auto& r : cdn->requests()) {
        if (r.method == "GET" && eng::endsWith(r.path, ".7z") &&
            eng::startsWith(r.path, kPackages)) {
          out.insert(r.path.substr(r.path.rfind('/') + 1));
        }
      }
    }
    return out;
  }
  void ClearLogs() {
    cdnA->clearLog();
    cdnB->clearLog();
  }

  e2e::StagedRoot staged;
  std::string cdnDir = staged.scratch().file("cdn");
  std::string game = staged.scratch().file("Game");
  std::unique_ptr<test::CdnServer> cdnA, cdnB;
};

TEST_F(DemoRelease, FreshInstallFromTheWindowStartsTheGameWithEveryFileByMd5) {
  MakeRelease(4);
  DriveToGameStart();
  ExpectGameIs("100001");
  EXPECT_EQ(FetchedArchives(), ArchivesOf("100001"));
  // The game was started from the game folder by the launcher.
  const std::string record = test::readFile(game + "/Zelan/Saved/DemoGameArgs.jsonl");
  ASSERT_FALSE(record.empty());
  auto first = nlohmann::json::parse(record.substr(0, record.find('\n')));
  ASSERT_TRUE(first["argv"].is_array() && !first["argv"].empty()) << record;
  EXPECT_EQ(first["argv"][0], game + "/Zelan.exe");
  EXPECT_TRUE(eng::files::exists(staged.scratch().file("shot.png")));

  // A second run reuses the installed game: no archive is fetched again.
  ClearLogs();
  DriveToGameStart();
  EXPECT_TRUE(FetchedArchives().empty());
}

TEST_F(DemoRelease, UpdateToTheSecondVersionFetchesOnlyTheChangedArchives) {
  MakeRelease(4);
  DriveToGameStart();
  Run({ZL_RELEASE_BUILDER_EXE, "publish", "--out", cdnDir, "--version", "100002"});
  ClearLogs();
  DriveToGameStart();
  ExpectGameIs("100002");
  EXPECT_EQ(FetchedArchives(),
            (std::set<std::string>{"Zelan-Content-Paks-DemoData02.pak.7z",
                                   "Zelan-Content-Paks-DemoData06.pak.7z", "Zelan.7z"}));
}

TEST_F(DemoRelease, RepairFindsTheCorruptedFileAndFetchesOnlyItsArchive) {
  MakeRelease(4);
  DriveToGameStart();
  ASSERT_TRUE(eng::files::writeAtomic(game + "/Zelan/Content/Paks/DemoData03.pak", "damaged"));
  ClearLogs();
  DriveToGameStart("--repair");
  ExpectGameIs("100001");
  EXPECT_EQ(FetchedArchives(), (std::set<std::string>{"Zelan-Content-Paks-DemoData03.pak.7z"}));
}

TEST_F(DemoRelease, PreDownloadThenTheReleaseAdoptsItWithNoArchiveFetchedAgain) {
  MakeRelease(4, "pre-download");
  DriveToGameStart();
  ClearLogs();
  DriveToGameStart("--pre-download");
  ExpectGameIs("100001");  // the installed game stays as it was
  EXPECT_EQ(FetchedArchives(),
            (std::set<std::string>{"Zelan-Content-Paks-DemoData02.pak.7z",
                                   "Zelan-Content-Paks-DemoData06.pak.7z", "Zelan.7z"}));

  Run({ZL_RELEASE_BUILDER_EXE, "publish", "--out", cdnDir, "--version", "100002"});
  ClearLogs();
  DriveToGameStart();
  ExpectGameIs("100002");
  EXPECT_TRUE(FetchedArchives().empty());
}

TEST_F(DemoRelease, OneCdnDownTheLauncherSwitchesAndFinishes) {
  MakeRelease(4);
  cdnA->setFault("*", test::Fault::httpStatus(503));
  DriveToGameStart();
  ExpectGameIs("100001");
  EXPECT_EQ(FetchedArchives(cdnB.get()), ArchivesOf("100001"));
}

TEST_F(DemoRelease, KilledMidChunkResumesAfterTheLastWholeChunkAndInstallsACorrectGame) {
  MakeRelease(100);  // 20 MiB data files: three chunks each
  const std::string big = std::string(kPackages) + "100001/Zelan-Content-Paks-DemoData01.pak.7z";
  for (auto* cdn : {cdnA.get(), cdnB.get()}) {
    cdn->setFault("*", test::Fault::throttle(4 << 20));
  }
  auto drive = StartDrive();
  ASSERT_TRUE(drive);
  // Wait until the second chunk of the first data archive is on its way, then kill.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  bool secondChunk = false;
  while (!secondChunk && std::chrono::steady_clock::now() < deadline) {
    for (auto* cdn : {cdnA.get(), cdnB.get()}) {
      for (const auto& r : cdn->requestsFor(big)) {
        secondChunk = secondChunk || eng::startsWith(r.range, "bytes=" + std::to_string(kChunk));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(secondChunk);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // part of that chunk arrives
  ASSERT_TRUE(drive->sendSignal(SIGKILL));
  ASSERT_EQ(drive->wait(30), eng::os::WaitResult::Exited);

  for (auto* cdn : {cdnA.get(), cdnB.get()}) cdn->clearFaults();
  ClearLogs();
  DriveToGameStart();
  ExpectGameIs("100001");
  // The archive's next request starts at a whole chunk after the first: nothing of the first
  // chunk is fetched again.
  std::vector<std::string> ranges;
  for (auto* cdn : {cdnA.get(), cdnB.get()}) {
    for (const auto& r : cdn->requestsFor(big)) {
      if (r.method == "GET") ranges.push_back(r.range);
    }
  }
  ASSERT_FALSE(ranges.empty());
  std::sort(ranges.begin(), ranges.end());
  for (const auto& r : ranges) EXPECT_FALSE(eng::startsWith(r, "bytes=0-")) << r;
  for (const auto& r : ranges) {
    int64_t start = 0;
    ASSERT_TRUE(eng::parseInt64(r.substr(6, r.find('-') - 6), start)) << r;
    EXPECT_EQ(start % kChunk, 0) << r;
  }
}

}  // namespace
