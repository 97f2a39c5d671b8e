// The staged self-updater, started with the launcher's command line, updates the staged launcher
// from a loopback CDN: real paks, real .7z archives made with 7zz, real processes. The remote tree
// is laid out by the self-updater's own path functions and written from its own records; the
// installed paths come from the same functions. After the self-updater has installed the update
// (its success screen waits for the user; the test ends it there), the restarted launcher must
// read the new version settings through its mounted paks, and ExtractListener.bat applies the
// self-updater's own package once the self-updater has exited.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "launcher/update/UpdateRecords.h"
#include "tests/e2e/StagedRoot.h"
#include "tests/support/CdnServer.h"
#include "tests/support/PakWriter.h"
#include "updater/CommonFunctionLibrary.h"
#include "updater/LauncherListenerSettings.h"
#include "updater/VersionList.h"

namespace {

using eng::os::WaitResult;
using updater::UCommonFunctionLibrary;

constexpr const char* kListenerSection = "/Script/ZelanLauncherListener.LauncherListenerSettings";

// The staged root, the self-updater's path functions pointed at it (the test process plays the
// self-updater's folder) with an empty CDN base, so that remote results are paths below a CDN
// root, and a loopback CDN serving the scratch folder "cdn".
class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(staged.ok()) << staged.installOutput();
    eng::paths::setProjectName("ZelanLauncherListener");
    eng::paths::setRootOverride(staged.path("ZelanLauncherListener/"));
    eng::resetAllSettingsDefaults();
    updater::GetListenerSettings()->CDN = "";
    cdn = std::make_unique<test::CdnServer>(staged.scratch().file("cdn"));
    // The self-updater's CDN: the user's saved copy of its settings (its CDN tables are empty).
    ASSERT_TRUE(eng::files::writeAtomic(
        listenerProject("Saved/Config/Linux/LauncherListenerSettings.ini"),
        std::string("[") + kListenerSection + "]\nCDN=" + cdn->baseUrl() + "/\n"));
  }
  void TearDown() override {
    eng::paths::setRootOverride("");
    eng::paths::setProjectName("ZelanLauncher");
    eng::resetAllSettingsDefaults();
  }

  std::string listenerProject(const std::string& rel) const {
    return staged.path("ZelanLauncherListener/ZelanLauncherListener/" + rel);
  }
  std::string listenerLog() const {
    return listenerProject("Saved/Logs/ZelanLauncherListener.log");
  }
  // Writes a remote file below the CDN root; `remote` is a path from the path functions.
  void publish(const std::string& remote, const std::string& bytes) const {
    ASSERT_FALSE(remote.empty());
    staged.scratch().write("cdn/" + remote, bytes);
  }
  void publishVersionList(const updater::FVersionList& list) const {
    publish(eng::paths::join(UCommonFunctionLibrary::GetLauncherUpdateUrl(),
                             UCommonFunctionLibrary::GetVersionFileName()),
            eng::writeJsonCondensed(eng::toJson(list)));
  }
  // One version's pak list and its paks: {file name, bytes}.
  void publishPaks(int32_t version, const std::vector<test::PakEntry>& paks) const {
    const std::string folder =
        eng::paths::join(UCommonFunctionLibrary::GetLauncherUpdateUrl(), std::to_string(version));
    FPakFilesMap map;
    FPakFileArray& platform = map.PakFilesMap["WindowsNoEditor"];
    for (const test::PakEntry& pak : paks) {
      platform.PakFileInfos.push_back(
          FPakFileInfo{pak.name, eng::md5Hex(pak.bytes), int64_t(pak.bytes.size())});
      publish(eng::paths::join(folder, pak.name), pak.bytes);
    }
    publish(eng::paths::join(folder, UCommonFunctionLibrary::GetPakFilesInfoName()),
            eng::writeJsonCondensed(eng::toJson(map)));
  }
  static updater::FVersionInfo version(int32_t patch, int major, int minor, int revamp,
                                       bool base = false) {
    updater::FVersionInfo v;
    v.Major = major;
    v.Minor = minor;
    v.Revamp = revamp;
    v.PatchVersion = patch;
    v.bBaseVersion = base;
    return v;
  }
  // A pak file (zip) of the launcher's project holding its settings at the given version.
  std::string settingsPak(int patchVersion, const std::string& launcherVersion) const {
    const std::string file = staged.scratch().file("made.pak");
    EXPECT_TRUE(test::writePak(file, {{e2e::kLauncherSettingsEntry,
                                       e2e::withVersionSettings(staged.shippedLauncherSettings(),
                                                                patchVersion, launcherVersion)}}));
    return test::readFile(file);
  }
  // Starts the self-updater as the launcher's update prompt does and waits for the end of the
  // installation; then ends it (its success screen waits for the user).
  void runSelfUpdater(int installedPatch, const std::string& installedVersion) {
    auto listener = staged.start({staged.path("ZelanLauncherListener/ZelanLauncherListener.exe"),
                                  "-LauncherVersion=" + installedVersion,
                                  "-PatchVersion=" + std::to_string(installedPatch),
                                  "-BaseVersion=" + std::to_string(installedPatch / 100000),
                                  "-Language=en", "-ParamUpdateSize=0"});
    ASSERT_TRUE(listener);
    ASSERT_TRUE(staged.waitForText(listenerLog(), "Persistent Completed", 60.0))
        << test::readFile(listenerLog());
    ASSERT_TRUE(listener->isRunning()) << "the success screen waits for the user";
    listener->sendSignal(SIGTERM);
    ASSERT_EQ(listener->wait(20.0 * e2e::kSlow), WaitResult::Exited);
  }
  std::vector<std::string> installedPaks() const {
    return eng::files::listDir(UCommonFunctionLibrary::GetLauncherPaksPath(), true, false);
  }

  e2e::StagedRoot staged;
  std::unique_ptr<test::CdnServer> cdn;
};

TEST_F(SelfUpdate, PakOnlyUpdateOverTwoVersionsInstallsTheNewPaksAndTheLauncherReadsItsNewVersion) {
  const std::string paks = UCommonFunctionLibrary::GetLauncherPaksPath();
  ASSERT_TRUE(eng::files::dirExists(paks));
  // Installed: 1.0.1 (1000001) from a patch pak of base version 10, and a pak left over from
  // base version 9.
  const std::string current = settingsPak(1000001, "1.0.1");
  const std::string leftover = test::randomBytes(5000, 9);
  eng::files::writeAtomic(eng::paths::join(paks, "pakchunk0_s1_100000100_P.pak"), current);
  eng::files::writeAtomic(eng::paths::join(paks, "pakchunk0_s1_90000100_P.pak"), leftover);
  ASSERT_EQ(staged.launcherVersionLine(), "Launcher version 1.0.1, patch version 1000001");
  // The launcher checks its own version at the same CDN (its CDN tables are empty).
  ASSERT_TRUE(eng::files::writeAtomic(
      staged.path("ZelanLauncher/Saved/Config/Linux/LauncherDownloadSettings.ini"),
      "[/Script/ZelanLauncher.LauncherDownloadSettings]\nLauncherDownloadCDN=" + cdn->baseUrl() +
          "/\n"));

  // Remote: 1000002 changes the settings and a content pak, 1000003 the settings again.
  const std::string settings2 = settingsPak(1000002, "1.0.2");
  const std::string content2 = test::randomBytes(3 << 20, 2);
  const std::string settings3 = settingsPak(1000003, "1.0.3");
  publishPaks(1000002, {{"pakchunk0_s1_P.pak", settings2}, {"pakchunk1_s2_P.pak", content2}});
  publishPaks(1000003, {{"pakchunk0_s1_P.pak", settings3}});
  updater::FVersionList list;
  list.VersionList.put(1000001, version(1000001, 1, 0, 1));
  list.VersionList.put(1000002, version(1000002, 1, 0, 2));
  list.VersionList.put(1000003, version(1000003, 1, 0, 3));
  publishVersionList(list);
  // Before the update the launcher finds the newer version.
  staged.runLauncherUntil("CheckLauncherVersion Success 1000003 1000001");

  runSelfUpdater(1000001, "1.0.1");

  const std::string p2 = UCommonFunctionLibrary::GetPersistentPakPath("1000002/pakchunk0_s1_P.pak");
  const std::string c2 = UCommonFunctionLibrary::GetPersistentPakPath("1000002/pakchunk1_s2_P.pak");
  const std::string p3 = UCommonFunctionLibrary::GetPersistentPakPath("1000003/pakchunk0_s1_P.pak");
  EXPECT_EQ(eng::paths::getCleanFilename(p3), "pakchunk0_s1_100000300_P.pak");
  std::string md5;
  ASSERT_TRUE(eng::md5File(p2, md5));
  EXPECT_EQ(md5, eng::md5Hex(settings2));
  ASSERT_TRUE(eng::md5File(c2, md5));
  EXPECT_EQ(md5, eng::md5Hex(content2));
  ASSERT_TRUE(eng::md5File(p3, md5));
  EXPECT_EQ(md5, eng::md5Hex(settings3));
  // Only the pak of the other base version is gone; the base pak and the current patch stay.
  EXPECT_EQ(installedPaks(), (std::vector<std::string>{
                                 "ZelanLauncher-WindowsNoEditor.pak",
                                 "pakchunk0_s1_100000100_P.pak", "pakchunk0_s1_100000200_P.pak",
                                 "pakchunk0_s1_100000300_P.pak", "pakchunk1_s2_100000200_P.pak"}));
  EXPECT_EQ(test::readFile(eng::paths::join(paks, "pakchunk0_s1_100000100_P.pak")), current);

  // The restarted launcher reads 1.0.3 through its mounted paks and no longer offers an update:
  // its check finds its own patch version the highest, and no update size is worked out.
  const std::string log = staged.runLauncherUntil("CheckLauncherVersion Success 1000003 1000003");
  EXPECT_NE(log.find("Launcher version 1.0.3, patch version 1000003"), std::string::npos) << log;
  EXPECT_EQ(log.find("DiffAssetList"), std::string::npos) << log;
}

TEST_F(SelfUpdate, FullPackageReplacesTheLauncherAndExtractListenerAppliesTheSelfUpdatersPackage) {
  const std::string paks = UCommonFunctionLibrary::GetLauncherPaksPath();
  eng::files::writeAtomic(eng::paths::join(paks, "pakchunk0_s1_100000100_P.pak"),
                          settingsPak(1000001, "1.0.1"));

  // The launcher's package: the same program, a new base pak with 1.1.0 (1100000) and a file.
  const std::string src = staged.scratch().file("launcher-package");
  const std::string basePak = settingsPak(1100000, "1.1.0");
  staged.scratch().write(
      "launcher-package/ZelanLauncher/Content/Paks/ZelanLauncher-WindowsNoEditor.pak", basePak);
  staged.scratch().write("launcher-package/ZelanLauncher/Content/NewInThisVersion.txt", "1.1.0");
  ASSERT_TRUE(eng::files::copy(staged.path("ZelanLauncher.exe"), src + "/ZelanLauncher.exe"));
  ::chmod((src + "/ZelanLauncher.exe").c_str(), 0755);
  // The self-updater's package: a new file of its project.
  const std::string marker = test::randomBytes(20000, 4);
  staged.scratch().write("listener-package/ZelanLauncherListener/Content/Marker.bin", marker);
  const std::string downloads = UCommonFunctionLibrary::GetLauncherDownloadUrl();
  std::string archives[2];
  const std::string names[2] = {UCommonFunctionLibrary::GetLauncherName(),
                                UCommonFunctionLibrary::GetLauncherListenerName()};
  const std::string folders[2] = {"launcher-package", "listener-package"};
  for (int i = 0; i < 2; ++i) {
    eng::os::SpawnOptions in;
    in.workingDir = staged.scratch().file(folders[i]);
    in.captureOutput = true;
    const std::string out = staged.scratch().file(names[i]);
    const auto made = eng::os::runToCompletion({"7zz", "a", "-t7z", "-mx=1", out, "."}, 60.0, in);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    archives[i] = test::readFile(out);
    publish(eng::paths::join(downloads, names[i]), archives[i]);
  }
  updater::FVersionList list;
  list.VersionList.put(1000001, version(1000001, 1, 0, 1));
  updater::FVersionInfo base = version(1100000, 1, 1, 0, true);
  base.LauncherMD5 = eng::md5Hex(archives[0]);
  base.LauncherListenerMD5 = eng::md5Hex(archives[1]);
  list.VersionList.put(1100000, base);
  publishVersionList(list);

  runSelfUpdater(1000001, "1.0.1");

  // The launcher's pak folder holds what the package brought, nothing of before.
  EXPECT_EQ(installedPaks(), std::vector<std::string>{"ZelanLauncher-WindowsNoEditor.pak"});
  EXPECT_EQ(test::readFile(eng::paths::join(paks, "ZelanLauncher-WindowsNoEditor.pak")), basePak);
  EXPECT_EQ(test::readFile(staged.path("ZelanLauncher/Content/NewInThisVersion.txt")), "1.1.0");
  // The self-updater's own package waits in its download folder for ExtractListener.bat.
  const std::string listenerArchive =
      eng::paths::join(UCommonFunctionLibrary::GetLocalTempPatchPath(),
                       UCommonFunctionLibrary::GetLauncherListenerName());
  EXPECT_EQ(test::readFile(listenerArchive), archives[1]);
  const std::string markerPath = listenerProject("Content/Marker.bin");
  EXPECT_FALSE(eng::files::exists(markerPath));

  // The self-updater has exited: the batch file applies its package and deletes it.
  auto script = staged.start({"/bin/sh", staged.path("ExtractListener.bat")});
  ASSERT_TRUE(script);
  ASSERT_EQ(script->wait(60.0 * e2e::kSlow), WaitResult::Exited);
  EXPECT_EQ(script->exitCode(), 0)
      << test::readFile(listenerProject("Saved/Logs/ExtractListener.log"));
  EXPECT_EQ(test::readFile(markerPath), marker);
  EXPECT_FALSE(eng::files::exists(listenerArchive));

  EXPECT_EQ(staged.launcherVersionLine(), "Launcher version 1.1.0, patch version 1100000");
}

}  // namespace
