// A full disk during a download: the harness runs under a file-size limit (RLIMIT_FSIZE), so the
// write of the second chunk fails part-way like a full disk does. The download must fail with
// the write code 3, the installed game and its record beside the staging folder must stay as
// they were, the staged file may hold only bytes of the remote file, and a later run with room
// resumes after the whole chunk that was written and completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "tests/reliability/HarnessProcess.h"
#include "tests/support/CdnServer.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int64_t MiB = 1 << 20;

// Every file below `dir` with its content.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      files[std::filesystem::relative(e.path(), dir).string()] = test::readFile(e.path().string());
    }
  }
  return files;
}

TEST(DiskFullTest, WriteFailureEndsWithCode3AndLeavesTheInstalledGameAlone) {
  test::TempDir remote;
  test::TempDir local;
  test::TempDir logs;
  test::CdnServer cdn(remote.path());
  const std::string bytes = remote.writeRandom("Global/Game_2.7z", 20 * MiB, 91);
  local.writeRandom("Game/Content/Paks/Game-Linux.pak", 3 * MiB, 92);
  local.write("Game/BaseVersion.json", R"({"gameVersionList":{}})");
  const std::map<std::string, std::string> installed = snapshot(local.path());

  {
    test::HarnessProcess harness({"--file-size-limit=" + std::to_string(12 * MiB), cdn.baseUrl(),
                                  local.file("Staging"), "Global/Game_2.7z"},
                                 logs.file("full.out"));
    EXPECT_EQ(harness.wait(std::chrono::seconds(60)), 1) << harness.output();
    EXPECT_NE(harness.output().find("DONE Global/Game_2.7z 0 3\n"), std::string::npos)
        << harness.output();
  }
  std::map<std::string, std::string> after = snapshot(local.path());
  ASSERT_EQ(after.count("Staging/Game_2.7z"), 1u);
  const std::string staged = after["Staging/Game_2.7z"];
  after.erase("Staging/Game_2.7z");
  EXPECT_TRUE(after == installed) << "a file beside the staging folder changed";
  EXPECT_GE(int64_t(staged.size()), 8 * MiB);
  EXPECT_LE(int64_t(staged.size()), 12 * MiB);
  EXPECT_TRUE(staged == bytes.substr(0, staged.size())) << "bytes the CDN never sent";

  cdn.clearLog();
  test::HarnessProcess harness({cdn.baseUrl(), local.file("Staging"), "Global/Game_2.7z"},
                               logs.file("room.out"));
  ASSERT_EQ(harness.wait(std::chrono::seconds(60)), 0) << harness.output();
  std::vector<std::string> ranges;
  for (const auto& r : cdn.requests()) {
    if (r.method == "GET") ranges.push_back(r.range);
  }
  EXPECT_EQ(ranges,
            (std::vector<std::string>{"bytes=8388608-16777215", "bytes=16777216-20971519"}));
  EXPECT_TRUE(local.read("Staging/Game_2.7z") == bytes);
}

}  // namespace
