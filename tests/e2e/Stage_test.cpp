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

constexpr const char* kSettings = "Config/DefaultLauncherDeveloperSettings.ini";
constexpr const char* kSection = "/Script/ZelanLauncher.LauncherDeveloperSettings";

// Runs the staged launcher until it has logged its version settings, then ends it.
std::string versionLineOfARun(e2e::StagedRoot& staged) {
  const std::string log = staged.path("ZelanLauncher/Saved/Logs/ZelanLauncher.log");
  eng::files::remove(log);
  auto launcher = staged.start({staged.path("ZelanLauncher.exe"), "-ForceOpen"});
  if (!launcher) return {};
  EXPECT_TRUE(staged.waitForText(log, "Launcher version", 30.0)) << test::readFile(log);
  launcher->sendSignal(SIGTERM);
  EXPECT_EQ(launcher->wait(20.0 * e2e::kSlow), WaitResult::Exited);
  const std::string text = test::readFile(log);
  const std::size_t at = text.find("Launcher version");
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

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

  EXPECT_EQ(versionLineOfARun(staged), "Launcher version , patch version 0");

  // A patch pak with the next version's settings, and a stale loose file that it must override.
  std::string shipped;
  ASSERT_TRUE(base->read(kSettings, shipped));
  std::string next;
  for (const std::string& line : eng::split(shipped, "\n", true)) {
    if (line.starts_with("PatchVersion=")) {
      next += "PatchVersion=1000002\n";
    } else if (line.starts_with("LauncherVersion=")) {
      next += "LauncherVersion=1.0.2\n";
    } else {
      next += line + "\n";
    }
  }
  ASSERT_NE(next.find(kSection), std::string::npos);
  ASSERT_TRUE(test::writePak(staged.path("ZelanLauncher/Content/Paks/pakchunk0_s1_100000200_P.pak"),
                             {{kSettings, next}}));
  ASSERT_TRUE(eng::files::writeAtomic(
      staged.path("ZelanLauncher/" + std::string(kSettings)),
      std::string("[") + kSection + "]\nPatchVersion=999\nLauncherVersion=loose\n"));

  EXPECT_EQ(versionLineOfARun(staged), "Launcher version 1.0.2, patch version 1000002");
}

}  // namespace
