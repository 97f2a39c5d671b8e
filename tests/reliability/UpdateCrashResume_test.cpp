// Crash and resume of a whole game installation: the process running the update subsystem (the
// update harness: start-up check, download, digest check, extraction, installed record) is
// killed with SIGKILL, together with any archiver it started, at ten seeded random moments and
// started again each time. Every restart must resume each staged archive after its last whole
// chunk, a staged archive must never hold a byte the CDN did not send for that offset, and the
// last run must install a game equal to the published trees.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/launcher/update/UpdateSubsystemFixture.h"
#include "tests/reliability/HarnessProcess.h"

namespace {

constexpr const char* kVersion = "1.2.3.0";
constexpr int64_t kChunk = 8388608;

std::string ExpectedResumeRange(int64_t held, int64_t total) {
  if (held >= total) return "";
  const int64_t start = (std::max<int64_t>(held, 0) / kChunk) * kChunk;
  return "bytes=" + std::to_string(start) + "-" +
         std::to_string(std::min(total, start + kChunk) - 1);
}

class UpdateCrashResume : public UpdateSubsystemFixture {};

TEST_F(UpdateCrashResume, TenKillsOfTheInstallingProcessEachRestartResumesAndTheGameIsExact) {
  struct Archive {
    std::string name;
    std::string tree;
    std::string bytes;  // the archive as the CDN serves it
  };
  std::vector<Archive> archives = {
      {"Base.7z", "base", ""}, {"Paks.7z", "paks", ""}, {"Sdk.7z", "sdk", ""}};
  sources.writeRandom("base/Zelan.exe", 20 << 20, 11);
  sources.writeRandom("paks/Zelan/Content/Paks/a.pak", 17 << 20, 12);
  sources.writeRandom("sdk/Zelan/Binaries/sdk.so", 9 << 20, 13);
  FGameAssetVersionPatchKeyList record;
  for (auto& a : archives) {
    record.GameVersionList["0"].GameVersionList.put(a.name,
                                                    PublishArchive(kVersion, a.tree, a.name));
    a.bytes = remote.read(PackagePath(kVersion, a.name).substr(1));
    // About 1 s per chunk, so the kills land before, between and inside chunks, and later ones
    // during the extraction.
    cdn->setFault(PackagePath(kVersion, a.name), test::Fault::throttle(8 << 20));
  }
  PublishVersion(kVersion, record);
  auto staged = [&](const Archive& a) {
    return root.path("Game/TempPath/TempGameFiles/" + a.name);
  };

  const uint32_t seed = 20261219;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> killAfterMs(0, 2000);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const std::vector<std::string> args = {root.root(), cdn->baseUrl()};
  int midFileResumes = 0;

  auto checkRun = [&](int run, const std::vector<int64_t>& before) {
    for (std::size_t i = 0; i < archives.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(run) + " " + archives[i].name);
      const std::string held = test::readFile(staged(archives[i]));
      EXPECT_TRUE(held == archives[i].bytes.substr(0, held.size())) << "bytes the CDN never sent";
      std::vector<std::string> ranges;
      for (const auto& r : cdn->requestsFor(PackagePath(kVersion, archives[i].name))) {
        if (r.method == "GET") ranges.push_back(r.range);
      }
      const std::string expected =
          ExpectedResumeRange(before[i], int64_t(archives[i].bytes.size()));
      if (expected.empty()) {
        EXPECT_TRUE(ranges.empty()) << "a complete staged archive was fetched again";
      } else if (!ranges.empty()) {
        EXPECT_EQ(ranges.front(), expected);
        if (!eng::startsWith(expected, "bytes=0-")) ++midFileResumes;
      }
    }
  };
  auto heldSizes = [&] {
    std::vector<int64_t> sizes;
    for (const auto& a : archives) sizes.push_back(eng::files::size(staged(a)));
    return sizes;
  };

  auto waitForFirstGet = [&](test::HarnessProcess& harness) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end && harness.running()) {
      for (const auto& r : cdn->requests()) {
        if (r.method == "GET" && !r.range.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };

  for (int run = 0; run < 10; ++run) {
    const std::vector<int64_t> before = heldSizes();
    cdn->clearLog();
    test::HarnessProcess harness(ZL_UPDATE_HARNESS, args, root.path("run.out"));
    // The moment counts from the run's first GET (or from 3 s, or its end, when the run sends
    // none), so a slow start, as under the sanitizers, does not push every kill before the first
    // chunk.
    waitForFirstGet(harness);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    harness.kill();
    checkRun(run, before);
  }
  const std::vector<int64_t> before = heldSizes();
  cdn->clearLog();
  test::HarnessProcess harness(ZL_UPDATE_HARNESS, args, root.path("run.out"));
  ASSERT_EQ(harness.wait(std::chrono::seconds(120)), 0) << harness.output();
  checkRun(10, before);
  EXPECT_GT(midFileResumes, 0) << "no restart resumed inside an archive";
  for (const auto& a : archives) {
    for (const std::string& rel : eng::files::listFilesRecursive(sources.file(a.tree))) {
      EXPECT_TRUE(test::readFile(root.path("Game/" + rel)) ==
                  test::readFile(sources.file(a.tree + "/" + rel)))
          << rel;
    }
  }
  FGameAssetVersionPatchKeyList installed;
  ASSERT_TRUE(
      ReadGameAssetVersionJson(test::readFile(root.path("Game/BaseVersion.json")), installed));
  EXPECT_EQ(installed, record);
}

}  // namespace
