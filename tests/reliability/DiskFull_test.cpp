// A full disk during a download and during an extraction.
//
// Where the machine allows it, the harness runs in a user and mount namespace of its own
// (`unshare -rm`) with its folders on a small tmpfs, so a write fails with ENOSPC exactly like
// on a full disk. The shell step of that namespace mounts the tmpfs on an empty folder, copies
// the prepared tree in, runs the harness on the copy and copies the tree out again before the
// namespace (and its tmpfs) ends, so the test checks from outside what the full disk held. Where
// user namespaces or the mount are forbidden (some CI machines), the harness runs under a
// file-size limit (RLIMIT_FSIZE) instead, which fails a write past the limit with EFBIG. The
// test prints which form ran; both forms check the same outcome.
//
// Download: the second chunk's write fails. The download must fail with the write code 3, the
// installed game and its record beside the staging folder must stay as they were, the staged file
// may hold only bytes of the remote file, and a later run with room resumes after the whole chunk
// that was written and completes.
//
// Extraction: the archiver cannot write a file. The run must end as an archiver failure, keep the
// staged archive for the next try, leave the installed record, the installed game's files and
// everything outside the game folder alone, and a later run with room must leave the game equal
// to the archive's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The namespace step: mounts a tmpfs of "$1" bytes on the empty folder "$2", copies the tree "$3"
// into it, runs the rest of the arguments (the harness) and copies the tmpfs out to "$4". Exit
// status: the harness's, or 90-92 when the mount or a copy failed.
constexpr const char* kFullDiskScript = R"(size=$1 mnt=$2 in=$3 out=$4
shift 4
mount -t tmpfs -o "size=$size" none "$mnt" || exit 90
cp -a "$in/." "$mnt/" || exit 91
"$@"
rc=$?
cp -a "$mnt/." "$out/" || exit 92
exit $rc)";

// True when this machine lets the test mount a tmpfs in a user and mount namespace of its own.
// ZL_DISK_FULL_FORM=rlimit in the environment picks the file-size limit anyway (to run the form a
// machine without user namespaces runs).
bool TmpfsNamespaceAvailable() {
  static const bool available = [] {
    const char* form = std::getenv("ZL_DISK_FULL_FORM");
    if (form && std::string(form) == "rlimit") return false;
    test::TempDir probe;
    std::filesystem::create_directories(probe.file("mnt"));
    const std::string cmd =
        "/usr/bin/unshare -rm sh -c 'mount -t tmpfs -o size=1m none \"$1\"' sh '" +
        probe.file("mnt") + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }();
  return available;
}

// Says which form of a full disk this test run uses.
void ReportForm(bool tmpfs) {
  const char* form = tmpfs ? "size-limited tmpfs in a user namespace (ENOSPC)"
                           : "file-size limit, RLIMIT_FSIZE (EFBIG): no tmpfs in a user namespace";
  std::printf("[ DISK FULL ] %s\n", form);
  std::fflush(stdout);
  ::testing::Test::RecordProperty("disk_full_form", tmpfs ? "tmpfs" : "rlimit");
}

// Runs `harness` with `args` on a full disk and returns its exit status. The tmpfs form runs it
// on a copy of `tree` that lives on a tmpfs of `bytes` and leaves the tree as it was on that disk
// in `after`; `args` name the tree as `mount` (every occurrence of `tree` is replaced). The
// rlimit form runs it on `tree` itself with writes limited to `limit` bytes per file, and `after`
// is `tree`. The harness's output is returned in `output`.
int RunOnFullDisk(const std::string& harness, std::vector<std::string> args,
                  const std::string& tree, int64_t bytes, int64_t limit, const std::string& scratch,
                  std::string& after, std::string& output) {
  const bool tmpfs = TmpfsNamespaceAvailable();
  ReportForm(tmpfs);
  std::filesystem::create_directories(scratch);
  std::vector<std::string> all;
  std::string program = harness;
  if (tmpfs) {
    const std::string mount = scratch + "/mnt";
    after = scratch + "/after";
    std::filesystem::create_directories(mount);
    std::filesystem::create_directories(after);
    for (std::string& a : args) {
      for (std::size_t at = a.find(tree); at != std::string::npos;
           at = a.find(tree, at + mount.size())) {
        a.replace(at, tree.size(), mount);
      }
    }
    program = "/usr/bin/unshare";
    all = {"-rm", "sh", "-c",  kFullDiskScript, "sh", std::to_string(bytes),
           mount, tree, after, harness};
  } else {
    after = tree;
    all = {"--file-size-limit=" + std::to_string(limit)};
  }
  all.insert(all.end(), args.begin(), args.end());
  test::HarnessProcess process(program, all, scratch + "/full.out");
  const int status = process.wait(std::chrono::seconds(60));
  output = process.output();
  return status;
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

  // Room for the installed game and 12 MiB more: the first 8 MiB chunk fits, the second does not.
  std::string after;
  std::string output;
  const int status =
      RunOnFullDisk(ZL_DOWNLOAD_HARNESS, {cdn.baseUrl(), local.file("Staging"), "Global/Game_2.7z"},
                    local.path(), 15 * MiB + 64 * 1024, 12 * MiB, logs.path(), after, output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("DONE Global/Game_2.7z 0 3\n"), std::string::npos) << output;

  std::map<std::string, std::string> onDisk = snapshot(after);
  ASSERT_EQ(onDisk.count("Staging/Game_2.7z"), 1u);
  const std::string staged = onDisk["Staging/Game_2.7z"];
  onDisk.erase("Staging/Game_2.7z");
  EXPECT_TRUE(onDisk == installed) << "a file beside the staging folder changed";
  EXPECT_GE(int64_t(staged.size()), 8 * MiB);
  EXPECT_LE(int64_t(staged.size()), 12 * MiB);
  EXPECT_TRUE(staged == bytes.substr(0, staged.size())) << "bytes the CDN never sent";

  // Room again (the staged file as the full disk left it): the download resumes after the whole
  // chunk that was written.
  if (after != local.path()) local.write("Staging/Game_2.7z", staged);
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
  const std::string archive = dir.file("Root/Launcher/Staging/Game_3.7z");
  const std::string cmd = "mkdir -p '" + dir.file("Root/Launcher/Staging") + "' && cd '" +
                          dir.file("src") + "' && /usr/bin/7zz a -bso0 -bsp0 -mx0 '" + archive +
                          "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string md5;
  ASSERT_TRUE(eng::md5File(archive, md5));
  const std::string archiveBytes = dir.read("Root/Launcher/Staging/Game_3.7z");
  dir.write("Root/Launcher/BaseVersion.json", R"({"gameVersionList":{}})");
  dir.write("Root/Game/Saved/Config/GameUserSettings.ini", "[/Script/Engine.GameUserSettings]\n");
  dir.writeRandom("Root/Other/keep.bin", 2 * MiB, 95);
  const std::map<std::string, std::string> launcherBefore = snapshot(dir.file("Root/Launcher"));
  const std::map<std::string, std::string> gameBefore = snapshot(dir.file("Root/Game"));
  const std::map<std::string, std::string> otherBefore = snapshot(dir.file("Root/Other"));
  const std::vector<std::string> args = {dir.file("Root/Launcher/Staging"), dir.file("Root/Game"),
                                         "/usr/bin/7zz", "Game_3.7z=" + md5};

  // The tree holds the 7 MiB archive and 2 MiB beside it; 4 MiB more is too little for the pak.
  std::string after;
  std::string output;
  const int status = RunOnFullDisk(ZL_EXTRACT_HARNESS, args, dir.file("Root"), 13 * MiB, 4 * MiB,
                                   dir.file("scratch"), after, output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("RESULT ArchiverFailed"), std::string::npos) << output;
  EXPECT_TRUE(snapshot(after + "/Launcher") == launcherBefore)
      << "the staged archive or the record changed";
  EXPECT_TRUE(snapshot(after + "/Other") == otherBefore);
  // The installed game's own files are as they were; what the archiver managed to write beside
  // them is overwritten by the next run.
  const std::map<std::string, std::string> gameAfter = snapshot(after + "/Game");
  for (const auto& [name, content] : gameBefore) {
    ASSERT_EQ(gameAfter.count(name), 1u) << name;
    EXPECT_TRUE(gameAfter.at(name) == content) << name;
  }

  // Room again, on the tree as the full disk left it.
  if (after != dir.file("Root")) {
    std::filesystem::remove_all(dir.file("Root"));
    std::filesystem::copy(after, dir.file("Root"), std::filesystem::copy_options::recursive);
  }
  test::HarnessProcess harness(ZL_EXTRACT_HARNESS, args, logs.file("room.out"));
  ASSERT_EQ(harness.wait(std::chrono::seconds(60)), 0) << harness.output();
  EXPECT_TRUE(dir.read("Root/Game/Content/Paks/Game-Linux.pak") == pak);
  EXPECT_TRUE(dir.read("Root/Game/Zelan.exe") == exe);
  EXPECT_EQ(dir.read("Root/Game/Saved/Config/GameUserSettings.ini"),
            "[/Script/Engine.GameUserSettings]\n");
  EXPECT_FALSE(dir.exists("Root/Launcher/Staging/Game_3.7z")) << "unpacked archives are deleted";
  EXPECT_TRUE(snapshot(dir.file("Root/Other")) == otherBefore);
}

}  // namespace
