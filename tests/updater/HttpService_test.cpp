// The self-updater's HTTP service against a loopback CDN: ranges at wire level, resumption,
// cancellation, duplicates, case, and servers that answer something else than was asked.
#include "updater/HttpService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/Http.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"
#include "tests/updater/ListenerFixture.h"

namespace {

using listenertest::kSlow;

// Drives the HTTP service against a local server and compares the requests on the wire, the files
// on disk and the reported results. Each test queues requests with AddRequest, then ticks the
// service until the completion delegate has filled an FResult. Counting the calls, and not just
// storing the last one, lets the tests notice a result that is delivered twice or not at all. The
// codes mix HTTP statuses with small numbers of the service's own, such as 2 for a cancelled
// request.
struct FResult {
  int Calls = 0;
  bool bSuccess = false;
  int32_t Code = 0;
  std::string Content;
};

class ListenerHttpService : public ::testing::Test {
 protected:
  void SetUp() override {
    Service = updater::UHttpService::Create(&Http);
    Service->SetRequestTimeoutSeconds(static_cast<int32_t>(5 * kSlow));
  }
  void TearDown() override {
    // The service was created with a pointer to the manager, so it is released before the manager
    // shuts down.
    Service.reset();
    Http.shutdown();
  }

  // The delegate keeps a reference to Out, so Out must outlive the request. Even destroying the
  // service delivers a result to requests that are still running.
  updater::FHttpServiceCompleteDelegate Record(FResult& Out) {
    updater::FHttpServiceCompleteDelegate D;
    D.bind([&Out](const FString&, bool bSuccess, int32_t Code, const std::string& Content) {
      ++Out.Calls;
      Out.bSuccess = bSuccess;
      Out.Code = Code;
      Out.Content = Content;
    });
    return D;
  }
  // Done is checked before the deadline and before the first tick, so a condition that already
  // holds returns true without touching the service. The limit grows with kSlow for sanitizer
  // builds.
  bool PumpUntil(const std::function<bool()>& Done, double Seconds = 20) {
    const auto End =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * kSlow);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > End) return false;
      Service->TickService();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declaration order matters here: the server's initializer reads Remote's path, so Remote must
  // be constructed first.
  test::TempDir Remote;
  test::TempDir Local;
  test::CdnServer Cdn{Remote.path()};
  eng::http::Manager Http;
  std::shared_ptr<updater::UHttpService> Service;
};

TEST_F(ListenerHttpService, ALargeFileComesInRangesOfOneChunkAndOneByteOfOverlap) {
  const std::string Bytes = Remote.writeRandom("Launcher/big.pak", 20 << 20, 7);
  FResult R;
  std::vector<std::pair<int64_t, int64_t>> Progress;
  updater::FHttpServiceProgressDelegate OnProgress;
  OnProgress.bind([&](const FString&, int64_t Received, int64_t Total) {
    Progress.push_back({Received, Total});
  });
  Service->AddRequest(Cdn.baseUrl() + "/", "Launcher/big.pak", Local.file("big.pak"), Record(R),
                      OnProgress, 1);
  ASSERT_TRUE(PumpUntil([&] { return R.Calls > 0; }));
  EXPECT_TRUE(R.bSuccess);
  EXPECT_EQ(R.Code, 206);
  EXPECT_TRUE(R.Content.empty());
  // Both ends of an HTTP byte range are inclusive. With chunks of 8 MiB (8388608 bytes), 0-8388608
  // asks for 8388609 bytes, and the next range starts at that same last byte. The final range ends
  // at 20971520, the file size itself, one past the last valid index 20971519.
  EXPECT_EQ(Cdn.requestLines(), (std::vector<std::string>{
                                    "HEAD /Launcher/big.pak",
                                    "GET /Launcher/big.pak bytes=0-8388608",
                                    "GET /Launcher/big.pak bytes=8388608-16777216",
                                    "GET /Launcher/big.pak bytes=16777216-20971520",
                                }));
  EXPECT_EQ(Local.read("big.pak"), Bytes);
  ASSERT_FALSE(Progress.empty());
  for (const auto& [Received, Total] : Progress) {
    EXPECT_EQ(Total, 20 << 20);
    // The overlapping byte may be counted, so a report can exceed the total by one.
    EXPECT_LE(Received, Total + 1);
  }
  EXPECT_TRUE(Service->IsIdle());
}

TEST_F(ListenerHttpService, AFileOfOneChunkIsOneGetWithoutRangeAndTheSpeedTestKeepsItsBody) {
  // Exactly 8 MiB is the boundary case: it still counts as one chunk and must not be split into
  // ranges.
  const std::string Small = Remote.writeRandom("a/small.bin", 8 << 20, 3);
  const std::string Speed = Remote.writeRandom("a/NetSpeedTestFile.txt", 4096, 4);
  FResult Chunked, Whole;
  Service->AddRequest(Cdn.baseUrl() + "/", "a/small.bin", Local.file("small.bin"), Record(Chunked),
                      {}, 1);
  // The last argument 0 asks for the whole file in one request, without a probe, and hands the
  // body to the delegate as well as to the disk. With 1, as above, a larger file is split into
  // ranges.
  Service->AddRequest(Cdn.baseUrl() + "/", "a/NetSpeedTestFile.txt", Local.file("speed.txt"),
                      Record(Whole), {}, 0);
  ASSERT_TRUE(PumpUntil([&] { return Chunked.Calls > 0 && Whole.Calls > 0; }));
  EXPECT_EQ(Chunked.Code, 200);
  EXPECT_EQ(Local.read("small.bin"), Small);
  EXPECT_EQ(Whole.Code, 200);
  EXPECT_EQ(Whole.Content, Speed);
  EXPECT_EQ(Local.read("speed.txt"), Speed);
  for (const auto& Line : Cdn.requestLines()) EXPECT_EQ(Line.find("bytes="), std::string::npos);
  EXPECT_EQ(Cdn.requestsFor("/a/NetSpeedTestFile.txt").size(), 1u);  // no probe
}

TEST_F(ListenerHttpService, ARestartAfterOneChunkAndPartOfTheNextAsksAgainFromTheSecondChunk) {
  const std::string Bytes = Remote.writeRandom("r.pak", 20 << 20, 9);
  // The leftover holds one full chunk and 4096 bytes of the next. Only full chunks count: 8392704
  // / 8388608 rounds down to 1, so the download resumes at 8388608 and fetches those 4096 bytes
  // again.
  Local.write("r.pak", Bytes.substr(0, (8 << 20) + 4096));
  FResult R;
  Service->AddRequest(Cdn.baseUrl() + "/", "r.pak", Local.file("r.pak"), Record(R), {}, 1);
  ASSERT_TRUE(PumpUntil([&] { return R.Calls > 0; }));
  EXPECT_TRUE(R.bSuccess);
  const auto Gets = Cdn.requestsFor("/r.pak");
  // The three requests are the probe at index 0, the second chunk at index 1 and the last chunk at
  // index 2.
  ASSERT_EQ(Gets.size(), 3u);
  EXPECT_EQ(Gets[1].range, "bytes=8388608-16777216");
  EXPECT_EQ(Local.read("r.pak"), Bytes);
}

TEST_F(ListenerHttpService, AServerThatIgnoresRangeNeverFillsAFileAndTheRequestFails) {
  // At 12 MiB the file is larger than one chunk, so the service has to send ranges for the server
  // to ignore.
  const std::string Bytes = Remote.writeRandom("x.pak", 12 << 20, 5);
  Cdn.setFault("/x.pak", test::Fault::ignoringRange());
  FResult R;
  Service->AddRequest(Cdn.baseUrl() + "/", "x.pak", Local.file("x.pak"), Record(R), {}, 1);
  ASSERT_TRUE(PumpUntil([&] { return R.Calls > 0; }));
  EXPECT_FALSE(R.bSuccess);
  EXPECT_EQ(R.Code, 5);
  // A size of zero or less passes, so none of the unwanted body may be left under the target name.
  EXPECT_LE(Local.size("x.pak"), 0);
}

TEST_F(ListenerHttpService, ErrorsEndInOneResultWithTheirCodes) {
  Remote.write("gone.json", "{}");
  Cdn.setFault("/gone.json", test::Fault::httpStatus(503));
  Remote.write("empty.json", "");
  struct Case {
    const char* Url;
    int32_t Code;
  };
  // The first two cases pass the HTTP status through. The empty file is found but has no bytes,
  // which fails with the service's own code 1.
  for (const Case& C : {Case{"missing.json", 404}, Case{"gone.json", 503}, Case{"empty.json", 1}}) {
    SCOPED_TRACE(C.Url);
    FResult R;
    Service->AddRequest(Cdn.baseUrl() + "/", C.Url, Local.file(C.Url), Record(R), {}, 1);
    ASSERT_TRUE(PumpUntil([&] { return R.Calls > 0; }));
    EXPECT_FALSE(R.bSuccess);
    EXPECT_EQ(R.Code, C.Code);
  }
  // No server at all: the probe has no response.
  FResult R;
  Service->AddRequest("http://127.0.0.1:1/", "a.json", Local.file("a.json"), Record(R), {}, 1);
  ASSERT_TRUE(PumpUntil([&] { return R.Calls > 0; }));
  EXPECT_EQ(R.Code, 4);
}

TEST_F(ListenerHttpService, CancelAllDropsTheQueuedAndCancelsTheRunningInTheNextTick) {
  for (int i = 0; i < 8; ++i) Remote.write("f" + std::to_string(i) + ".bin", "data");
  Cdn.setFault("*", test::Fault::delay(test::Millis(3000)));
  // The vector gets its full size up front because the delegates keep references to its elements;
  // growing it later would invalidate them.
  std::vector<FResult> R(8);
  for (int i = 0; i < 8; ++i) {
    const std::string Name = "f" + std::to_string(i) + ".bin";
    Service->AddRequest(Cdn.baseUrl() + "/", Name, Local.file(Name), Record(R[i]), {}, 1);
  }
  Service->TickService();  // the slots start the first requests
  const int Running = Service->GetSlotCount();
  // Some requests must still be waiting, or the test would not cover the queued ones.
  ASSERT_LT(Running, 8);
  ASSERT_TRUE(Cdn.waitForRequests(1));
  Service->CancelAll();
  Service->TickService();
  // Requests start in the order they were added, so the first ones hold the slots and report code
  // 2. The queued ones are dropped without calling their delegate.
  for (int i = 0; i < 8; ++i) {
    if (i < Running) {
      EXPECT_EQ(R[i].Calls, 1) << i;
      EXPECT_FALSE(R[i].bSuccess);
      EXPECT_EQ(R[i].Code, 2);
    } else {
      EXPECT_EQ(R[i].Calls, 0) << i;
    }
  }
  EXPECT_TRUE(Service->IsIdle());
  // Further ticks give a late second delivery the chance to show.
  for (int i = 0; i < 20; ++i) Service->TickService();
  for (int i = 0; i < 8; ++i) EXPECT_LE(R[i].Calls, 1);
}

TEST_F(ListenerHttpService, ASecondRequestOfAQueuedOrRunningUrlIsIgnoredWhateverItsCase) {
  Remote.write("Dup.json", "{\"a\":1}");
  FResult First, Second, Third;
  Service->AddRequest(Cdn.baseUrl() + "/", "Dup.json", Local.file("dup.json"), Record(First), {},
                      1);
  Service->AddRequest(Cdn.baseUrl() + "/", "DUP.JSON", Local.file("dup2.json"), Record(Second), {},
                      1);
  // This tick moves the first request from the queue to a slot, so the duplicate above meets a
  // queued request and the one below a running one.
  Service->TickService();
  Service->AddRequest(Cdn.baseUrl() + "/", "dup.json", Local.file("dup3.json"), Record(Third), {},
                      1);
  ASSERT_TRUE(PumpUntil([&] { return First.Calls > 0; }));
  for (int i = 0; i < 20; ++i) Service->TickService();
  EXPECT_EQ(First.Calls, 1);
  EXPECT_EQ(Second.Calls, 0);
  EXPECT_EQ(Third.Calls, 0);
  EXPECT_FALSE(Local.exists("dup2.json"));
}

TEST_F(ListenerHttpService, DestroyingTheServiceEndsTheRunningRequestsAsCancelled) {
  Remote.write("slow.json", "{}");
  Cdn.setFault("*", test::Fault::delay(test::Millis(3000)));
  FResult R;
  Service->AddRequest(Cdn.baseUrl() + "/", "slow.json", Local.file("slow.json"), Record(R), {}, 1);
  Service->TickService();
  // The result must arrive during this call, since no tick follows it. The reset in TearDown then
  // finds an empty pointer.
  Service.reset();
  EXPECT_EQ(R.Calls, 1);
  EXPECT_EQ(R.Code, 2);
}

}  // namespace
