#include "launcher/update/HttpService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "engine/core/Md5.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TickUntil.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t MiB = 1 << 20;

struct Delivery {
  std::string tag;  // which AddRequest's callbacks were called
  std::string url;
  bool success = false;
  // An HTTP status where the server's answer decided the result. The tests also expect small
  // codes: 1 for a remote size of 0, 2 for a paused request, 4 when the size probe reaches no
  // server and 5 when a chunk did not arrive as asked.
  int32_t code = 0;
  FHttpContent content;
};

class HttpServiceTest : public ::testing::Test {
 protected:
  // The server publishes this folder, and downloads are saved in local. cdn is built from its
  // path, so it must stay declared after it.
  test::TempDir remote;
  test::TempDir local;
  test::CdnServer cdn{remote.path()};
  eng::http::Manager http;
  std::vector<Delivery> deliveries;
  std::vector<std::pair<int64_t, int64_t>> progress;  // (received, total)
  std::vector<int64_t> downloadedBytesSeen;
  // Last, so it goes first: its destructor may still deliver into the members above.
  std::shared_ptr<UHttpService> service = UHttpService::Create(&http);

  FHttpServiceCompleteDelegate onComplete(const std::string& tag) {
    FHttpServiceCompleteDelegate d;
    // The tag is copied because the callback runs long after the caller's string may be gone.
    d.bind([this, tag](const FString& url, bool ok, int32_t code, const FHttpContent& content) {
      deliveries.push_back({tag, url, ok, code, content});
    });
    return d;
  }

  FHttpServiceProgressDelegate onProgress() {
    FHttpServiceProgressDelegate d;
    d.bind([this](const FString& url, int64_t received, int64_t total) {
      progress.push_back({received, total});
      // Asked inside the callback, so entry i here belongs to the same moment as progress[i].
      downloadedBytesSeen.push_back(service->GetDownloadedBytes(url));
    });
    return d;
  }

  // By default the body goes to memory (chunked 0) and running duplicates are not allowed.
  void add(const std::string& url, const std::string& tag, int32_t chunked = 0,
           const std::string& savePath = "", bool allowDuplicate = false) {
    service->AddRequest(cdn.baseUrl(), url, savePath, onComplete(tag), onProgress(), chunked,
                        allowDuplicate);
  }

  void tick() { service->TickService(0.016f); }

  // Ticks like a frame loop until the service is idle.
  bool settle(double seconds = 30) {
    return test::tickUntil([&] { tick(); }, [&] { return service->IsIdle(); }, seconds);
  }

  static std::string md5(const std::string& path) {
    std::string hex;
    EXPECT_TRUE(eng::md5File(path, hex)) << path;
    return hex;
  }
};

// --- chunked mode -------------------------------------------------------------------------------

TEST_F(HttpServiceTest, ChunkedDownloadAsksThreeRangesAndReproducesTheFile) {
  // With chunks of 8 MiB (8388608 bytes), 20 MiB make two whole chunks and a last one of 4 MiB,
  // ending at byte 20971519.
  remote.writeRandom("Global/Game.7z", 20 * MiB, 11);
  const std::string target = local.file("Game/Paks/Game.7z");  // folders do not exist yet
  add("Global/Game.7z", "game", 1, target);
  ASSERT_TRUE(settle());

  EXPECT_EQ(cdn.requestLines(), (std::vector<std::string>{
                                    "HEAD /Global/Game.7z",
                                    "GET /Global/Game.7z bytes=0-8388607",
                                    "GET /Global/Game.7z bytes=8388608-16777215",
                                    "GET /Global/Game.7z bytes=16777216-20971519",
                                }));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(deliveries[0].success);
  // The status of the range requests, not the 200 of a plain GET. The content stays empty because
  // the body went to the file.
  EXPECT_EQ(deliveries[0].code, 206);
  EXPECT_TRUE(deliveries[0].content.empty());
  EXPECT_EQ(md5(target), md5(remote.file("Global/Game.7z")));

  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].second, 20 * MiB);
    // The service counts only finished chunks here, while received also includes the bytes of the
    // running one, so this figure may lag but not lead.
    EXPECT_LE(downloadedBytesSeen[i], progress[i].first);
    if (i > 0) {
      EXPECT_GE(progress[i].first, progress[i - 1].first);
    }
  }
  // At the last progress call two chunks of 8 MiB are finished and the third does not count yet.
  EXPECT_EQ(downloadedBytesSeen.back(), 16 * MiB);
  // The HEAD and all three GETs share one kept-alive connection, which also means they run one
  // after another.
  EXPECT_EQ(cdn.connectionCount(), 1u);
}

TEST_F(HttpServiceTest, RestartAfterOneAndAHalfChunksResumesAtTheSecondChunk) {
  const std::string bytes = remote.writeRandom("Global/Game.7z", 20 * MiB, 12);
  // 12 MiB hold one whole chunk and half of the second. Only whole chunks count as held, so the
  // download restarts at 8388608 and fetches the 4 MiB beyond it again.
  const std::string target = local.write("Game.7z", bytes.substr(0, 12 * MiB));
  add("Global/Game.7z", "game", 1, target);
  ASSERT_TRUE(settle());

  EXPECT_EQ(cdn.requestLines(), (std::vector<std::string>{
                                    "HEAD /Global/Game.7z",
                                    "GET /Global/Game.7z bytes=8388608-16777215",
                                    "GET /Global/Game.7z bytes=16777216-20971519",
                                }));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].code, 206);
  EXPECT_EQ(md5(target), md5(remote.file("Global/Game.7z")));
}

TEST_F(HttpServiceTest, WhatTheTargetFileAlreadyHoldsDecidesWhatIsFetched) {
  struct Case {
    const char* name;
    int64_t remoteSize;
    int64_t goodPrefix;  // leading bytes of the target that equal the remote file
    int64_t junk;        // further bytes of the target that do not
    int32_t code;
    std::vector<std::string> ranges;  // Range headers of the GETs ("" for a plain GET)
  };
  // A target of exactly the remote size is taken as complete: no GET is sent and the code is 200.
  // A longer one (13 MiB against 10) cannot be a prefix, so everything is fetched from byte 0. A
  // file that fits into one chunk is fetched with a plain GET without a Range header, which is why
  // its code is 200 and not 206. A remote size of 0 is a failure with code 1.
  const Case cases[] = {
      {"complete file, size not a chunk multiple", 20 * MiB, 20 * MiB, 0, 200, {}},
      {"complete file, size a chunk multiple", 16 * MiB, 16 * MiB, 0, 200, {}},
      {"file longer than the remote one",
       10 * MiB,
       10 * MiB,
       3 * MiB,
       206,
       {"bytes=0-8388607", "bytes=8388608-10485759"}},
      {"exactly one whole chunk of three",
       17 * MiB,
       8 * MiB,
       0,
       206,
       {"bytes=8388608-16777215", "bytes=16777216-17825791"}},
      {"no target yet, one chunk", 1000, -1, 0, 200, {""}},
      {"remote size 0", 0, -1, 0, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cdn.clearLog();
    deliveries.clear();
    const std::string bytes = remote.writeRandom("Global/f.bin", c.remoteSize, 13);
    const std::string target = local.file("f.bin");
    // The previous case's file would otherwise count as bytes already held.
    std::remove(target.c_str());
    // -1 stands for no target file at all, which differs from an empty one.
    if (c.goodPrefix >= 0) {
      local.write("f.bin", bytes.substr(0, c.goodPrefix) + test::randomBytes(c.junk, 99));
    }
    add("Global/f.bin", "f", 1, target);
    ASSERT_TRUE(settle());

    std::vector<std::string> ranges;
    for (const auto& r : cdn.requests()) {
      // The size probe is a HEAD and is left out of the comparison.
      if (r.method == "GET") ranges.push_back(r.range);
    }
    EXPECT_EQ(ranges, c.ranges);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].code, c.code);
    EXPECT_EQ(deliveries[0].success, c.code != 1);
    if (c.remoteSize > 0) {
      EXPECT_TRUE(local.read("f.bin") == bytes);
    }
  }
}

TEST_F(HttpServiceTest, BadChunkAnswersNeverCorruptTheFile) {
  struct Case {
    const char* name;
    test::Fault fault;
    int32_t code;
  };
  // Every answer that breaks the chunk ends in code 5, whether the range, the length or the
  // connection was wrong. An error status is passed on as it is.
  const Case cases[] = {
      {"server ignores Range", test::Fault::ignoringRange(), 5},
      {"server sends a shorter range", test::Fault::shortRanges(MiB), 5},
      {"connection drops inside a chunk", test::Fault::dropAfterBytes(MiB), 5},
      {"body shorter than declared", test::Fault::wrongContentLength(20 * MiB), 5},
      {"server error", test::Fault::httpStatus(503), 503},
  };
  const std::string bytes = remote.writeRandom("Global/Game.7z", 20 * MiB, 14);
  const std::string held = bytes.substr(0, 12 * MiB);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deliveries.clear();
    // Each case starts from the same 12 MiB, so the download resumes at 8 MiB and the faulty
    // answer hits the half chunk already on disk. That half must survive as well.
    const std::string target = local.write("Game.7z", held);
    cdn.setFault("/Global/Game.7z", c.fault);
    add("Global/Game.7z", "game", 1, target);
    ASSERT_TRUE(settle());
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_FALSE(deliveries[0].success);
    EXPECT_EQ(deliveries[0].code, c.code);
    EXPECT_TRUE(local.read("Game.7z") == held);
  }
  // Once the server behaves, the same file resumes and completes.
  cdn.clearFaults();
  cdn.clearLog();
  deliveries.clear();
  add("Global/Game.7z", "game", 1, local.file("Game.7z"));
  ASSERT_TRUE(settle());
  // Entry 0 is the HEAD, so entry 1 is the first GET. It starts at the second chunk, which shows
  // that the failures cost none of the held data.
  EXPECT_EQ(cdn.requestsFor("/Global/Game.7z").at(1).range, "bytes=8388608-16777215");
  EXPECT_TRUE(local.read("Game.7z") == bytes);
}

TEST_F(HttpServiceTest, ProbeFailuresHaveTheirOwnCodes) {
  struct Case {
    const char* name;
    std::string cdnBase;
    int32_t code;
  };
  remote.writeRandom("Global/Game.7z", 100, 15);
  const Case cases[] = {
      {"no server", "http://127.0.0.1:1", 4},
      {"missing file", cdn.baseUrl() + "/Nowhere", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deliveries.clear();
    // Calls the service directly because the base URL differs per case. The empty progress
    // delegate shows that progress callbacks are optional.
    service->AddRequest(c.cdnBase, "Global/Game.7z", local.file("x.bin"), onComplete("x"), {}, 1,
                        false);
    ASSERT_TRUE(settle());
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].code, c.code);
    // The target is not created before the probe has succeeded.
    EXPECT_FALSE(local.exists("x.bin"));
  }
}

// --- whole-body mode and the size probe ----------------------------------------------------------

TEST_F(HttpServiceTest, WholeBodyGoesToMemoryAndStatusesPassThrough) {
  const std::string json = R"({"Version":"1.2.3.4"})";
  remote.write("Global/VersionList.json", json);
  // A save path is given, but without chunked mode it is not used and no file appears.
  add("Global/VersionList.json", "list", 0, local.file("unused.json"));
  add("Global/Missing.json", "missing");
  ASSERT_TRUE(settle());
  ASSERT_EQ(deliveries.size(), 2u);
  // Both requests run at once, so the deliveries are looked up by tag and not by position.
  std::map<std::string, Delivery> byTag;
  for (auto& d : deliveries) byTag[d.tag] = d;
  EXPECT_TRUE(byTag["list"].success);
  EXPECT_EQ(byTag["list"].code, 200);
  EXPECT_EQ(byTag["list"].content, json);
  // The callback gets the URL as it was queued, without the base.
  EXPECT_EQ(byTag["list"].url, "Global/VersionList.json");
  EXPECT_FALSE(byTag["missing"].success);
  EXPECT_EQ(byTag["missing"].code, 404);
  EXPECT_TRUE(byTag["missing"].content.empty());
  EXPECT_FALSE(local.exists("unused.json"));
  // Whole-body requests send no size probe and have no chunks, so the total and the downloaded
  // bytes both stay 0.
  for (const auto& [received, total] : progress) EXPECT_EQ(total, 0);
  for (int64_t seen : downloadedBytesSeen) EXPECT_EQ(seen, 0);
  std::vector<std::string> lines = cdn.requestLines();  // the two slots race
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"GET /Global/Missing.json", "GET /Global/VersionList.json"}));
}

TEST_F(HttpServiceTest, QueryContentLengthConcatenatesAndFoldsFailures) {
  remote.writeRandom("Global/Launcher.7z", 1234, 16);
  remote.writeRandom("GlobalLauncher.7z", 777, 17);
  cdn.setFault("/Broken.7z", test::Fault::httpStatus(500));
  struct Case {
    std::string base;
    std::string url;
    int64_t size;
  };
  const Case cases[] = {
      {cdn.url("/Global/"), "Launcher.7z", 1234},
      {cdn.url("/Global"), "Launcher.7z", 777},  // no separator is inserted
      {"", cdn.url("/Global/Launcher.7z"), 1234},
      {cdn.baseUrl(), "/Missing.7z", -1},
      {cdn.baseUrl(), "/Broken.7z", -1},
      {"http://127.0.0.1:1", "/x", -1},
  };
  std::vector<std::optional<int64_t>> sizes(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    service->QueryContentLength(cases[i].base, cases[i].url,
                                [&sizes, i](int64_t size) { sizes[i] = size; });
  }
  test::tickUntil([&] { tick(); },
                  [&] {
                    return std::all_of(sizes.begin(), sizes.end(),
                                       [](const auto& s) { return s.has_value(); });
                  },
                  20);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].base + " + " + cases[i].url);
    ASSERT_TRUE(sizes[i].has_value());
    EXPECT_EQ(*sizes[i], cases[i].size);
  }
  for (const auto& r : cdn.requests()) EXPECT_EQ(r.method, "HEAD");
  EXPECT_EQ(cdn.requestsFor("/GlobalLauncher.7z").size(), 1u);
}

// --- queue, pauses, duplicates ------------------------------------------------------------------

TEST_F(HttpServiceTest, QueueRulesPausesAndDuplicates) {
  // Steps of a scenario. "fill" occupies every slot with slow requests; "slow:/p" makes a path
  // answer after 1.5 s.
  struct Step {
    enum Kind { Fill, Slow, Add, AddDup, Pause, Tick, Settle, Destroy };
    Step(Kind k, std::string u = {}, std::string t = {})
        : kind(k), url(std::move(u)), tag(std::move(t)) {}
    Kind kind;
    std::string url;
    std::string tag;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> delivered;       // "tag:code" in delivery order
    // Paths left out are not checked. When a running request is cancelled, for example, its GET
    // may or may not have reached the server.
    std::map<std::string, std::size_t> gets;  // server path -> GETs it saw
  };
  using S = Step;
  // Tick starts or answers requests once, while Settle runs until idle. A slow path is still
  // running after one Tick, so the next step meets it in a slot; a URL added without a Tick is
  // still queued. With an allowed running duplicate the server sees two GETs, but only A2 is
  // called. In the last case no Tick follows the Pause, so Q can only be answered by the
  // destructor.
  const Case cases[] = {
      {"pausing a queued URL delivers 2 without traffic, ignoring case",
       {{S::Fill}, {S::Add, "q.json", "Q"}, {S::Tick}, {S::Pause, "Q.JSON"}, {S::Tick}},
       {"Q:2"},
       {{"/q.json", 0}}},
      {"pausing a running URL cancels it",
       {{S::Slow, "a.json"}, {S::Add, "a.json", "A"}, {S::Tick}, {S::Pause, "A.json"}, {S::Tick}},
       {"A:2"},
       {}},
      {"pausing an unknown URL does nothing",
       {{S::Add, "q.json", "Q"}, {S::Pause, "other.json"}, {S::Settle}},
       {"Q:200"},
       {{"/q.json", 1}}},
      {"a queued duplicate is ignored even when duplicates are allowed",
       {{S::Add, "q.json", "Q1"}, {S::AddDup, "Q.json", "Q2"}, {S::Settle}},
       {"Q1:200"},
       {{"/q.json", 1}, {"/Q.json", 0}}},
      {"a running duplicate is ignored when duplicates are not allowed",
       {{S::Slow, "a.json"},
        {S::Add, "a.json", "A1"},
        {S::Tick},
        {S::Add, "A.JSON", "A2"},
        {S::Settle}},
       {"A1:200"},
       {{"/a.json", 1}}},
      {"an allowed running duplicate takes the callbacks; the other result is dropped",
       {{S::Slow, "a.json"},
        {S::Add, "a.json", "A1"},
        {S::Tick},
        {S::AddDup, "a.json", "A2"},
        {S::Settle}},
       {"A2:200"},
       {{"/a.json", 2}}},
      {"destruction answers paused URLs and drops running ones",
       {{S::Slow, "a.json"},
        {S::Add, "a.json", "A"},
        {S::Tick},
        {S::Add, "q.json", "Q"},
        {S::Pause, "q.json"},
        {S::Destroy}},
       {"Q:2"},
       {{"/q.json", 0}}},
  };
  remote.write("q.json", "{}");
  remote.write("a.json", "[]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the service drops what the previous case left running. The old one may still
    // deliver while it is destroyed, so deliveries is cleared after this line, not before.
    service = UHttpService::Create(&http);
    deliveries.clear();
    cdn.clearFaults();
    cdn.clearLog();
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case S::Fill:
          // One slow request per slot, so whatever is added after the next Tick or along with it
          // has to wait in the queue.
          for (int i = 0; i < service->GetSlotCount(); ++i) {
            const std::string path = "fill" + std::to_string(i);
            remote.write(path, "x");
            cdn.setFault("/" + path, test::Fault::delay(test::Millis(1500)));
            add(path, "fill");
          }
          break;
        case S::Slow:
          // Has to come before the step that adds the URL, since the delay is applied by the
          // server when it answers.
          cdn.setFault("/" + s.url, test::Fault::delay(test::Millis(1500)));
          break;
        case S::Add:
          add(s.url, s.tag);
          break;
        case S::AddDup:
          add(s.url, s.tag, 0, "", true);
          break;
        case S::Pause:
          service->PauseRequest(s.url);
          break;
        case S::Tick:
          tick();
          break;
        case S::Settle:
          ASSERT_TRUE(settle());
          break;
        case S::Destroy:
          // Later steps would use a null service, so Destroy has to be the last one. The manager
          // outlives the service and is ticked on its own below.
          service.reset();
          // The dropped transfers must not call back into the gone service.
          for (int i = 0; i < 20; ++i) {
            http.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          break;
      }
    }
    std::vector<std::string> delivered;
    for (const auto& d : deliveries) {
      // The filler requests only occupy slots; whether they finish does not matter to the case.
      if (d.tag != "fill") delivered.push_back(d.tag + ":" + std::to_string(d.code));
    }
    EXPECT_EQ(delivered, c.delivered);
    for (const auto& [path, count] : c.gets) {
      EXPECT_EQ(cdn.requestsFor(path).size(), count) << path;
    }
    // After Destroy there is no service to ask, and cases that end in a Tick may still have slow
    // requests running.
    if (service && c.steps.back().kind == S::Settle) {
      EXPECT_TRUE(service->IsIdle());
    }
  }
}

TEST_F(HttpServiceTest, CallbacksMayQueueAndPauseWhileDeliveriesRun) {
  remote.write("a.json", "1");
  remote.write("b.json", "2");
  remote.write("c.json", "3");
  FHttpServiceCompleteDelegate first;
  // The callback changes the queue while the service is delivering, so the service must cope with
  // requests being added and paused in the middle of that work.
  first.bind([&](const FString&, bool, int32_t code, const FHttpContent&) {
    deliveries.push_back({"A", "", true, code, {}});
    add("b.json", "B");
    add("c.json", "C");
    service->PauseRequest("c.json");
  });
  service->AddRequest(cdn.baseUrl(), "a.json", "", first, {}, 0, false);
  ASSERT_TRUE(settle());
  std::vector<std::string> delivered;
  for (const auto& d : deliveries) delivered.push_back(d.tag + ":" + std::to_string(d.code));
  // C was added after B but is answered first: pausing it while queued needs no traffic, whereas B
  // has to wait for the server.
  EXPECT_EQ(delivered, (std::vector<std::string>{"A:200", "C:2", "B:200"}));
}

TEST_F(HttpServiceTest, ParallelRequestsRunInAllSlotsFirstInFirstOut) {
  // Two more requests than slots, so some must wait.
  const int n = service->GetSlotCount() + 2;
  for (int i = 0; i < n; ++i) {
    remote.write("f" + std::to_string(i), std::to_string(i));
    cdn.setFault("/f" + std::to_string(i), test::Fault::delay(test::Millis(300)));
    add("f" + std::to_string(i), std::to_string(i));
  }
  tick();
  ASSERT_TRUE(cdn.waitForRequests(static_cast<std::size_t>(service->GetSlotCount())));
  // Shorter than the 300 ms delay, so no slot is free yet. A request beyond the slot count would
  // show up in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A set, because parallel requests reach the server in no fixed order.
  std::set<std::string> first;
  for (const auto& r : cdn.requests()) first.insert(r.path);
  std::set<std::string> expected;
  for (int i = 0; i < service->GetSlotCount(); ++i) expected.insert("/f" + std::to_string(i));
  EXPECT_EQ(first, expected);  // the oldest requests, one per slot; the rest wait
  ASSERT_TRUE(settle());
  EXPECT_EQ(deliveries.size(), static_cast<std::size_t>(n));
  // Each file holds its own index, which is also its tag, so a result handed to the wrong request
  // would show here.
  for (const auto& d : deliveries) EXPECT_EQ(d.content, d.tag);
}

TEST(HttpServiceSlots, CountFollowsLogicalProcessors) {
  // The count follows the processors between a floor of 4 and a ceiling of 6: 0 and 1 give 4, 5
  // gives 5 and 64 gives 6.
  const std::pair<unsigned, int32_t> cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 5}, {6, 6}, {64, 6}};
  for (const auto& [cpus, slots] : cases) EXPECT_EQ(UHttpService::SlotCountFor(cpus), slots);
}

}  // namespace
