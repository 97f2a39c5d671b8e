// The whole update flow against a CDN that breaks in the middle of a game archive: version check,
// ranged download, digest check, archiver run. For each fault the game download must fail once
// with the fault's code and switch the CDN, nothing may be unpacked into the game folder, the
// staged archive may hold only the whole chunk that arrived, and once the fault is lifted the
// next download resumes after that chunk and installs a game equal to the published one.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

constexpr const char* kVersion = "1.2.3.0";
constexpr int64_t kChunk = 8388608;

struct SubsystemFaultCase {
  const char* name;
  test::Fault fault;
  int32_t code;
};

std::ostream& operator<<(std::ostream& os, const SubsystemFaultCase& c) {
  return os << c.name;
}

class SubsystemDownloadFault : public UpdateSubsystemFixture,
                               public ::testing::WithParamInterface<SubsystemFaultCase> {};

TEST_P(SubsystemDownloadFault, FailsOnceSwitchesTheCdnUnpacksNothingAndInstallsOnceLifted) {
  const SubsystemFaultCase& c = GetParam();
  sources.writeRandom("big/Zelan.exe", 12 << 20, 7);
  FGameAssetVersionPatchKeyList record;
  record.GameVersionList["0"].GameVersionList.put("Big.7z",
                                                  PublishArchive(kVersion, "big", "Big.7z"));
  PublishVersion(kVersion, record);
  const std::string archivePath = PackagePath(kVersion, "Big.7z");
  const std::string archiveBytes = remote.read(archivePath.substr(1));
  ASSERT_GT(int64_t(archiveBytes.size()), kChunk);
  const std::string staged = root.path("Game/TempPath/TempGameFiles/Big.7z");
  root.dir().write("Other/keep.txt", "outside the game folder");

  // The first chunk comes slowly (2 MiB/s), so the fault is in place before the second chunk's
  // GET.
  cdn->setFault(archivePath, test::Fault::throttle(2 << 20));
  Start();
  ASSERT_TRUE(PumpUntilIdle());
  sub->CDNSpeedMap = eng::CiMap<float>{{cdn->baseUrl(), 2.f}, {cdn->baseUrl() + "/", 1.f}};
  sub->CDNWeightMap = eng::CiMap<int32_t>{{cdn->baseUrl(), 1}, {cdn->baseUrl() + "/", 1}};
  eng::LogCapture cap;
  sub->CheckGameVersion(true);
  ASSERT_TRUE(Pump([&] {
    for (const auto& r : cdn->requestsFor(archivePath)) {
      if (r.method == "GET") return true;
    }
    return false;
  }));
  // The server logs a request before it takes the request's fault: give the first chunk's
  // answer a moment to start with the throttle (it then runs for about four seconds).
  const auto armAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  Pump([&] { return std::chrono::steady_clock::now() > armAt; });
  cdn->setFault(archivePath, c.fault);
  ASSERT_TRUE(Pump([&] { return !downloadGameFailed.empty(); }, 60));
  ASSERT_TRUE(PumpUntilIdle());
  Settle();

  EXPECT_EQ(downloadGameFailed, (std::vector<int32_t>{c.code}));
  EXPECT_GE(cap.count("切换CDN为"), 1u) << "the CDN was not switched";
  EXPECT_FALSE(sub->bUnZipSuccess);
  EXPECT_FALSE(root.dir().exists("Game/Zelan.exe")) << "something was unpacked";
  EXPECT_FALSE(root.dir().exists("Game/BaseVersion.json")) << "a record was installed";
  const std::string held = test::readFile(staged);
  EXPECT_EQ(int64_t(held.size()), kChunk);
  EXPECT_TRUE(held == archiveBytes.substr(0, held.size())) << "bytes the CDN never sent";
  EXPECT_EQ(root.dir().read("Other/keep.txt"), "outside the game folder");

  cdn->clearFaults();
  cdn->clearLog();
  sub->CheckGameVersion(true);
  ASSERT_TRUE(Pump([&] { return sub->bUnZipSuccess || !unzipFailed.empty(); }, 60));
  ASSERT_TRUE(sub->bUnZipSuccess);
  EXPECT_EQ(RequestLinesFor(archivePath),
            (std::vector<std::string>{
                "HEAD ", eng::format("GET bytes=8388608-%lld",
                                     static_cast<long long>(archiveBytes.size() - 1))}));
  EXPECT_TRUE(root.dir().read("Game/Zelan.exe") == sources.read("big/Zelan.exe"));
  EXPECT_EQ(root.dir().read("Other/keep.txt"), "outside the game folder");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SubsystemDownloadFault,
    ::testing::Values(
        SubsystemFaultCase{"Chunk500", test::Fault::httpStatus(500), 500},
        SubsystemFaultCase{"ConnectionDroppedMidChunk", test::Fault::dropAfterBytes(1 << 20), 5},
        SubsystemFaultCase{"RangeIgnored", test::Fault::ignoringRange(), 5},
        SubsystemFaultCase{"BodyShorterThanContentLength",
                           test::Fault::wrongContentLength(kChunk + (1 << 20)), 5},
        SubsystemFaultCase{"RedirectToFtp", test::Fault::redirect("ftp://127.0.0.1:1/Big.7z"), 5}),
    [](const ::testing::TestParamInfo<SubsystemFaultCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
