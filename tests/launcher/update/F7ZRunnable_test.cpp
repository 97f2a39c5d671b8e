#include "launcher/update/F7ZRunnable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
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

  // Replaces the archiver with a shell script (its arguments are ignored).
  void UseScriptArchiver(const std::string& body) {
    eng::files::remove(job.ArchiverPath);
    dir.write("7-Zip/7z.exe", "#!/bin/sh\n" + body + "\n");
    chmod(job.ArchiverPath.c_str(), 0755);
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

// More archives than digest helpers: every staged ".7z" file (whatever the case of its
// extension) is hashed exactly once and counted 1, 2, ... before anything is unpacked, and one
// bad digest among them still keeps every archive packed.
TEST(F7ZRunnable, ManyStagedArchivesAreAllHashedBeforeAnyIsUnpacked) {
  struct Case {
    const char* what;
    int corrupt;  // index of the archive whose bytes no longer match its record, -1 for none
  };
  for (const Case c : {Case{"all good", -1}, Case{"the fifth corrupt", 4}}) {
    FExtractionFixture f;
    constexpr int kArchives = 9;
    std::vector<FString> names;
    for (int i = 0; i < kArchives; ++i) {
      const std::string src = "src" + std::to_string(i);
      f.dir.writeRandom(src + "/f" + std::to_string(i) + ".bin", 20000 + i, 10 + i);
      names.push_back("P" + std::to_string(i) + (i == 2 ? ".7Z" : ".7z"));
      f.Stage(src, names.back());
    }
    f.dir.write("Game/TempPath/TempGameFiles/notes.txt", "not an archive");
    if (c.corrupt >= 0) {
      const std::string bad = f.job.StagingFolder + "/" + names[c.corrupt];
      std::string bytes = test::readFile(bad);
      bytes[bytes.size() / 2] ^= 0x5A;
      eng::files::writeAtomic(bad, bytes);
    }
    const FExtractionOutcome outcome = f.Run();
    ASSERT_GE(f.percentages.size(), std::size_t(kArchives)) << c.what;
    for (int i = 0; i < kArchives; ++i) EXPECT_EQ(f.percentages[i], i + 1) << c.what;
    if (c.corrupt < 0) {
      EXPECT_EQ(outcome.Result, EExtractionResult::Succeeded) << c.what;
      EXPECT_EQ(outcome.Unpacked, names) << c.what;
      for (int i = 0; i < kArchives; ++i) {
        EXPECT_TRUE(f.dir.exists("Game/f" + std::to_string(i) + ".bin")) << c.what << i;
      }
    } else {
      EXPECT_EQ(outcome.Result, EExtractionResult::CheckFailed) << c.what;
      EXPECT_EQ(f.percentages.size(), std::size_t(kArchives)) << c.what;  // no unpack step
      for (int i = 0; i < kArchives; ++i) {
        EXPECT_FALSE(f.dir.exists("Game/f" + std::to_string(i) + ".bin")) << c.what << i;
      }
    }
  }
}

// The run moves to the next archive as soon as the archiver has ended, not at the next look at
// it: eight small archives take a fraction of the half-second progress period each.
TEST(F7ZRunnable, EachArchiveFollowsTheEndOfThePreviousArchiverAtOnce) {
  FExtractionFixture f;
  constexpr int kArchives = 8;
  for (int i = 0; i < kArchives; ++i) {
    const std::string src = "src" + std::to_string(i);
    f.dir.writeRandom(src + "/f" + std::to_string(i) + ".bin", 1000, 30 + i);
    f.Stage(src, "A" + std::to_string(i) + ".7z");
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.Run().Result, EExtractionResult::Succeeded);
  // Waking only every half second would take 4 s at least.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  for (int i = 0; i < kArchives; ++i)
    EXPECT_TRUE(f.dir.exists("Game/f" + std::to_string(i) + ".bin"));
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Archivers that print, close their output or leave a process behind: what the run shows, logs
// and reports.
TEST(F7ZRunnable, ArchiverOutputDrivesProgressAndTheFailureLine) {
  struct Case {
    const char* what;
    const char* script;
    EExtractionResult result;
    std::vector<int32_t> percentages;  // after the digest's 1
    const char* logged;                // in the failure line, "" for none
  };
  const Case cases[] = {
      // Tokens within one half second show once, with the last of them.
      {"paced progress",
       "printf ' 10%%'; printf ' 20%%'; printf ' 30%%'; sleep 1; "
       "printf '\\b\\b\\b\\b 90%%'; sleep 1; exit 0",
       EExtractionResult::Succeeded,
       {20, 44, 92, 100},
       ""},
      // What is printed right before the end is read and logged with the exit code.
      {"error text at the end",
       "printf ' 50%%'; echo 'ERROR: Data Error : a.pak' >&2; exit 2",
       EExtractionResult::ArchiverFailed,
       {20, 60},
       "错误代码：2  50%ERROR: Data Error : a.pak"},
      // Output closed long before the end: the run waits for the end without spinning.
      {"output closed early",
       "exec >/dev/null 2>&1; sleep 1; exit 0",
       EExtractionResult::Succeeded,
       {20, 100},
       ""},
      // A process left behind holds the pipe open: the archiver's end is what counts.
      {"pipe held by a leftover", "sleep 5 & exit 0", EExtractionResult::Succeeded, {20, 100}, ""},
  };
  for (const Case& c : cases) {
    FExtractionFixture f;
    f.dir.writeRandom("src/a.bin", 5000, 1);
    f.Stage("src", "A.7z");
    f.UseScriptArchiver(c.script);
    eng::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const FExtractionOutcome outcome = f.Run();
    EXPECT_LT(ThreadCpuSeconds() - cpuStart, 0.5) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.what;
    EXPECT_EQ(outcome.Result, c.result) << c.what;
    ASSERT_FALSE(f.percentages.empty()) << c.what;
    EXPECT_EQ(std::vector<int32_t>(f.percentages.begin() + 1, f.percentages.end()), c.percentages)
        << c.what;
    if (*c.logged) {
      EXPECT_EQ(log.count(c.logged), 1u) << c.what;
      EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/A.7z")) << c.what;
    } else {
      EXPECT_FALSE(f.dir.exists("Game/TempPath/TempGameFiles/A.7z")) << c.what;
    }
  }
}

// Unpacked archives are gone by the time the outcome is reported, on success and when a later
// archive fails; the failed one stays.
TEST(F7ZRunnable, UnpackedArchivesAreDeletedBeforeTheOutcomeIsReported) {
  for (const bool secondFails : {false, true}) {
    FExtractionFixture f;
    f.dir.writeRandom("src1/a.bin", 3 << 20, 1);
    f.dir.writeRandom("src2/b.bin", 5000, 2);
    f.Stage("src1", "First.7z");
    f.Stage("src2", "Second.7z");
    if (secondFails) {
      const std::string second = f.job.StagingFolder + "/Second.7z";
      f.dir.write("Game/TempPath/TempGameFiles/Second.7z", "this is not an archive");
      f.job.Target.GameVersionList["1"].GameVersionList.put(
          "Second.7z", FGameAssetVersionInfo{1, Md5Of(second), 22, false});
      f.job.Planned.GameVersionList["1"].GameVersionList.put(
          "Second.7z", FGameAssetVersionInfo{1, Md5Of(second), 22, false});
    }
    std::vector<bool> stagedAtReport;
    FExtractionOutcome outcome;
    F7ZRunnable runnable(
        f.job, [](int32_t) {}, [](const FString&, const FString&) {},
        [&](FExtractionOutcome o) {
          stagedAtReport = {f.dir.exists("Game/TempPath/TempGameFiles/First.7z"),
                            f.dir.exists("Game/TempPath/TempGameFiles/Second.7z")};
          outcome = std::move(o);
        });
    runnable.Run();
    EXPECT_EQ(outcome.Result,
              secondFails ? EExtractionResult::ArchiverFailed : EExtractionResult::Succeeded);
    EXPECT_EQ(outcome.Unpacked.front(), "First.7z");
    EXPECT_EQ(stagedAtReport, (std::vector<bool>{false, secondFails})) << secondFails;
  }
}

// A run stopped before it begins hashes nothing, unpacks nothing and reports nothing.
TEST(F7ZRunnable, StoppedBeforeTheDigestLeavesEverythingAsItWas) {
  FExtractionFixture f;
  for (int i = 0; i < 3; ++i) {
    const std::string src = "src" + std::to_string(i);
    f.dir.writeRandom(src + "/f.bin", 5000, 40 + i);
    f.Stage(src, "S" + std::to_string(i) + ".7z");
  }
  std::vector<int32_t> shown;
  bool reported = false;
  F7ZRunnable runnable(
      f.job, [&](int32_t p) { shown.push_back(p); }, [](const FString&, const FString&) {},
      [&](FExtractionOutcome) { reported = true; });
  runnable.Stop();
  runnable.Run();
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(reported);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/S" + std::to_string(i) + ".7z"));
  }
  EXPECT_FALSE(f.dir.exists("Game/f.bin"));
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
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // it sleeps 30 s
  EXPECT_FALSE(reported);
  EXPECT_TRUE(f.dir.exists("Game/TempPath/TempGameFiles/A.7z"));
}

}  // namespace
