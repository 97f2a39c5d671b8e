#include "launcher/update/F7ZRunnable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "engine/core/Files.h"
#include "engine/core/Md5.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a real .7z archive of the files below `dir.file(srcRel)` with the system archiver.
void MakeArchive(const test::TempDir& dir, const std::string& srcRel, const std::string& archive) {
  const std::string cmd = "cd '" + dir.file(srcRel) + "' && /usr/bin/7zz a -bso0 -bsp0 -mx1 '" +
                          archive + "' . >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::string Md5Of(const std::string& path) {
  std::string md5;
  EXPECT_TRUE(eng::md5File(path, md5)) << path;
  return md5;
}

void ExpectSameTree(const std::string& expected, const std::string& actual) {
  const auto files = eng::files::listFilesRecursive(expected);
  ASSERT_FALSE(files.empty());
  for (const std::string& rel : files) {
    EXPECT_EQ(test::readFile(actual + "/" + rel), test::readFile(expected + "/" + rel)) << rel;
  }
}

// A temp launcher with a staging folder, a game folder and the archiver link.
struct FExtractionFixture {
  test::TempDir dir;
  FExtractionJob job;
  std::mutex mutex;
  std::vector<int32_t> percentages;
  std::vector<std::pair<FString, FString>> tracks;
  std::vector<FExtractionOutcome> outcomes;

  FExtractionFixture() {
    job.StagingFolder = dir.file("Game/TempPath/TempGameFiles");
    job.GameFolder = dir.file("Game");
    job.ArchiverPath = dir.file("7-Zip/7z.exe");
    eng::files::makeDirs(job.StagingFolder);
    eng::files::makeDirs(dir.file("7-Zip"));
    symlink("/usr/bin/7zz", job.ArchiverPath.c_str());
    job.EventInfo = {false, "", "2.1.3.4", "en", 1234, eng::DateTime{}};
  }

  // Stages an archive of the tree `srcRel` as `name` and records it in the target (and plan).
  void Stage(const std::string& srcRel, const std::string& name, bool planned = true) {
    const std::string path = job.StagingFolder + "/" + name;
    MakeArchive(dir, srcRel, path);
    FGameAssetVersionInfo info{100002, eng::toUpper(Md5Of(path)), eng::files::size(path), false};
    job.Target.GameVersionList["1"].GameVersionList.put(name, info);
    if (planned) job.Planned.GameVersionList["1"].GameVersionList.put(name, info);
  }

  FExtractionOutcome Run() {
    F7ZRunnable runnable(
        job,
        [this](int32_t p) {
          std::lock_guard<std::mutex> lock(mutex);
          percentages.push_back(p);
        },
        [this](const FString& n, const FString& p) {
          std::lock_guard<std::mutex> lock(mutex);
          tracks.emplace_back(n, p);
        },
        [this](FExtractionOutcome o) {
          std::lock_guard<std::mutex> lock(mutex);
          outcomes.push_back(std::move(o));
        });
    EXPECT_TRUE(runnable.Init());
    runnable.Run();
    EXPECT_EQ(outcomes.size(), 1u);
    return outcomes.empty() ? FExtractionOutcome{} : outcomes.back();
  }
};

TEST(F7ZRunnable, UnpacksEveryStagedArchiveIntoTheGameFolder) {
  FExtractionFixture f;
  f.dir.writeRandom("src1/Zelan.exe", 300000, 1);
  f.dir.writeRandom("src1/Content/a.pak", 200000, 2);
  f.dir.writeRandom("src2/Content/b.pak", 100000, 3);
  f.Stage("src1", "Base.7z");
  f.Stage("src2", "Patch.7z");
  const FExtractionOutcome outcome = f.Run();
  EXPECT_EQ(outcome.Result, EExtractionResult::Succeeded);
  EXPECT_EQ(outcome.Unpacked, (std::vector<FString>{"Base.7z", "Patch.7z"}));
  ExpectSameTree(f.dir.file("src1"), f.job.GameFolder);
  ExpectSameTree(f.dir.file("src2"), f.job.GameFolder);
  EXPECT_FALSE(f.dir.exists("Game/TempPath/TempGameFiles/Base.7z"));
  EXPECT_FALSE(f.dir.exists("Game/TempPath/TempGameFiles/Patch.7z"));
  // Digest 1, 2, then the unpacking from 20 up to 100, never going down.
  ASSERT_GE(f.percentages.size(), 4u);
  EXPECT_EQ(f.percentages[0], 1);
  EXPECT_EQ(f.percentages[1], 2);
  EXPECT_TRUE(std::is_sorted(f.percentages.begin(), f.percentages.end()));
  EXPECT_EQ(f.percentages.back(), 100);
  EXPECT_TRUE(f.tracks.empty());  // the success event belongs to the installation
}

TEST(F7ZRunnable, DigestMismatchOrMissingArchiveClearsTheStaging) {
  struct Case {
    const char* what;
    bool plannedOnly;  // the bad archive is planned (else only in the target)
    bool missing;
  };
  for (const Case c : {Case{"planned archive corrupt", true, false},
                       Case{"target-only archive corrupt", false, false},
                       Case{"planned archive missing", true, true}}) {
    FExtractionFixture f;
    f.dir.writeRandom("src/a.bin", 5000, 1);
    f.Stage("src", "Good.7z");
    f.Stage("src", "Bad.7z", c.plannedOnly);
    const std::string bad = f.job.StagingFolder + "/Bad.7z";
    if (c.missing) {
      eng::files::remove(bad);
    } else {
      std::string bytes = test::readFile(bad);
      bytes[bytes.size() / 2] ^= 0x5A;  // same size, other content
      eng::files::writeAtomic(bad, bytes);
    }
    const FExtractionOutcome outcome = f.Run();
    EXPECT_EQ(outcome.Result, EExtractionResult::CheckFailed) << c.what;
    EXPECT_FALSE(eng::files::dirExists(f.job.StagingFolder)) << c.what;
    EXPECT_FALSE(f.dir.exists("Game/a.bin")) << c.what;  // nothing unpacked
    EXPECT_TRUE(f.tracks.empty()) << c.what;
  }
}

TEST(F7ZRunnable, MissingArchiverReportsTheFailedStart) {
  FExtractionFixture f;
  f.dir.writeRandom("src/a.bin", 5000, 1);
  f.Stage("src", "A.7z");
  eng::files::remove(f.job.ArchiverPath);
  const FExtractionOutcome outcome = f.Run();
  EXPECT_EQ(outcome.Result, EExtractionResult::ArchiverFailed);
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_EQ(f.tracks[0].first, "game_download_end");
  EXPECT_EQ(f.tracks[0].second,
            R"({"game_version":"2.1.3.4","is_success":"1","fail_reason":"Unable to start 7-Zip )"
            R"(process","download_time":0,"package_size":"1234","language":"en"})");
  EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/A.7z"));
}

TEST(F7ZRunnable, ArchiverErrorStopsTheRunAndKeepsLaterArchives) {
  FExtractionFixture f;
  f.dir.writeRandom("src/a.bin", 5000, 1);
  // "First.7z" is no archive at all, but its record MD5 matches, so only the archiver fails.
  const std::string first = f.job.StagingFolder + "/First.7z";
  f.dir.write("Game/TempPath/TempGameFiles/First.7z", "this is not an archive");
  f.job.Target.GameVersionList["1"].GameVersionList.put(
      "First.7z", FGameAssetVersionInfo{1, Md5Of(first), 22, false});
  f.Stage("src", "Second.7z");
  f.job.EventInfo.bGameUpdate = true;
  f.job.EventInfo.PackageId = "2.1.3";
  const FExtractionOutcome outcome = f.Run();
  EXPECT_EQ(outcome.Result, EExtractionResult::ArchiverFailed);
  EXPECT_TRUE(outcome.Unpacked.empty());
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_EQ(f.tracks[0].first, "gamehall_update_end");
  EXPECT_NE(f.tracks[0].second.find(R"("package_id":"2.1.3","game_version")"), std::string::npos);
  EXPECT_NE(f.tracks[0].second.find(R"("fail_reason":"UnzipFailed : 2")"), std::string::npos)
      << f.tracks[0].second;
  EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/Second.7z"));
}

TEST(F7ZRunnable, RetryAfterAPartialRunSkipsWhatWasUnpacked) {
  FExtractionFixture f;
  f.dir.writeRandom("src1/a.bin", 5000, 1);
  f.dir.writeRandom("src2/b.bin", 5000, 2);
  f.Stage("src1", "A.7z");
  f.Stage("src2", "B.7z");
  eng::files::remove(f.job.StagingFolder + "/A.7z");  // unpacked and deleted by the first run
  f.job.AlreadyUnpacked = {"a.7z"};
  const FExtractionOutcome outcome = f.Run();
  EXPECT_EQ(outcome.Result, EExtractionResult::Succeeded);
  EXPECT_EQ(outcome.Unpacked, (std::vector<FString>{"B.7z"}));
  ExpectSameTree(f.dir.file("src2"), f.job.GameFolder);
}

TEST(F7ZRunnable, EmptyTargetSucceeds) {
  FExtractionFixture f;
  EXPECT_EQ(f.Run().Result, EExtractionResult::Succeeded);
}

TEST(F7ZRunnable, StopEndsASleepingArchiverPromptly) {
  FExtractionFixture f;
  f.dir.writeRandom("src/a.bin", 5000, 1);
  f.Stage("src", "A.7z");
  eng::files::remove(f.job.ArchiverPath);
  f.dir.write("7-Zip/7z.exe", "#!/bin/sh\nexec sleep 30\n");
  chmod(f.job.ArchiverPath.c_str(), 0755);
  std::atomic<bool> reported{false};
  std::atomic<int> unpacking{0};
  auto runnable = std::make_unique<F7ZRunnable>(
      f.job, [&](int32_t p) { unpacking = p; }, [&](const FString&, const FString&) {},
      [&](FExtractionOutcome) { reported = true; });
  auto thread = std::make_unique<FExtractionThread>(std::move(runnable));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (unpacking < 20 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(unpacking, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the child runs
  bool named = false;
  for (const std::string& task : eng::files::listDir("/proc/self/task", false, true)) {
    std::ifstream comm("/proc/self/task/" + task + "/comm");
    std::string name;
    std::getline(comm, name);
    named = named || name == "F7ZThread";
  }
  EXPECT_TRUE(named) << "no thread named F7ZThread";
  const auto start = std::chrono::steady_clock::now();
  thread.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(reported);
  EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/A.7z"));
}

}  // namespace
