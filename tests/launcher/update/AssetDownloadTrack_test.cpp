/*
 * Downloads archives from a local CDN server into a temporary staging folder and checks the
 * counters, the requests sent and the bytes on disk. A test publishes archives with serve, which
 * also enters them in the record, calls start to queue them, and then ticks the HTTP service until
 * it is idle. The completion delegates pass each ending to the track and store its verdict, so
 * results lists the endings in order of arrival. The track works directly on the counters in m,
 * which the tests read back.
 */
#include "launcher/update/AssetDownloadTrack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "tests/launcher/update/TempLauncherRoot.h"
#include "tests/support/CdnServer.h"

namespace {

// A 64-bit constant, so sizes built from it match the int64_t counters. The 8 MiB chunks seen in
// the requests are 8388608 bytes.
constexpr int64_t kMiB = 1 << 20;
const char* const kVersion = "200001";

// The server folder, the faults and the request log all use this one path, so a fault set for a
// name hits the same archive that serve published.
std::string RemotePath(const std::string& name) {
  return std::string("/Packages/Global/WindowsNoEditor/Trunk/") + kVersion + "/" + name;
}

// One set of download members, as the update subsystem keeps for the pre-download.
struct TrackMembers {
  int64_t current = 0, last = 0, downloaded = 0;
  // Keyed by the full asset address, as from TrackAssetUrl, not by the archive name.
  eng::CiMap<int64_t> sizes, totals;
  std::vector<FString> queue;
  int32_t planned = 0, finished = 0;
  FString version;
  bool bBusy = true;
  // -1 means no failure. A pause leaves it alone, while a failed archive stores its code here,
  // such as 404.
  int32_t errorCode = -1;
};

// Members are destroyed in reverse order of declaration, so the service and its manager go before
// the track, the counters and the server that their callbacks and requests use.
class AssetDownloadTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetDeveloperSettings()->SetGameLocation(root.path("Game"));
    GetDownloadSettings()->LauncherDownloadCDN = cdn.baseUrl();
  }
  void TearDown() override {
    service.reset();  // delivers into the members while they still exist
  }

  // Gives the file on the server and its record entry the same size. The digest "m" is no real
  // MD5, so these tests cannot depend on a digest comparison.
  void serve(const std::string& name, int64_t size, uint64_t seed) {
    remote.writeRandom(RemotePath(name), size_t(size), seed);
    FGameAssetVersionList& list = record.GameVersionList["1"];
    list.GameVersionList.put(name, FGameAssetVersionInfo{200001, "m", size, false});
  }

  // Returns what StartTrackDownload returns, the number of archives to fetch. The lambda issues
  // one request per archive, and its delegates capture this, so the fixture must outlive the
  // service.
  int32_t start(const std::vector<FString>& names) {
    return StartTrackDownload(track, names, record, plan, kVersion, [this](const FString& name) {
      FHttpServiceCompleteDelegate complete;
      complete.bind([this](const FString& url, bool ok, int32_t code, const FHttpContent&) {
        // The track's verdict is computed before the entry is added. If pausing the other archives
        // reported their endings inside that call, they would be stored ahead of the failure that
        // caused them.
        results.push_back(
            {url, OnTrackAssetComplete(track, *service, kVersion, url, ok, code), code});
      });
      FHttpServiceProgressDelegate progress;
      progress.bind([this](const FString& url, int64_t received, int64_t total) {
        OnTrackAssetProgress(track, url, received, total);
      });
      RequestTrackAsset(track, *service, name, kVersion, complete, progress);
    });
  }

  // Ticks the service on the test's own thread, since callbacks are delivered from there. The
  // condition is checked before the deadline, so false means it was still unmet when the time ran
  // out.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      service->TickService(0.016f);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The extra tick before IsIdle lets freshly queued work or endings be handled before idleness
  // can end the wait.
  bool settle() {
    return pumpUntil([this] {
      service->TickService(0.016f);
      return service->IsIdle();
    });
  }
  // A request without a range leaves a trailing space, hence the expected "HEAD ".
  std::vector<std::string> requestsOf(const std::string& name) const {
    std::vector<std::string> lines;
    for (const auto& r : cdn.requestsFor(RemotePath(name)))
      lines.push_back(r.method + " " + r.range);
    return lines;
  }
  std::string staged(const std::string& name) const {
    return test::readFile(root.path("Game/TempPrePath/TempPreGameFiles/" + name));
  }
  std::string served(const std::string& name) const {
    return test::readFile(remote.file(RemotePath(name)));
  }

  struct Result {
    FString url;
    EAssetCompleteResult result;
    int32_t code;
  };

  TempLauncherRoot root;
  test::TempDir remote;
  test::CdnServer cdn{remote.path()};
  FGameAssetVersionPatchKeyList record, plan;
  // Declared before the track, which is bound to these members.
  TrackMembers m;
  FAssetDownloadTrack track{m.current,
                            m.last,
                            m.downloaded,
                            m.sizes,
                            m.totals,
                            m.queue,
                            m.planned,
                            m.finished,
                            m.version,
                            m.bBusy,
                            m.errorCode,
                            root.path("Game/TempPrePath/TempPreGameFiles"),
                            "PreDownloadGameAsset Success %d/%d",
                            "PreDownloadGame %s Failed Error Code: %d",
                            true};
  std::vector<Result> results;
  // Its own HTTP manager, gone before the server: no kept-alive connection outlives the test.
  eng::http::Manager http;
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);
};

TEST_F(AssetDownloadTrackTest, FetchesMissingArchivesInRangedChunksAndFinishesOnce) {
  // 20 MiB is two and a half chunks: 8388608 + 8388608 + 4194304 = 20971520 bytes, so the last
  // range ends at 20971519.
  serve("Big.7z", 20 * kMiB, 1);
  serve("Small.7z", 1000, 2);
  serve("Done.7z", 500, 3);
  serve("Oversized.7z", 300, 4);
  root.dir().write("Game/TempPrePath/TempPreGameFiles/Done.7z", served("Done.7z"));
  // 400 staged bytes against 300 recorded: too long to be a partial download, so the archive is
  // queued and replaced.
  root.dir().write("Game/TempPrePath/TempPreGameFiles/Oversized.7z", std::string(400, 'x'));

  eng::LogCapture cap;
  EXPECT_EQ(start({"Big.7z", "Small.7z", "Done.7z", "Oversized.7z"}), 3);
  EXPECT_EQ(m.planned, 4);
  EXPECT_EQ(m.finished, 1);  // Done.7z is already whole
  EXPECT_EQ(m.queue, (std::vector<FString>{"Big.7z", "Small.7z", "Oversized.7z"}));
  EXPECT_EQ(m.version, kVersion);
  EXPECT_EQ(plan.GameVersionList.find("1")->GameVersionList.size(), 4u);
  ASSERT_TRUE(settle());

  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].result, EAssetCompleteResult::Continue);
  EXPECT_EQ(results[1].result, EAssetCompleteResult::Continue);
  EXPECT_EQ(results[2].result, EAssetCompleteResult::Finished);
  // Two lines for three endings, the same number as the Continue results.
  EXPECT_EQ(cap.count("PreDownloadGameAsset Success"), 2u);
  EXPECT_EQ(requestsOf("Big.7z"),
            (std::vector<std::string>{"HEAD ", "GET bytes=0-8388607", "GET bytes=8388608-16777215",
                                      "GET bytes=16777216-20971519"}));
  EXPECT_TRUE(requestsOf("Done.7z").empty());
  for (const char* name : {"Big.7z", "Small.7z", "Done.7z", "Oversized.7z"}) {
    EXPECT_EQ(staged(name), served(name)) << name;
  }
  // Counts only bytes fetched in this run; the 500 bytes of Done.7z are left out.
  EXPECT_EQ(m.downloaded, 20 * kMiB + 1000 + 300);
  EXPECT_TRUE(m.sizes.empty());
  EXPECT_EQ(m.errorCode, -1);
}

TEST_F(AssetDownloadTrackTest, PauseMidChunkKeepsWholeChunksAndResumeContinuesAfterThem) {
  serve("Big.7z", 20 * kMiB, 1);
  // Slows the transfer enough for the pump loop to catch it inside the second chunk.
  cdn.setFault(RemotePath("Big.7z"), test::Fault::throttle(16 * kMiB));
  start({"Big.7z"});
  // Into the second chunk: the first one is on disk, the second one still arriving.
  ASSERT_TRUE(pumpUntil([&] {
    // The pointer is null until the download has an entry, so it is tested before it is read.
    const int64_t* received = m.sizes.find(TrackAssetUrl("Big.7z", kVersion));
    return received && *received > 9 * kMiB;
  }));
  PauseTrackDownload(track, *service);
  EXPECT_EQ(m.last, 8 * kMiB);  // whole chunks only
  EXPECT_FALSE(m.bBusy);
  EXPECT_TRUE(m.version.empty());
  ASSERT_TRUE(settle());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].code, 2);
  EXPECT_EQ(results[0].result, EAssetCompleteResult::Cancelled);
  EXPECT_EQ(m.errorCode, -1);  // a pause is not a failure
  // The service is idle only once the transport thread has cut the stopped chunk off.
  EXPECT_EQ(int64_t(staged("Big.7z").size()), 8 * kMiB);

  cdn.clearFaults();
  cdn.clearLog();
  results.clear();
  // The pause cleared the flag, so the test sets it again before starting a new run.
  m.bBusy = true;
  start({"Big.7z"});
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsOf("Big.7z"), (std::vector<std::string>{"HEAD ", "GET bytes=8388608-16777215",
                                                            "GET bytes=16777216-20971519"}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].result, EAssetCompleteResult::Finished);
  EXPECT_EQ(staged("Big.7z"), served("Big.7z"));
}

TEST_F(AssetDownloadTrackTest, ResumeRightAfterAPauseWaitsForTheStoppedChunkAndTheFileIsExact) {
  // Resumed as soon as the pause was handled, without waiting for the service to go idle: the new
  // requests must not start before the stopped chunk has been cut off the file, or they would
  // resume from a length that then changes.
  serve("Big.7z", 20 * kMiB, 1);
  cdn.setFault(RemotePath("Big.7z"), test::Fault::throttle(16 * kMiB));
  start({"Big.7z"});
  ASSERT_TRUE(pumpUntil([&] {
    const int64_t* received = m.sizes.find(TrackAssetUrl("Big.7z", kVersion));
    return received && *received > 9 * kMiB;
  }));
  PauseTrackDownload(track, *service);
  // Waits only for the reported ending, not for IsIdle, which is the difference from the previous
  // test.
  ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));  // the pause has been handled
  cdn.clearFaults();
  cdn.clearLog();
  results.clear();
  m.bBusy = true;
  start({"Big.7z"});
  ASSERT_TRUE(settle());
  EXPECT_EQ(requestsOf("Big.7z"), (std::vector<std::string>{"HEAD ", "GET bytes=8388608-16777215",
                                                            "GET bytes=16777216-20971519"}));
  ASSERT_FALSE(results.empty());
  // Only the last ending is checked, as the number of endings is not fixed here.
  EXPECT_EQ(results.back().result, EAssetCompleteResult::Finished);
  EXPECT_EQ(staged("Big.7z"), served("Big.7z"));
}

TEST_F(AssetDownloadTrackTest, AFailedArchiveRecordsItsCodeAndPausesTheOthers) {
  serve("Big.7z", 20 * kMiB, 1);
  serve("Gone.7z", 100, 2);
  cdn.setFault(RemotePath("Big.7z"), test::Fault::throttle(8 * kMiB));
  // The delay lets Big.7z get under way first, so the failure finds a running download to pause.
  cdn.setFault(RemotePath("Gone.7z"), test::Fault::httpStatus(404).withDelay(test::Millis(200)));
  eng::LogCapture cap;
  start({"Big.7z", "Gone.7z"});
  ASSERT_TRUE(settle());

  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].url, TrackAssetUrl("Gone.7z", kVersion));
  EXPECT_EQ(results[0].code, 404);
  EXPECT_EQ(results[1].url, TrackAssetUrl("Big.7z", kVersion));
  EXPECT_EQ(results[0].result, EAssetCompleteResult::Failed);
  EXPECT_EQ(results[1].code, 2);  // paused because of the failure
  EXPECT_EQ(results[1].result, EAssetCompleteResult::Cancelled);
  // The later ending of Big.7z with code 2 must not overwrite the 404.
  EXPECT_EQ(m.errorCode, 404);
  EXPECT_EQ(cap.count("PreDownloadGame " + TrackAssetUrl("Gone.7z", kVersion) +
                      " Failed Error Code: 404"),
            1u);
  // Only an upper bound, because how much had arrived before the pause depends on timing.
  EXPECT_LT(int64_t(staged("Big.7z").size()), 20 * kMiB);
}

}  // namespace
