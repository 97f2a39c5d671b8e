/*
 * Checks that the download settings have the same values with and without the shipped
 * configuration file, and that values changed during a run are still there after a save and a
 * simulated restart. Both tests work on the shared settings object, which TempLauncherRoot resets,
 * so a root is created before the object is read or changed.
 */
#include "launcher/update/LauncherDownloadSettings.h"

#include "engine/core/Config.h"
#include "tests/launcher/update/TempLauncherRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shared by the run without configuration and the run with the shipped file, so a default changed
// in just one of the two places makes one of the calls fail.
void ExpectFreshDefaults(const ULauncherDownloadSettings& s) {
  EXPECT_EQ(s.PakBranch, "Trunk");
  EXPECT_EQ(s.PreDownLoadName, "PreDownload");
  EXPECT_TRUE(s.bDebugQuillSDK);
  for (bool flag : {s.IsVARNEL, s.IsTestCdnUrl, s.bGlobalPak, s.RealCDN}) EXPECT_FALSE(flag);
  for (const FString* text :
       {&s.LauncherDownloadCDN, &s.LauncherDownloadInternalCDN, &s.LauncherDownloadInternalCDN2,
        &s.LauncherExamineCDNUrl, &s.TurnsImageInfoUrl, &s.AnnouncementInfoUrl, &s.GameDownloadCDN,
        &s.LauncherName, &s.LauncherFlag, &s.GameDownloadInternalCDN, &s.GameDownloadInternalCDN2,
        &s.GameZIPName, &s.SDKChannel, &s.DevOperationsUrl, &s.GlobalOperationsUrl,
        &s.DomesticOperationsUrl, &s.FrenchOfficalUrl}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(s.LastCleanupTime.ticks, 0);
  EXPECT_EQ(s.CleanupPatchVersion, 0);
}

}  // namespace

TEST(LauncherDownloadSettings, FreshInstallAndShippedDefaultsGiveTheSameValues) {
  {
    // This root lives in its own block because its destructor clears the root override and resets
    // the settings; it must be gone before the second root sets its own override.
    TempLauncherRoot root;
    EXPECT_EQ(GetDownloadSettings()->section(), "/Script/ZelanLauncher.LauncherDownloadSettings");
    EXPECT_EQ(GetDownloadSettings()->configName(), "LauncherDownloadSettings");
    ExpectFreshDefaults(*GetDownloadSettings());
  }
  TempLauncherRoot root;
  root.installShippedConfig("DefaultLauncherDownloadSettings.ini");
  ExpectFreshDefaults(*GetDownloadSettings());
}

// A save writes the whole class: the CDN bases chosen during the run reach the saved copy
// together with the measurement's own values.
TEST(LauncherDownloadSettings, SpeedMeasurementSaveKeepsCdnChoiceAndTimeAcrossARestart) {
  TempLauncherRoot root;
  root.installShippedConfig("DefaultLauncherDownloadSettings.ini");
  {
    ULauncherDownloadSettings* s = GetDownloadSettings();
    s->LauncherDownloadCDN = "http://cdn-a.test/base";
    s->GameDownloadCDN = "http://cdn-b.test";
    s->LastCleanupTime = eng::DateTime::fromParts(2026, 12, 1, 8, 30, 15, 0);
    s->CleanupPatchVersion = 100007;
    ASSERT_TRUE(s->saveConfig());
  }
  const std::string saved =
      root.dir().read("ZelanLauncher/Saved/Config/Linux/LauncherDownloadSettings.ini");
  EXPECT_NE(saved.find("[/Script/ZelanLauncher.LauncherDownloadSettings]"), std::string::npos);
  // Month, day, hour, minute and second are written with two digits: day 1 and hour 8 become 01
  // and 08.
  EXPECT_NE(saved.find("LastCleanupTime=2026.12.01-08.30.15"), std::string::npos) << saved;

  // Forces the values to come from the files again, so the time must survive being turned into
  // text and parsed back.
  eng::resetAllSettingsDefaults();
  const ULauncherDownloadSettings* s = GetDownloadSettings();
  EXPECT_EQ(s->LauncherDownloadCDN, "http://cdn-a.test/base");
  EXPECT_EQ(s->GameDownloadCDN, "http://cdn-b.test");
  EXPECT_EQ(s->LastCleanupTime, eng::DateTime::fromParts(2026, 12, 1, 8, 30, 15, 0));
  EXPECT_EQ(s->CleanupPatchVersion, 100007);
  // The test never changed this one, so loading the saved copy must leave the default in effect.
  EXPECT_EQ(s->PakBranch, "Trunk");
}
