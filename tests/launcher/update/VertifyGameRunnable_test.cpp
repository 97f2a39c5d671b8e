/*
 * Tests the verification worker on its own, with a recording owner in place of the subsystem and
 * no CDN. The worker tells its owner about each entry it has examined and sends one report at the
 * end, or none if it was stopped. Most tests call Run() directly, so everything happens on the
 * test's thread in a fixed order. The last two use Start() to cover the thread name, joining and
 * release during a run.
 */
#include "launcher/update/VertifyGameRunnable.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "tests/support/TempDir.h"

namespace {

// Records what a worker reports, as the update subsystem would receive it.
class RecordingOwner : public IVertifyGameOwner {
 public:
  struct Report {
    bool bAllGood;
    std::vector<FString> failed;
    std::string threadName;
  };

  void OnVertifyAssetExamined() override {
    // Counted before the callback runs, so the callback sees 1 for the first entry.
    const int n = ++examined;
    if (onExamined) onExamined(n);
  }
  void ReportVertifyResult(bool bAllGood, const std::vector<FString>& failed) override {
    // Reads the name of the calling thread, which shows where the report was made.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> lock(mutex);
    ++reportCount;
    report = Report{bAllGood, failed, name};
  }

  std::atomic<int> examined{0};
  // Runs on the worker's thread, inside the run. A test can stop or hold the worker at an exact
  // entry with it, and has to set it before the run starts.
  std::function<void(int)> onExamined;
  std::mutex mutex;
  int reportCount = 0;
  // Empty until a report arrives, so tests assert the report count before they read it.
  std::optional<Report> report;
};

// A game folder with three files and the hash list that describes it.
struct GameFolder {
  test::TempDir dir;
  FVertifyEntryMap entries;

  GameFolder() {
    Add("Zelan.exe", "exe bytes", "Base.7z");
    // 3 << 20 is 3 MiB. The fixed seeds give the same bytes in every run.
    Add("Zelan/Content/Paks/a.pak", test::randomBytes(3 << 20, 7), "Paks.7z");
    Add("Zelan/Content/Paks/b.pak", test::randomBytes(1000, 8), "Paks.7z");
  }
  void Add(const std::string& rel, const std::string& bytes, const std::string& zip) {
    dir.write(rel, bytes);
    // File and digest come from the same bytes, so the folder starts out fully valid and each test
    // breaks only what it needs.
    entries.put(rel, FVertifyEntry{zip, eng::md5Hex(bytes)});
  }
};

TEST(VertifyGameRunnable, CollectsTheArchiveOfEveryBadFileInListOrder) {
  GameFolder game;
  // Expected digests in upper case still match.
  for (auto& [path, entry] : game.entries) entry.Md5 = eng::toUpper(entry.Md5);
  game.dir.write("Zelan/Content/Paks/a.pak", "modified");                // different digest
  game.entries.put("Zelan/Missing.dll", FVertifyEntry{"Bin.7z", "00"});  // missing
  // The modified file listed a second time under another member name.
  game.entries.put("Zelan/./Content/Paks/a.pak",
                   FVertifyEntry{"Paks.7z", game.entries.find("Zelan/Content/Paks/a.pak")->Md5});

  eng::LogCapture cap;
  RecordingOwner owner;
  FVertifyGameRunnable worker(&owner, game.dir.path(), game.entries);
  EXPECT_FALSE(worker.IsDone());
  worker.Run();

  EXPECT_TRUE(worker.IsDone());
  // The three original files, the missing one and the second spelling of a.pak.
  EXPECT_EQ(owner.examined, 5);
  ASSERT_EQ(owner.reportCount, 1);
  EXPECT_FALSE(owner.report->bAllGood);
  EXPECT_EQ(owner.report->failed, (std::vector<FString>{"Paks.7z", "Bin.7z", "Paks.7z"}));
  EXPECT_EQ(cap.count("文件校验失败：Zelan/Content/Paks/a.pak"), 1u);
  EXPECT_EQ(cap.count("文件校验失败：Zelan/./Content/Paks/a.pak"), 1u);
  EXPECT_EQ(cap.count("文件不存在或读取失败：Zelan/Missing.dll"), 1u);
  // Good files are not logged one by one.
  EXPECT_EQ(cap.lines().size(), 3u);
}

TEST(VertifyGameRunnable, AllGoodAndEmptyListsReportSuccess) {
  GameFolder game;
  for (const FVertifyEntryMap& entries : {game.entries, FVertifyEntryMap{}}) {
    RecordingOwner owner;
    FVertifyGameRunnable worker(&owner, game.dir.path(), entries);
    worker.Run();
    EXPECT_EQ(owner.examined, int(entries.size()));
    ASSERT_EQ(owner.reportCount, 1);
    EXPECT_TRUE(owner.report->bAllGood);
    EXPECT_TRUE(owner.report->failed.empty());
  }
}

// On POSIX systems a folder can often be opened for reading, but the read fails. That has to count
// as a bad file, not as an empty one.
TEST(VertifyGameRunnable, AFolderInPlaceOfAFileCountsAsUnreadable) {
  GameFolder game;
  game.dir.write("Zelan/IsAFolder/inner.txt", "x");
  game.entries.put("Zelan/IsAFolder", FVertifyEntry{"Dir.7z", "00"});
  RecordingOwner owner;
  FVertifyGameRunnable worker(&owner, game.dir.path(), game.entries);
  worker.Run();
  ASSERT_EQ(owner.reportCount, 1);
  EXPECT_EQ(owner.report->failed, (std::vector<FString>{"Dir.7z"}));
}

TEST(VertifyGameRunnable, StoppedPartWayReportsNothing) {
  GameFolder game;
  RecordingOwner owner;
  FVertifyGameRunnable worker(&owner, game.dir.path(), game.entries);
  owner.onExamined = [&](int n) {
    // Called from within Run() on the same thread. The worker must notice it before the next
    // entry, so one of three files is examined.
    if (n == 1) worker.Stop();
  };
  worker.Run();
  // A stopped worker counts as done too; the last test depends on that.
  EXPECT_TRUE(worker.IsDone());
  EXPECT_EQ(owner.examined, 1);
  EXPECT_EQ(owner.reportCount, 0);
}

TEST(VertifyGameRunnable, RunsOnItsNamedThreadAndReportsFromIt) {
  GameFolder game;
  RecordingOwner owner;
  {
    FVertifyGameRunnable worker(&owner, game.dir.path(), game.entries);
    worker.Start(0);
    // After the join the worker's thread has ended, so the report can be read without the lock.
    worker.Join();
    EXPECT_TRUE(worker.IsDone());
  }
  ASSERT_EQ(owner.reportCount, 1);
  EXPECT_TRUE(owner.report->bAllGood);
  // "VertifyGameThread_0" cut to the 15 characters the system keeps.
  EXPECT_EQ(owner.report->threadName, "VertifyGameThre");
}

TEST(VertifyGameRunnable, ReleasingARunningWorkerStopsAndJoinsIt) {
  GameFolder game;
  RecordingOwner owner;
  auto worker = std::make_unique<FVertifyGameRunnable>(&owner, game.dir.path(), game.entries);
  std::promise<void> firstExamined;
  // The callback cannot go through the unique_ptr: reset() clears that pointer before it destroys
  // the worker.
  FVertifyGameRunnable* raw = worker.get();
  owner.onExamined = [&](int n) {
    // A promise can be set only once, so later entries return here.
    if (n != 1) return;
    firstExamined.set_value();
    // Hold the worker inside its first entry until the release has stopped it.
    while (!raw->IsDone()) std::this_thread::yield();
  };
  worker->Start(0);
  // Makes sure the release happens while the worker is inside its first entry.
  firstExamined.get_future().wait();
  // Stopping makes IsDone() true, which ends the callback's loop and lets the join finish. If it
  // became true only at the end of the thread, this would deadlock.
  worker.reset();  // stops and joins
  EXPECT_EQ(owner.examined, 1);
  EXPECT_EQ(owner.reportCount, 0);
}

}  // namespace
