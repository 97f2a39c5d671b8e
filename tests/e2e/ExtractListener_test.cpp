// ExtractListener.bat of the staged root: it waits for the self-updater to exit, then applies
// the self-updater's package with the root's 7-Zip and deletes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "engine/core/Files.h"
#include "tests/e2e/StagedRoot.h"

namespace {

using eng::os::WaitResult;

// The name occurs twice in the paths below: the outer folder holds the self-updater's executable,
// the inner one is its project folder with Content and Saved.
constexpr const char* kListenerDir = "ZelanLauncherListener";
constexpr const char* kArchive =
    "ZelanLauncherListener/ZelanLauncherListener/Saved/PersistentDownloadDir/TempPatch/"
    "ZelanLauncherListener.7z";
constexpr const char* kLog =
    "ZelanLauncherListener/ZelanLauncherListener/Saved/Logs/ExtractListener.log";

// Makes a .7z of the files below scratch/<name>/ at the staged archive path.
void makeListenerPackage(e2e::StagedRoot& staged, const std::string& name) {
  // 7-Zip runs inside the package folder and packs ".", so entries are stored relative to it:
  // scratch/package/ZelanLauncherListener.exe becomes ZelanLauncherListener.exe in the archive.
  const std::string src = staged.scratch().file(name);
  const std::string archive = staged.path(kArchive);
  // This is the folder part of kArchive spelled out again, so the two have to change together.
  ASSERT_TRUE(eng::files::makeDirs(staged.path(kListenerDir) + "/ZelanLauncherListener/Saved/"
                                                               "PersistentDownloadDir/TempPatch"));
  eng::os::SpawnOptions in;
  in.workingDir = src;
  in.captureOutput = true;
  const auto made = eng::os::runToCompletion({"7zz", "a", "-t7z", archive, "."}, 60.0, in);
  ASSERT_EQ(made.exitCode, 0) << made.output;
}

// The package has to stay untouched while a process runs from the self-updater's path; ending that
// process is what lets the script go on. The checks before the kill cover the waiting state, those
// after it the applied package.
TEST(ExtractListener, WaitsForTheSelfUpdaterToExitThenAppliesItsPackageAndDeletesIt) {
  e2e::StagedRoot staged;
  ASSERT_TRUE(staged.ok()) << staged.installOutput();
  const std::string exe = staged.path("ZelanLauncherListener/ZelanLauncherListener.exe");

  // The package: a new program file and a new project file of the self-updater.
  const std::string program = test::randomBytes(40000, 11);
  const std::string pak = test::randomBytes(30000, 12);
  staged.scratch().write("package/ZelanLauncherListener.exe", program);
  staged.scratch().write("package/ZelanLauncherListener/Content/Paks/Listener_1_P.pak", pak);
  makeListenerPackage(staged, "package");
  // Kept to show later that the waiting script has not altered the package.
  const std::string archiveBytes = test::readFile(staged.path(kArchive));

  // A running "self-updater": a copy of sleep at the self-updater's path.
  ASSERT_TRUE(eng::files::copy("/usr/bin/sleep", exe));
  ::chmod(exe.c_str(), 0755);
  auto listener = staged.start({exe, "120"});
  ASSERT_TRUE(listener);

  auto script = staged.start({"/bin/sh", staged.path("ExtractListener.bat")});
  ASSERT_TRUE(script);
  // Seeing this line first proves that the script has reached its wait. Without it, the three
  // checks below could pass merely because the script had not got that far.
  ASSERT_TRUE(staged.waitForText(staged.path(kLog), "Waiting for the self-updater to exit", 20.0))
      << test::readFile(staged.path(kLog));
  EXPECT_TRUE(script->isRunning());
  EXPECT_EQ(test::readFile(staged.path(kArchive)), archiveBytes);
  EXPECT_NE(test::readFile(exe), program);

  // The self-updater's end is confirmed before the script is waited for, so a timeout of the
  // script cannot stem from a process that was still alive.
  listener->sendSignal(SIGKILL);
  ASSERT_EQ(listener->wait(10.0), WaitResult::Exited);
  ASSERT_EQ(script->wait(30.0 * e2e::kSlow), WaitResult::Exited);
  EXPECT_EQ(script->exitCode(), 0) << test::readFile(staged.path(kLog));
  EXPECT_EQ(test::readFile(exe), program);
  EXPECT_EQ(test::readFile(staged.path(
                "ZelanLauncherListener/ZelanLauncherListener/Content/Paks/Listener_1_P.pak")),
            pak);
  EXPECT_FALSE(eng::files::exists(staged.path(kArchive)));
  EXPECT_NE(test::readFile(staged.path(kLog)).find("Self-updater package applied"),
            std::string::npos);
}

// A failed unpacking must give exit code 1 and leave the archive byte for byte, so that a later
// run finds it again. Having no package at all counts as success, with exit code 0.
TEST(ExtractListener, ADamagedPackageFailsAndStaysForALaterRun) {
  e2e::StagedRoot staged;
  ASSERT_TRUE(staged.ok()) << staged.installOutput();
  staged.scratch().write("package/ZelanLauncherListener/Content/New.txt",
                         test::randomBytes(50000, 5));
  makeListenerPackage(staged, "package");
  std::string bytes = test::readFile(staged.path(kArchive));
  ASSERT_GT(bytes.size(), 1000u);
  // Random bytes hardly compress, so the archive holds roughly 50000 bytes. Cutting it in half
  // removes much of the packed data and also the index, which the 7z format keeps at the end.
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(eng::files::writeAtomic(staged.path(kArchive), bytes));

  auto script = staged.start({"/bin/sh", staged.path("ExtractListener.bat")});
  ASSERT_TRUE(script);
  ASSERT_EQ(script->wait(30.0 * e2e::kSlow), WaitResult::Exited);
  EXPECT_EQ(script->exitCode(), 1);
  EXPECT_EQ(test::readFile(staged.path(kArchive)), bytes);
  EXPECT_FALSE(eng::files::exists(
      staged.path("ZelanLauncherListener/ZelanLauncherListener/Content/New.txt")));
  EXPECT_NE(test::readFile(staged.path(kLog)).find("Unpacking failed"), std::string::npos);

  // Without a package there is nothing to do.
  ASSERT_TRUE(eng::files::remove(staged.path(kArchive)));
  auto again = staged.start({"/bin/sh", staged.path("ExtractListener.bat")});
  ASSERT_TRUE(again);
  ASSERT_EQ(again->wait(30.0 * e2e::kSlow), WaitResult::Exited);
  EXPECT_EQ(again->exitCode(), 0);
}

}  // namespace
