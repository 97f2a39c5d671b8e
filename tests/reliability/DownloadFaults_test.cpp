// The download service against a misbehaving CDN: each fault hits a chunked download either from
// its first request or in the middle (after the first whole chunk arrived). Whatever the fault,
// the request must end with exactly one failure carrying the fault's code, the file must hold
// only bytes of the remote file (the whole chunks that arrived before the fault), and the same
// request must complete, resuming after those chunks, once the fault is lifted.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "launcher/update/HttpService.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TickUntil.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t MiB = 1 << 20;
constexpr int64_t Chunk = 8 * MiB;
constexpr int64_t RemoteSize = 20 * MiB;

struct FaultCase {
  const char* name;
  test::Fault fault;
  bool midDownload;  // armed once the first chunk is in, else before the size probe
  int32_t code;      // the one failure's code
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
  return os << c.name;
}

struct Delivery {
  bool success = false;
  int32_t code = 0;
};

class DownloadFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  test::TempDir remote;
  test::TempDir local;
  test::CdnServer cdn{remote.path()};
  eng::http::Manager http;
  std::vector<Delivery> deliveries;
  std::shared_ptr<UHttpService> service = [this] {
    auto created = UHttpService::Create(&http);
    created->SetRequestTimeoutSeconds(2);
    return created;
  }();

  const std::string path = "/Global/Game_1.7z";
  const std::string bytes = remote.writeRandom("Global/Game_1.7z", RemoteSize, 71);
  const std::string target = local.file("Staging/Game_1.7z");

  void add() {
    FHttpServiceCompleteDelegate done;
    done.bind([this](const FString&, bool ok, int32_t code, const FHttpContent&) {
      deliveries.push_back({ok, code});
    });
    service->AddRequest(cdn.baseUrl(), path.substr(1), target, std::move(done), {}, 1, false);
  }

  // Ticks like a frame loop until `done` holds; false after `seconds`.
  template <class Pred>
  bool tickUntil(Pred done, double seconds) {
    return test::tickUntil([&] { service->TickService(0.016f); }, done, seconds);
  }

  std::vector<std::string> getRanges() const {
    std::vector<std::string> ranges;
    for (const auto& r : cdn.requestsFor(path)) {
      if (r.method == "GET") ranges.push_back(r.range);
    }
    return ranges;
  }

  // The target holds a prefix of the remote file made of whole chunks only.
  void expectWholeChunksOnly(int64_t expectedSize) const {
    const std::string held = test::readFile(target);
    EXPECT_EQ(int64_t(held.size()), expectedSize);
    EXPECT_TRUE(held == bytes.substr(0, held.size())) << "the file holds bytes the CDN never sent";
  }
};

TEST_P(DownloadFaultTest, FailsOnceWithItsCodeKeepsWholeChunksAndCompletesOnceLifted) {
  const FaultCase& c = GetParam();
  if (c.midDownload) {
    // The size probe and the first chunk pass untouched (the path's own fault, used up after two
    // requests); every later request meets the fault set for all paths.
    cdn.setFault(path, test::Fault{}.times(2));
    cdn.setFault("*", c.fault);
  } else {
    cdn.setFault(path, c.fault);
  }
  add();
  ASSERT_TRUE(tickUntil([&] { return service->IsIdle(); }, 60));
  // Late reports of the broken transfer must not produce a second completion.
  tickUntil([] { return false; }, 0.3);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_FALSE(deliveries[0].success);
  EXPECT_EQ(deliveries[0].code, c.code);
  if (c.midDownload) {
    const std::vector<std::string> ranges = getRanges();
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[1], "bytes=8388608-16777215") << "the fault must meet the second chunk";
    expectWholeChunksOnly(Chunk);
  } else {
    const int64_t size = local.size("Staging/Game_1.7z");
    EXPECT_LE(size, 0) << "nothing may be written before a chunk arrived whole";
  }

  cdn.clearFaults();
  cdn.clearLog();
  deliveries.clear();
  add();
  ASSERT_TRUE(tickUntil([&] { return service->IsIdle(); }, 60));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(deliveries[0].success);
  EXPECT_EQ(deliveries[0].code, 206);
  const std::vector<std::string> ranges = getRanges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.front(), c.midDownload ? "bytes=8388608-16777215" : "bytes=0-8388607");
  EXPECT_TRUE(test::readFile(target) == bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFaultTest,
    ::testing::Values(FaultCase{"Probe500", test::Fault::httpStatus(500), false, 500},
                      FaultCase{"Probe503", test::Fault::httpStatus(503), false, 503},
                      FaultCase{"ProbeRedirectToFtp",
                                test::Fault::redirect("ftp://127.0.0.1:1/Game_1.7z"), false, 4},
                      FaultCase{"ProbeRedirectToLocalFile",
                                test::Fault::redirect("file:///etc/passwd"), false, 4},
                      FaultCase{"Chunk500", test::Fault::httpStatus(500), true, 500},
                      FaultCase{"Chunk503", test::Fault::httpStatus(503), true, 503},
                      FaultCase{"ConnectionDroppedMidChunk", test::Fault::dropAfterBytes(3 * MiB),
                                true, 5},
                      FaultCase{"RangeIgnored", test::Fault::ignoringRange(), true, 5},
                      FaultCase{"BodyShorterThanContentLength",
                                test::Fault::wrongContentLength(Chunk + MiB), true, 5},
                      // The fixture shortens the slots' time-out to 2 s.
                      FaultCase{"StalledLongerThanTheTimeout",
                                test::Fault::stall(MiB, test::Millis(4000)), true, 5},
                      FaultCase{"ChunkRedirectToFtp",
                                test::Fault::redirect("ftp://127.0.0.1:1/Game_1.7z"), true, 5}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
