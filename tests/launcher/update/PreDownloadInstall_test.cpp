/*
 * Checks how a finished pre-download goes from its staging folder to its final folder, and how
 * that final folder's path is derived from the settings. The install tests use a small game tree
 * on disk and block single steps to see what a failure leaves behind. The path test uses the
 * shared settings objects instead and therefore needs a TempLauncherRoot.
 */
#include "launcher/update/PreDownloadInstall.h"

#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "tests/launcher/update/TempLauncherRoot.h"
#include "tests/support/TempDir.h"

namespace {

struct PreDownloadGame {
  test::TempDir dir;
  // Declared after dir because these initializers call it; members are initialized in declaration
  // order.
  FPreDownloadFolders folders{
      dir.file("Game/TempPrePath/TempPreGameFiles"), dir.file("Game/TempPrePath/BaseVersion.json"),
      dir.file("Game/PreDownload/PreGameFiles"), dir.file("Game/PreDownload/BaseVersion.json")};
  PreDownloadGame() {
    dir.write("Game/TempPrePath/TempPreGameFiles/A.7z", "aaa");
    dir.write("Game/TempPrePath/TempPreGameFiles/B.7z", "bbb");
    dir.write("Game/TempPrePath/BaseVersion.json", "target");
  }
};

TEST(PreDownloadInstall, MovesTheArchivesWritesTheRecordThenDropsTheTarget) {
  PreDownloadGame game;
  EXPECT_EQ(InstallFinishedPreDownload(game.folders, "{\"gameVersionList\": {}}"),
            EPreDownloadInstall::Done);
  EXPECT_EQ(game.dir.read("Game/PreDownload/PreGameFiles/A.7z"), "aaa");
  EXPECT_EQ(game.dir.read("Game/PreDownload/PreGameFiles/B.7z"), "bbb");
  EXPECT_EQ(game.dir.read("Game/PreDownload/BaseVersion.json"), "{\"gameVersionList\": {}}");
  EXPECT_FALSE(eng::files::dirExists(game.folders.Staging));
  EXPECT_FALSE(game.dir.exists("Game/TempPrePath/BaseVersion.json"));
}

TEST(PreDownloadInstall, AFailureKeepsTheStagingAndTheTargetForARetry) {
  struct Case {
    const char* name;
    const char* blocker;  // a folder in the way of this path makes its step fail
    EPreDownloadInstall result;
  };
  const Case cases[] = {
      {"record cannot be written", "Game/PreDownload/BaseVersion.json",
       EPreDownloadInstall::SaveFailed},
      {"archive cannot be moved", "Game/PreDownload/PreGameFiles/B.7z",
       EPreDownloadInstall::MoveFailed},
  };
  for (const Case& c : cases) {
    // A new tree for each case, so the leftovers of one failure cannot affect the next.
    PreDownloadGame game;
    // Writing a file below the blocker path turns that path into a non-empty folder, which can be
    // neither overwritten by a file nor replaced by a move.
    game.dir.write(std::string(c.blocker) + "/inner", "x");
    EXPECT_EQ(InstallFinishedPreDownload(game.folders, "record"), c.result) << c.name;
    EXPECT_EQ(game.dir.read("Game/TempPrePath/TempPreGameFiles/A.7z"), "aaa") << c.name;
    EXPECT_EQ(game.dir.read("Game/TempPrePath/TempPreGameFiles/B.7z"), "bbb") << c.name;
    EXPECT_EQ(game.dir.read("Game/TempPrePath/BaseVersion.json"), "target") << c.name;
    // With B.7z blocked, A.7z could be moved on its own, yet it must end up in staging and not in
    // the final folder, so that a retry finds the complete set.
    EXPECT_FALSE(game.dir.exists("Game/PreDownload/PreGameFiles/A.7z")) << c.name;
  }
}

}  // namespace

// The finished pre-download folder is removed on a version mismatch; a setting that is not one
// plain folder name must never turn that into removing the game folder or anything above it.
TEST(PreDownloadInstall, FinishedFolderIsOnlyEverAPlainFolderInsideTheGameFolder) {
  TempLauncherRoot root;
  // The expected paths are built from this folder, so it must be set before the cases run.
  GetDeveloperSettings()->SetGameLocation(root.path("Game"));
  struct Case {
    const char* name;
    std::string expected;
  };
  // An empty name or "." would mean the game folder itself, ".." its parent, and the others a
  // place outside it; all of these give an empty path.
  const Case cases[] = {
      {"PreDownload", root.path("Game") + "/PreDownload"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"../Other", ""},
      {"/tmp", ""},
  };
  for (const Case& c : cases) {
    GetDownloadSettings()->PreDownLoadName = c.name;
    EXPECT_EQ(FinishedPreDownloadFolder(), c.expected) << "setting \"" << c.name << "\"";
  }
}
