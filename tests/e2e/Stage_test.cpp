// The staged launcher reads its shipped settings through its mounted paks: a patch pak changes
// the version settings without any loose file.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/PakFile.h"
#include "engine/core/Strings.h"
#include "tests/e2e/StagedRoot.h"
#include "tests/support/PakWriter.h"

namespace {

using eng::os::WaitResult;

constexpr const char* kSettings = e2e::kLauncherSettingsEntry;
constexpr const char* kSection = "/Script/ZelanLauncher.LauncherDeveloperSettings";

TEST(StagedLauncher, ShipsItsConfigInABasePakAndAPatchPakChangesItsVersionSettings) {
  e2e::StagedRoot staged;
  ASSERT_TRUE(staged.ok()) << staged.installOutput();
  const std::string basePak =
      staged.path("ZelanLauncher/Content/Paks/ZelanLauncher-WindowsNoEditor.pak");
  auto base = eng::PakFile::open(basePak);
  ASSERT_TRUE(base);
  EXPECT_TRUE(base->contains(kSettings));
  EXPECT_TRUE(base->contains("Config/CDNWeight.json"));
  EXPECT_TRUE(base->contains("Content/Icons/TrayIcon.png"));
  EXPECT_FALSE(eng::files::exists(staged.path("ZelanLauncher/" + std::string(kSettings))));
  EXPECT_TRUE(eng::files::exists(staged.path("ExtractListener.bat")));
  EXPECT_TRUE(eng::files::exists(staged.path("7-Zip/7z.exe")));

  EXPECT_EQ(staged.launcherVersionLine(), "Launcher version , patch version 0");

  // A patch pak with the next version's settings, and a stale loose file that it must override.
  std::string shipped;
  ASSERT_TRUE(base->read(kSettings, shipped));
  const std::string next = e2e::withVersionSettings(shipped, 1000002, "1.0.2");
  ASSERT_NE(next.find(kSection), std::string::npos);
  ASSERT_TRUE(test::writePak(staged.path("ZelanLauncher/Content/Paks/pakchunk0_s1_100000200_P.pak"),
                             {{kSettings, next}}));
  ASSERT_TRUE(eng::files::writeAtomic(
      staged.path("ZelanLauncher/" + std::string(kSettings)),
      std::string("[") + kSection + "]\nPatchVersion=999\nLauncherVersion=loose\n"));

  EXPECT_EQ(staged.launcherVersionLine(), "Launcher version 1.0.2, patch version 1000002");
}

}  // namespace
