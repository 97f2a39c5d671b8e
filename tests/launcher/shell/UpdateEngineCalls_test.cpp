#include "launcher/shell/UpdateEngineCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stand-ins for two stages of the update engine: one with the operations, one without.
struct WithChecks {
  std::vector<std::string> calls;
  void CheckGameVersion(bool bDownloadMode) {
    calls.push_back(bDownloadMode ? "game download" : "game check");
  }
  bool CheckLauncherVersion(bool bDownloadMode) {
    calls.push_back(bDownloadMode ? "launcher download" : "launcher check");
    return true;
  }
  void SaveDownloadingGameAssetVersionFile(const FString& from, const FString& to) {
    calls.push_back("record " + from + " -> " + to);
  }
};
struct WithoutChecks {};

TEST(UpdateEngineCalls, ForwardWhenTheEngineHasTheOperationAndSkipAMissingSubsystem) {
  WithChecks update;
  EXPECT_TRUE(zelan::update::CheckLauncherVersion(&update, false));
  EXPECT_TRUE(zelan::update::CheckGameVersion(&update, false));
  EXPECT_TRUE(zelan::update::CheckGameVersion(&update, true));
  EXPECT_TRUE(zelan::update::SaveDownloadingGameAssetVersionFile(&update, "/a", "/b"));
  EXPECT_EQ(update.calls, (std::vector<std::string>{"launcher check", "game check", "game download",
                                                    "record /a -> /b"}));

  EXPECT_FALSE(zelan::update::CheckGameVersion<WithChecks>(nullptr, false));
  WithoutChecks early;
  EXPECT_FALSE(zelan::update::CheckGameVersion(&early, false));
  EXPECT_FALSE(zelan::update::CheckLauncherVersion(&early, false));
  EXPECT_FALSE(zelan::update::SaveDownloadingGameAssetVersionFile(&early, "/a", "/b"));
}

// The update engine of this build has the check-mode game check and the record hand-over, so the
// shell's calls reach it.
TEST(UpdateEngineCalls, TheUpdateSubsystemOfThisBuildIsReached) {
  static_assert(requires(UUpdateGameInstanceSubsystem * s) {
    s->SaveDownloadingGameAssetVersionFile(FString(), FString());
  });
  UUpdateGameInstanceSubsystem update;
  update.bGameChecking = true;  // a check runs: the call returns at once
  EXPECT_TRUE(zelan::update::CheckGameVersion(&update, false));
}

}  // namespace
