// The repeated search of a watcher: what each pass reads and finds, on a scripted process table,
// and on the real /proc with a real child process.
#include "engine/os/ProcessFinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

namespace eng::os {
namespace {

// A process table the test edits between passes; it counts the names read per pid.
struct ScriptedTable {
  std::map<int, std::string> processes;
  std::map<int, int> reads;

  ProcessFinder::Source source() {
    return {[this] {
              std::vector<int> pids;
              for (const auto& [pid, name] : processes) pids.push_back(pid);
              return pids;
            },
            [this](int pid) {
              ++reads[pid];
              auto it = processes.find(pid);
              return it == processes.end() ? std::string() : it->second;
            }};
  }
};

std::vector<int> pidsOf(const std::vector<ProcessInfo>& found) {
  std::vector<int> pids;
  for (const auto& p : found) pids.push_back(p.pid);
  return pids;
}

TEST(ProcessFinderTest, ReadsOnlyNewPidsAndFindsWhatChangesItsProgramAtTheNextFullPass) {
  ScriptedTable table;
  table.processes = {{1, "init"}, {50, "bash"}, {51, ""} /* a kernel thread */};
  ProcessFinder finder("Zelan.exe", /*fullPassEvery=*/5, table.source());

  struct Pass {
    const char* what;
    std::function<void()> change;
    std::vector<int> found;
    std::map<int, int> readsAfter;  // names read per pid so far
  };
  const Pass passes[] = {
      {"first pass reads everything", [] {}, {}, {{1, 1}, {50, 1}, {51, 1}}},
      {"second pass reads each pid once more", [] {}, {}, {{1, 2}, {50, 2}, {51, 2}}},
      {"known pids are no longer read", [] {}, {}, {{1, 2}, {50, 2}, {51, 2}}},
      {"a new game process is read and found",
       [&] { table.processes[60] = "ZELAN.EXE"; },
       {60},
       {{1, 2}, {50, 2}, {51, 2}, {60, 1}}},
      {"a running game is read on every pass", [] {}, {60}, {{1, 2}, {50, 2}, {51, 2}, {60, 2}}},
      {"a known pid that runs the game now is found at the full pass (6th)",
       [&] { table.processes[50] = "Zelan.exe"; },
       {50, 60},
       {{1, 3}, {50, 3}, {51, 3}, {60, 3}}},
      {"a pid that left and came back is read again",
       [&] {
         table.processes.erase(1);
         finder.find();  // pass 7: 1 is gone
         table.processes[1] = "Zelan.exe";
       },
       {1, 50, 60},
       {{1, 4}, {50, 5}, {51, 3}, {60, 5}}},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.what);
    p.change();
    EXPECT_EQ(pidsOf(finder.find()), p.found);
    EXPECT_EQ(table.reads, p.readsAfter);
  }
}

TEST(ProcessFinderTest, FindsARealChildProcessByItsName) {
  // A real process started after the finder's first passes, among this machine's processes.
  ProcessFinder finder("sleep");
  finder.find();
  finder.find();
  ChildProcess child;
  SpawnOptions options;
  ASSERT_TRUE(child.start({"/bin/sleep", "30"}, options));
  std::vector<ProcessInfo> found;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    found = finder.find();
    for (const auto& p : found) seen = seen || p.pid == child.pid();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(seen) << "the child's pid is found by its name";
  child.sendSignal(SIGKILL);
  child.wait();
}

}  // namespace
}  // namespace eng::os
