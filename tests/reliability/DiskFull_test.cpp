// A full disk during a download and during an extraction. The harnesses run under a file-size
// limit (RLIMIT_FSIZE), so a write past it fails part-way like a full disk does (a size-limited
// tmpfs would need mount rights that CI does not have).
//
// Download: the second chunk's write fails. The download must fail with the write code 3, the
// installed game and its record beside the staging folder must stay as they were, the staged file
// may hold only bytes of the remote file, and a later run with room resumes after the whole chunk
// that was written and completes.
//
// Extraction: the archiver cannot write a file. The run must end as an archiver failure, keep the
// staged archive for the next try, leave the installed record and everything outside the game
// folder alone, and a later run with room must leave the game equal to the archive's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/Md5.h"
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
    test::HarnessProcess harness(ZL_DOWNLOAD_HARNESS,
                                 {"--file-size-limit=" + std::to_string(12 * MiB), cdn.baseUrl(),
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
  test::HarnessProcess harness(ZL_DOWNLOAD_HARNESS,
                               {cdn.baseUrl(), local.file("Staging"), "Global/Game_2.7z"},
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

TEST(DiskFullTest, ExtractionFailsAsAnArchiverFailureAndKeepsTheArchiveForTheNextTry) {
  test::TempDir dir;
  test::TempDir logs;
  const std::string pak = dir.writeRandom("src/Content/Paks/Game-Linux.pak", 6 * MiB, 93);
  const std::string exe = dir.writeRandom("src/Zelan.exe", MiB, 94);
  const std::string archive = dir.file("Launcher/Staging/Game_3.7z");
  const std::string cmd = "mkdir -p '" + dir.file("Launcher/Staging") + "' && cd '" +
                          dir.file("src") + "' && /usr/bin/7zz a -bso0 -bsp0 -mx0 '" + archive +
                          "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string md5;
  ASSERT_TRUE(eng::md5File(archive, md5));
  const std::string archiveBytes = dir.read("Launcher/Staging/Game_3.7z");
  dir.write("Launcher/BaseVersion.json", R"({"gameVersionList":{}})");
  dir.write("Game/Saved/Config/GameUserSettings.ini", "[/Script/Engine.GameUserSettings]\n");
  dir.writeRandom("Other/keep.bin", 2 * MiB, 95);
  const std::map<std::string, std::string> launcherBefore = snapshot(dir.file("Launcher"));
  const std::map<std::string, std::string> otherBefore = snapshot(dir.file("Other"));
  const std::vector<std::string> args = {dir.file("Launcher/Staging"), dir.file("Game"),
                                         "/usr/bin/7zz", "Game_3.7z=" + md5};

  {
    std::vector<std::string> limited = args;
    limited.insert(limited.begin(), "--file-size-limit=" + std::to_string(4 * MiB));
    test::HarnessProcess harness(ZL_EXTRACT_HARNESS, limited, logs.file("full.out"));
    EXPECT_EQ(harness.wait(std::chrono::seconds(60)), 1) << harness.output();
    EXPECT_NE(harness.output().find("RESULT ArchiverFailed"), std::string::npos)
        << harness.output();
  }
  EXPECT_TRUE(snapshot(dir.file("Launcher")) == launcherBefore)
      << "the staged archive or the record changed";
  EXPECT_TRUE(snapshot(dir.file("Other")) == otherBefore);
  EXPECT_TRUE(dir.read("Launcher/Staging/Game_3.7z") == archiveBytes);

  test::HarnessProcess harness(ZL_EXTRACT_HARNESS, args, logs.file("room.out"));
  ASSERT_EQ(harness.wait(std::chrono::seconds(60)), 0) << harness.output();
  EXPECT_TRUE(dir.read("Game/Content/Paks/Game-Linux.pak") == pak);
  EXPECT_TRUE(dir.read("Game/Zelan.exe") == exe);
  EXPECT_EQ(dir.read("Game/Saved/Config/GameUserSettings.ini"),
            "[/Script/Engine.GameUserSettings]\n");
  EXPECT_FALSE(dir.exists("Launcher/Staging/Game_3.7z")) << "unpacked archives are deleted";
  EXPECT_TRUE(snapshot(dir.file("Other")) == otherBefore);
}

}  // namespace
