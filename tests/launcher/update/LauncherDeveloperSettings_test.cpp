/*
 * Checks the launcher's stored settings in three situations: no configuration files at all,
 * shipped defaults followed by a save and a reload, and a worker thread reading the install folder
 * while the main thread changes it. Each test creates a TempLauncherRoot before fetching the
 * settings, because its constructor redirects the paths and resets the shared settings objects
 * that the accessor hands out.
 */
#include "launcher/update/LauncherDeveloperSettings.h"

#include "engine/core/Config.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/TempLauncherRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

TEST(LauncherDeveloperSettings, FreshInstallWithoutConfigurationHasTheCodeDefaults) {
  TempLauncherRoot root;
  const ULauncherDeveloperSettings& s = *GetDeveloperSettings();
  EXPECT_EQ(s.section(), "/Script/ZelanLauncher.LauncherDeveloperSettings");
  EXPECT_EQ(s.configName(), "LauncherDeveloperSettings");
  EXPECT_EQ(s.PatchVersion, 0);
  EXPECT_EQ(s.PatchKey, -1);
  EXPECT_FLOAT_EQ(s.CheckUpdateIntervalTime, 21600.0f);
  EXPECT_EQ(s.CurrentZipSize, 2619930050ull);
  EXPECT_EQ(s.CurrentPreDownloadZipSize, 2619930050ull);
  EXPECT_EQ(s.DownloadSpeed, 0);
  EXPECT_TRUE(s.bOpenWhenGameExit);
  EXPECT_TRUE(s.bFirstOpenGame);
  for (bool flag : {s.bAutoSetup, s.bExitWhenClose, s.bFirstOpen, s.bShowLogInShipping,
                    s.bNoMoreRestrictions, s.bStartDX11}) {
    EXPECT_FALSE(flag);
  }
  for (const FString* text :
       {&s.GameLocation, &s.LauncherVersion, &s.GameVersion, &s.CurrentGameVersion, &s.HotSpotUrl,
        &s.OfficalUrl, &s.GlobalOfficalUrl}) {
    EXPECT_EQ(*text, "");
  }
  EXPECT_EQ(*s.GetGameLocationSnapshot(), "");
  // The accessor hands out the one default object.
  EXPECT_EQ(GetDeveloperSettings(), &eng::getMutableDefault<ULauncherDeveloperSettings>());
}

TEST(LauncherDeveloperSettings, ShippedDefaultsAgreeWithCodeAndSavedChangesSurviveARestart) {
  TempLauncherRoot root;
  // The shipped file has to be in place before the first GetDeveloperSettings() call below, since
  // the settings take their values from the files when they are created.
  root.installShippedConfig("DefaultLauncherDeveloperSettings.ini");
  {
    ULauncherDeveloperSettings* s = GetDeveloperSettings();
    EXPECT_EQ(s->PatchKey, -1);
    EXPECT_EQ(s->CurrentZipSize, 2619930050ull);
    EXPECT_FLOAT_EQ(s->CheckUpdateIntervalTime, 21600.0f);
    EXPECT_TRUE(s->bFirstOpenGame);
    s->SetGameLocation("/games/Marl Game");
    s->bExitWhenClose = true;
    s->GameVersion = "1.2.3.4";
    // 123 differs from the shipped 2619930050, so this value belongs in the saved copy, unlike
    // PatchKey, which keeps its default of -1.
    s->CurrentZipSize = 123;
    ASSERT_TRUE(s->saveConfig());
  }
  const std::string saved =
      root.dir().read("ZelanLauncher/Saved/Config/Linux/LauncherDeveloperSettings.ini");
  EXPECT_NE(saved.find("bExitWhenClose=True"), std::string::npos) << saved;
  EXPECT_NE(saved.find("GameLocation=/games/Marl Game"), std::string::npos) << saved;
  // Values equal to the shipped defaults stay out of the saved copy.
  EXPECT_EQ(saved.find("PatchKey"), std::string::npos) << saved;

  // Without this reset the checks below would only read back the values still in memory; after it
  // they depend on the shipped file plus the saved copy.
  eng::resetAllSettingsDefaults();  // the next run
  const ULauncherDeveloperSettings* s = GetDeveloperSettings();
  EXPECT_TRUE(s->bExitWhenClose);
  EXPECT_EQ(s->GameVersion, "1.2.3.4");
  EXPECT_EQ(s->CurrentZipSize, 123u);
  EXPECT_EQ(s->PatchKey, -1);
  // The loaded install folder is what the path functions see.
  EXPECT_EQ(UCommonFunctionLibrary::GetGameLocation(), "/games/Marl Game");
}

TEST(LauncherDeveloperSettings, WorkerReadsOfGameLocationSeeWholeValuesWhileTheMainThreadSetsIt) {
  TempLauncherRoot root;
  ULauncherDeveloperSettings* s = GetDeveloperSettings();
  // The empty text is included because the reader may run before the first write. The two paths
  // differ greatly in length, so a half-written value would not match an entry.
  const std::set<std::string> written = {"", "/a/short", "/a/much/longer/game/folder/path/x"};
  std::atomic<bool> stop{false};
  std::atomic<int> foreign{0};
  std::thread reader([&] {
    while (!stop) {
      if (!written.count(UCommonFunctionLibrary::GetGameLocation())) {
        ++foreign;
      }
    }
  });
  for (int i = 0; i < 20000; ++i) {
    // Even steps write the long path and odd ones the short path, so consecutive writes always
    // change the value and its length.
    s->SetGameLocation(i % 2 ? "/a/short" : "/a/much/longer/game/folder/path/x");
  }
  stop = true;
  reader.join();
  EXPECT_EQ(foreign.load(), 0);
  // One call has to update both the plain field and the value that the path functions read, which
  // the next two checks confirm.
  s->SetGameLocation("/x");
  EXPECT_EQ(s->GameLocation, "/x");
  EXPECT_EQ(UCommonFunctionLibrary::GetGameVersionFilePath(), "/x/BaseVersion.json");
}
