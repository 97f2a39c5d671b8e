// Crash and resume: the process running a three-archive download is killed with SIGKILL at ten
// seeded random moments and started again each time. Every restart must resume each archive
// after the last whole chunk its file holds (the Range of the restart's first GET says so), the
// files must never hold a byte the CDN did not send for that offset, and the finished files must
// equal the CDN's.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Strings.h"
#include "tests/reliability/HarnessProcess.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int64_t MiB = 1 << 20;
constexpr int64_t Chunk = 8 * MiB;

struct Archive {
  std::string url;  // below the CDN base
  std::string name;
  std::string bytes;
};

// The Range the first GET of a restart must carry for a file that holds `held` bytes; empty when
// the file is complete and no GET may be sent.
std::string expectedResumeRange(int64_t held, int64_t total) {
  if (held >= total) return "";
  const int64_t start = (std::max<int64_t>(held, 0) / Chunk) * Chunk;
  const int64_t end = std::min(total, start + Chunk) - 1;
  return "bytes=" + std::to_string(start) + "-" + std::to_string(end);
}

TEST(CrashResumeTest, TenKillsAtSeededMomentsEachRestartResumesAfterTheLastWholeChunk) {
  test::TempDir remote;
  test::TempDir local;
  test::CdnServer cdn(remote.path());
  std::vector<Archive> archives = {
      {"Global/Game_1.7z", "Game_1.7z", remote.writeRandom("Global/Game_1.7z", 20 * MiB, 81)},
      {"Global/Game_2.7z", "Game_2.7z", remote.writeRandom("Global/Game_2.7z", 17 * MiB + 123, 82)},
      {"Global/Sdk_1.7z", "Sdk_1.7z", remote.writeRandom("Global/Sdk_1.7z", 9 * MiB + 5, 83)},
  };
  // About 0.7 s per chunk, so the kills land before, between and inside chunks.
  cdn.setFault("*", test::Fault::throttle(12 * MiB));
  std::vector<std::string> args = {cdn.baseUrl(), local.path()};
  for (const auto& a : archives) args.push_back(a.url);

  const uint32_t seed = 20261219;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> killAfterMs(0, 1500);
  SCOPED_TRACE("seed " + std::to_string(seed));

  auto checkRun = [&](const char* when) {
    for (const auto& a : archives) {
      SCOPED_TRACE(std::string(when) + " " + a.name);
      const std::string held = local.read(a.name);
      EXPECT_TRUE(held == a.bytes.substr(0, held.size())) << "bytes the CDN never sent";
    }
  };
  auto heldSizes = [&] {
    std::vector<int64_t> sizes;
    for (const auto& a : archives) sizes.push_back(local.size(a.name));
    return sizes;
  };
  int midFileResumes = 0;  // restarts whose first GET of a file did not begin at 0
  auto checkResume = [&](const std::vector<int64_t>& before, int run) {
    for (std::size_t i = 0; i < archives.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(run) + " " + archives[i].name);
      std::vector<std::string> ranges;
      for (const auto& r : cdn.requestsFor("/" + archives[i].url)) {
        if (r.method == "GET") ranges.push_back(r.range);
      }
      const std::string expected =
          expectedResumeRange(before[i], int64_t(archives[i].bytes.size()));
      if (expected.empty()) {
        EXPECT_TRUE(ranges.empty()) << "a complete file was fetched again";
      } else if (!ranges.empty()) {
        EXPECT_EQ(ranges.front(), expected);
        if (!eng::startsWith(expected, "bytes=0-")) ++midFileResumes;
      }
    }
  };

  auto waitForFirstGet = [&](test::HarnessProcess& harness) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end && harness.running()) {
      for (const auto& r : cdn.requests()) {
        if (r.method == "GET" && !r.range.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };

  for (int run = 0; run < 10; ++run) {
    const std::vector<int64_t> before = heldSizes();
    cdn.clearLog();
    test::HarnessProcess harness(ZL_DOWNLOAD_HARNESS, args, local.file("run.out"));
    // The moment counts from the run's first GET (or from 3 s, or its end, when the run sends
    // none), so a slow start, as under the sanitizers, does not push every kill before the first
    // chunk.
    waitForFirstGet(harness);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    harness.kill();
    checkRun("after a kill");
    checkResume(before, run);
  }

  const std::vector<int64_t> before = heldSizes();
  cdn.clearLog();
  test::HarnessProcess harness(ZL_DOWNLOAD_HARNESS, args, local.file("run.out"));
  ASSERT_EQ(harness.wait(std::chrono::seconds(60)), 0) << harness.output();
  checkResume(before, 10);
  EXPECT_GT(midFileResumes, 0) << "no restart resumed inside a file; the kills missed the chunks";
  for (const auto& a : archives) {
    EXPECT_TRUE(local.read(a.name) == a.bytes) << a.name << " differs from the CDN's file";
    EXPECT_NE(harness.output().find("DONE " + a.url + " 1 "), std::string::npos);
  }
}

}  // namespace
