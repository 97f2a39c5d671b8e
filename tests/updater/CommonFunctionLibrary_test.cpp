// The self-updater's paths, URLs and the choice of the CDN base by marker files.
#include "updater/CommonFunctionLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/updater/ListenerFixture.h"
#include "updater/LauncherListenerSettings.h"

namespace {

using updater::UCommonFunctionLibrary;

// Checks the strings that the path and URL functions build from the staged project folder and the
// shared listener settings. The fixture holds one ListenerRoot for each test; its constructor sets
// the project name, the root override and default settings before the body runs, and its
// destructor resets them. A test can therefore change the settings freely without affecting the
// next one.
class ListenerPaths : public ::testing::Test {
 protected:
  listenertest::ListenerRoot Root;
};

TEST_F(ListenerPaths, FoldersHangOffTheProjectFolderAndTheRootIsThreeLevelsUp) {
  const std::string Project = Root.Project() + "/";
  const std::string Download = Project + "Saved/PersistentDownloadDir";
  // The project folder keeps its trailing slash, while the launcher root below has none. Code that
  // joins names to these results depends on that difference.
  EXPECT_EQ(UCommonFunctionLibrary::GetExeDir(), Project);
  EXPECT_EQ(UCommonFunctionLibrary::GetLauncherPath(), Root.Root());
  EXPECT_EQ(UCommonFunctionLibrary::GetLauncherPaksPath(),
            Root.Root() + "/ZelanLauncher/Content/Paks");
  EXPECT_EQ(UCommonFunctionLibrary::ProjectPersistentDownloadDir(), Download);
  EXPECT_EQ(UCommonFunctionLibrary::GetLocalTempPatchPath(), Download + "/TempPatch/");
  EXPECT_EQ(UCommonFunctionLibrary::GetLocalPatchPath(), Download + "/Patch/");
  EXPECT_EQ(UCommonFunctionLibrary::GetLocalTempVersionFilePath(),
            Download + "/TempPatch/VersionList.json");
  EXPECT_EQ(UCommonFunctionLibrary::GetLocalVersionFilePath(),
            Download + "/Patch/VersionList.json");
  EXPECT_EQ(UCommonFunctionLibrary::GetCDNSpeedFilePath(), Download + "/CDNsSpeed.json");
  EXPECT_EQ(UCommonFunctionLibrary::GetLocalNetSpeedTestFilePath(),
            Download + "/NetSpeedTestFile.txt");
}

TEST_F(ListenerPaths, RemoteAddressesFollowTheCdnAndTheBranch) {
  updater::GetListenerSettings()->CDN = "http://cdn.test/";
  EXPECT_EQ(UCommonFunctionLibrary::GetLauncherUpdateUrl(),
            "http://cdn.test/Patches/FinalPatch/Global/Launcher/Trunk/");
  EXPECT_EQ(UCommonFunctionLibrary::GetLauncherDownloadUrl(),
            "http://cdn.test/Packages/Global/WindowsNoEditor/Trunk/");
  EXPECT_EQ(UCommonFunctionLibrary::GetRemoteVersionFilePath(),
            "http://cdn.test/Patches/FinalPatch/Global/Launcher/Trunk/VersionList.json");
  updater::GetListenerSettings()->PakBranch = "Release";
  // This base has no trailing slash, unlike the first one. The update URL must still have exactly
  // one slash before "Patches", so it is added only where it is missing.
  updater::GetListenerSettings()->CDN = "http://cdn.test";
  // This result is relative: it starts at "Patches" and carries no CDN base, even though one is
  // set.
  EXPECT_EQ(UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath(),
            "Patches/FinalPatch/Global/WindowsNoEditor/Release/");
  EXPECT_EQ(UCommonFunctionLibrary::GetLauncherUpdateUrl(),
            "http://cdn.test/Patches/FinalPatch/Global/Launcher/Release/");
}

TEST_F(ListenerPaths, MarkerFilesChooseTheInternalBasesOnEveryCall) {
  auto* Settings = updater::GetListenerSettings();
  Settings->CDN = "http://real/";
  Settings->InternalCDN = "http://internal/";
  Settings->InternalCDN2 = "http://internal2/";
  const std::string Config = Root.Project() + "/Config/";
  EXPECT_EQ(UCommonFunctionLibrary::GetCDNUrl(), "http://real/");
  // The marker is empty; its presence alone switches the base.
  Root.Write("ZelanLauncherListener/ZelanLauncherListener/Config/IntervalVersion2.txt", "");
  EXPECT_EQ(UCommonFunctionLibrary::GetCDNUrl(), "http://internal2/");
  // With both markers present, IntervalVersion.txt wins over IntervalVersion2.txt.
  Root.Write("ZelanLauncherListener/ZelanLauncherListener/Config/IntervalVersion.txt", "");
  EXPECT_EQ(UCommonFunctionLibrary::GetCDNUrl(), "http://internal/");
  // Removing both markers brings the normal base back at once, which would fail if the first
  // answer were cached.
  eng::files::remove(Config + "IntervalVersion.txt");
  eng::files::remove(Config + "IntervalVersion2.txt");
  EXPECT_EQ(UCommonFunctionLibrary::GetCDNUrl(), "http://real/");
}

TEST_F(ListenerPaths, APakKeyBecomesItsInstalledNameOrIsRefused) {
  struct Case {
    const char* Key;
    const char* Installed;  // nullptr: refused
  };
  // The installed name keeps the first two parts between underscores, then adds the version with
  // two zeros appended and "_P". So 7/a_b.pak gives a_b_700_P.pak, and "extra" is dropped from the
  // second key while its ".PAK" keeps its case. Refused are a name without an underscore, a key
  // with "..", and version 99999999, whose 9999999900 does not fit in 32 bits.
  for (const Case& C :
       {Case{"1000002/pakchunk1_s2_P.pak", "pakchunk1_s2_100000200_P.pak"},
        Case{"1100001/pakchunk12_base_extra_P.PAK", "pakchunk12_base_110000100_P.PAK"},
        Case{"7/a_b.pak", "a_b_700_P.pak"}, Case{"1000002/nounderscore.pak", nullptr},
        Case{"1000002/../x_y.pak", nullptr}, Case{"99999999/a_b.pak", nullptr}}) {
    SCOPED_TRACE(C.Key);
    FString Path;
    const bool bOk = UCommonFunctionLibrary::GetPersistentPakPath(C.Key, Path);
    ASSERT_EQ(bOk, C.Installed != nullptr);
    if (bOk) {
      EXPECT_EQ(Path, Root.Paks() + "/" + C.Installed);
    }
  }
}

}  // namespace
