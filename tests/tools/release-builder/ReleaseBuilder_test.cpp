// The release builder's tree read by the launcher's own update subsystem on a loopback CDN:
// install, update and pre-download behave as the tree promises, file by file.
#include "tools/release-builder/ReleaseBuilder.h"

#include <nlohmann/json.hpp>

#include "engine/core/PakFile.h"
#include "engine/os/Process.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/update/UpdateSubsystemFixture.h"

namespace {

// Adds the steps of a release to the update fixture. Build() puts a version's archives into the
// CDN tree, Publish() makes that version the current one, and InstallCurrent() lets the launcher
// install it. They have to run in this order. The source files of each version stay in their own
// folder below `sources`, where ExpectInstalled() finds them for its comparison.
class ReleaseBuilder : public UpdateSubsystemFixture {
 protected:
  void SetUp() override {
    UpdateSubsystemFixture::SetUp();
    release::useLauncherNames({});
  }

  // Builds version `v` of the demo files `variant` into the CDN tree.
  std::vector<release::BuiltArchive> Build(const std::string& v, int variant,
                                           const std::string& previous = "") {
    // The checks here are EXPECT and not ASSERT because ASSERT needs a function that returns void.
    // After a failure the method still returns whatever was built.
    std::string error;
    const std::string files = sources.file("v" + v);
    EXPECT_TRUE(release::makeDemoGameFiles(files, ZL_DEMO_GAME_EXE, 2, variant, error)) << error;
    release::GameVersionOptions o;
    o.filesDir = files;
    o.cdnRoot = remote.path();
    o.version = v;
    o.previousVersion = previous;
    // Each file below this folder gets an archive of its own, named after its path with "-" for
    // "/", so a change to one data file does not touch the archives of the others.
    o.splitFolders = {"Zelan/Content/Paks"};
    std::vector<release::BuiltArchive> built;
    EXPECT_TRUE(release::buildGameVersion(o, built, error)) << error;
    return built;
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on but is
  // marked as failed. The same holds for the other void helpers.
  void Publish(const std::string& v) {
    std::string error;
    ASSERT_TRUE(release::publishGameVersion(remote.path(), v, error)) << error;
    ASSERT_TRUE(release::writeCommonFiles(remote.path(), error)) << error;
  }

  // Every file of the source folder of `v` is installed with its MD5.
  void ExpectInstalled(const std::string& v) {
    const std::string files = sources.file("v" + v);
    // Walks the source files and not the installed ones, so a missing or different file is
    // reported but an extra file in the game folder is not.
    for (const std::string& rel : eng::files::listFilesRecursive(files)) {
      std::string want, got;
      ASSERT_TRUE(eng::md5File(files + "/" + rel, want)) << rel;
      ASSERT_TRUE(eng::md5File(root.path("Game/" + rel), got)) << rel;
      EXPECT_EQ(got, want) << rel;
    }
  }
  // The archives fetched with GET since the log was cleared, by name.
  std::set<std::string> FetchedArchives() {
    std::set<std::string> out;
    for (const auto& r : cdn->requests()) {
      if (r.method == "GET" && eng::endsWith(r.path, ".7z")) {
        out.insert(r.path.substr(r.path.rfind('/') + 1));
      }
    }
    return out;
  }
  void InstallCurrent() {
    Start();
    ASSERT_TRUE(PumpUntilIdle());
    sub->CheckGameVersion(true);
    // A reported download failure also ends the wait, so a broken download shows at once and not
    // after 120 seconds. The next line then tells the two outcomes apart.
    ASSERT_TRUE(Pump([&] { return sub->bUnZipSuccess || !downloadGameFailed.empty(); }, 120));
    ASSERT_TRUE(sub->bUnZipSuccess);
    ASSERT_TRUE(PumpUntilIdle());
  }
};

TEST_F(ReleaseBuilder, TreeLaysOutArchivesRecordsAndHashesAtTheLauncherPaths) {
  auto built = Build("100001", 1);
  Publish("100001");
  // "Zelan" comes first as the start of the other paths, and "Zelan.exe" comes before
  // "Zelan/Content" because "." (0x2E) sorts before "/" (0x2F).
  std::vector<std::string> names;
  for (const auto& a : built) names.push_back(a.name);
  // Groups in byte order of their paths: the project folder, the game, one per data file.
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "Zelan.7z", "Zelan.exe.7z", "Zelan-Content-Paks-DemoData01.pak.7z",
                "Zelan-Content-Paks-DemoData02.pak.7z", "Zelan-Content-Paks-DemoData03.pak.7z",
                "Zelan-Content-Paks-DemoData04.pak.7z", "Zelan-Content-Paks-DemoData05.pak.7z"}));
  // The path constants start with "/" as in a URL. substr(1) takes it off because TempDir puts its
  // own "/" before the name.
  EXPECT_EQ(remote.read(kPackageVersionPath.substr(1)), "100001");  // no line break
  FVersionList list;
  ASSERT_TRUE(ReadVersionListJson(remote.read(kVersionListPath.substr(1)), list));
  ASSERT_EQ(list.VersionList.size(), 1u);
  EXPECT_EQ(list.VersionList.begin()->second.PatchVersion, 100001);
  // The speed test file is exactly 2 MiB, 2097152 bytes.
  EXPECT_EQ(remote.size(UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath()), 2 << 20);
  auto examine = nlohmann::json::parse(remote.read(kExaminePath.substr(1)));
  EXPECT_EQ(examine["LauncherVersion"], 99999);

  FGameAssetVersionPatchKeyList record;
  ASSERT_TRUE(ReadGameAssetVersionJson(
      remote.read(PackagePath("100001", "BaseVersion.json").substr(1)), record));
  auto hash = nlohmann::json::parse(remote.read(PackagePath("100001", "Hash.json").substr(1)));
  // For each archive, the version record must agree with the file that really lies in the tree,
  // and Hash.json must lead from every packed file back to the archive that holds it.
  for (const auto& a : built) {
    const auto* entry = record.GameVersionList["0"].GameVersionList.find(a.name);
    ASSERT_NE(entry, nullptr) << a.name;
    std::string md5;
    ASSERT_TRUE(eng::md5File(remote.file(PackagePath("100001", a.name).substr(1)), md5));
    EXPECT_EQ(entry->ZipMd5, md5);
    EXPECT_EQ(entry->ZipSize, remote.size(PackagePath("100001", a.name).substr(1)));
    EXPECT_EQ(entry->ZipGameVersion, 100001);
    // On a JSON object that is not const, [] adds a missing key with a null value. A file missing
    // from the hash list therefore fails this comparison and does not throw.
    for (const auto& f : a.files) EXPECT_EQ(hash[f]["zipName"], a.name) << f;
  }
  EXPECT_EQ(hash.size(), 7u);  // the game, five data files and one ini, nothing else
}

TEST_F(ReleaseBuilder, FreshInstallThenSecondVersionFetchesOnlyTheChangedArchives) {
  Build("100001", 1);
  Publish("100001");
  InstallCurrent();
  ExpectInstalled("100001");

  auto built = Build("100002", 2, "100001");
  // An archive not marked as reused has new content. Between the two variants these are data file
  // 02, the new data file 06 and the project folder's archive, which holds the ini.
  std::set<std::string> changed;
  for (const auto& a : built) {
    if (!a.reused) changed.insert(a.name);
  }
  EXPECT_EQ(changed, (std::set<std::string>{"Zelan-Content-Paks-DemoData02.pak.7z",
                                            "Zelan-Content-Paks-DemoData06.pak.7z", "Zelan.7z"}));
  Publish("100002");
  // Forgets the first install's requests, so that FetchedArchives() counts the update alone.
  cdn->clearLog();
  sub->CheckGameVersion(true);
  // bUnZipSuccess was already true after the first install and proves nothing by itself, so the
  // wait also requires that no check is running.
  ASSERT_TRUE(Pump(
      [&] { return (sub->bUnZipSuccess && !sub->bGameChecking) || !downloadGameFailed.empty(); },
      120));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(downloadGameFailed.empty());
  // Equal sets show both that each changed archive was fetched and that no reused one was.
  EXPECT_EQ(FetchedArchives(), changed);
  ExpectInstalled("100002");
}

TEST_F(ReleaseBuilder, PreDownloadThenReleaseFetchesNoArchiveAgain) {
  Build("100001", 1);
  Publish("100001");
  InstallCurrent();
  // Built but not published: 100001 is still the current version, and openPreDownload() only
  // offers 100002 ahead of its release.
  Build("100002", 2, "100001");
  std::string error;
  ASSERT_TRUE(release::openPreDownload(remote.path(), "100002", error)) << error;

  remoteVersion.clear();
  sub->CheckGameVersion(false);  // the check that finds the pre-download open
  ASSERT_TRUE(PumpUntilIdle());
  // Cleared after the check, so the log holds just what the pre-download itself requests.
  cdn->clearLog();
  sub->StartPreDownloadGame();
  ASSERT_TRUE(Pump([&] { return sub->bPreDownloadSuccess || !downloadFailed.empty(); }, 120));
  ASSERT_TRUE(sub->bPreDownloadSuccess);
  EXPECT_EQ(FetchedArchives(),
            (std::set<std::string>{"Zelan-Content-Paks-DemoData02.pak.7z",
                                   "Zelan-Content-Paks-DemoData06.pak.7z", "Zelan.7z"}));

  // The release itself. From here on, the archives must come from what the pre-download stored on
  // disk.
  Publish("100002");
  cdn->clearLog();
  sub->LoadLocalGameVersionFile();
  sub->CheckGameVersion(true);
  ASSERT_TRUE(Pump(
      [&] { return (sub->bUnZipSuccess && !sub->bGameChecking) || !downloadGameFailed.empty(); },
      120));
  ASSERT_TRUE(PumpUntilIdle());
  // No archive may be requested this time. The file comparison after it shows that the update was
  // really installed and not merely skipped.
  EXPECT_TRUE(FetchedArchives().empty());
  ExpectInstalled("100002");
}

TEST_F(ReleaseBuilder, LauncherConfigurationPakPointsAtTheCdnsAndKeepsOtherKeys) {
  test::TempDir staged;
  const std::string paks = staged.file("ZelanLauncher/Content/Paks");
  // Stands in for the shipped pak. One ini has CRLF line ends and the other LF, while the checks
  // below expect a plain line break right after each value, so "RealCDN=False" also shows that the
  // CRLF was converted.
  ASSERT_TRUE(release::writeZip(
      paks + "/ZelanLauncher-WindowsNoEditor.pak",
      {{"Config/DefaultLauncherDownloadSettings.ini",
        "[/Script/ZelanLauncher.LauncherDownloadSettings]\r\nLauncherDownloadCDN=\r\n"
        "RealCDN=False\r\nPakBranch=Trunk\r\n"},
       {"Config/DefaultLauncherDeveloperSettings.ini",
        "[/Script/ZelanLauncher.LauncherDeveloperSettings]\nGameLocation=\nPatchVersion=0\n"}}));
  release::LauncherConfig c;
  c.cdnUrls = {"http://127.0.0.1:1001", "http://127.0.0.1:1002"};
  c.opsUrl = "http://127.0.0.1:1001/Operations";
  c.gameDir = "/games/Zelan";
  c.updatePublicKey = "cHVibGljIGtleQ==";
  // The listener's settings are written below this folder, so it is created before
  // configureLauncher() runs.
  eng::files::makeDirs(staged.file("ZelanLauncherListener/ZelanLauncherListener"));
  std::string error;
  ASSERT_TRUE(release::configureLauncher(staged.path(), c, error)) << error;
  // The changed settings are in a second pak beside the shipped one.
  auto pak = eng::PakFile::open(paks + "/ZelanLauncher-Demo_P.pak");
  ASSERT_TRUE(pak);
  std::string download, developer, weights;
  ASSERT_TRUE(pak->read("Config/DefaultLauncherDownloadSettings.ini", download));
  ASSERT_TRUE(pak->read("Config/DefaultLauncherDeveloperSettings.ini", developer));
  ASSERT_TRUE(pak->read("Config/CDNWeight.json", weights));
  // The first CDN in the list becomes the download address, and the weight table further down has
  // to name both.
  EXPECT_NE(download.find("LauncherDownloadCDN=http://127.0.0.1:1001\n"), std::string::npos);
  EXPECT_NE(download.find("RealCDN=False\n"), std::string::npos);
  // A small demo release asks for 1 GiB, not the shipped game's 31.90 GiB.
  EXPECT_NE(download.find("RequiredDiskSpace=1073741824\n"), std::string::npos);
  EXPECT_NE(download.find("DomesticOperationsUrl=http://127.0.0.1:1001/Operations\n"),
            std::string::npos);
  EXPECT_NE(developer.find("GameLocation=/games/Zelan\n"), std::string::npos);
  // The configuration above sets no version, yet the 0 of the shipped ini has to become 100001.
  EXPECT_NE(developer.find("PatchVersion=100001\n"), std::string::npos);
  auto table = nlohmann::json::parse(weights)["InternalGameCDNData"];
  ASSERT_EQ(table.size(), 2u);
  // The table keeps the order of cdnUrls, so index 1 is the second address.
  EXPECT_EQ(table[1]["CDNPath"], "http://127.0.0.1:1002");
  const std::string listener = staged.read(
      "ZelanLauncherListener/ZelanLauncherListener/Saved/Config/Linux/"
      "LauncherListenerSettings.ini");
  EXPECT_NE(listener.find("[/Script/ZelanLauncherListener.LauncherListenerSettings]\n"),
            std::string::npos);
  EXPECT_NE(listener.find("CDN=http://127.0.0.1:1001\n"), std::string::npos) << listener;
  EXPECT_NE(listener.find("UpdatePublicKey=cHVibGljIGtleQ==\n"), std::string::npos) << listener;
  // A folder without a launcher in it must be refused.
  EXPECT_FALSE(release::configureLauncher(staged.file("nothing"), c, error));
}

}  // namespace

namespace {

// The entry names of a 7-Zip archive, as 7zz lists them.
std::string ArchiveListing(const std::string& path) {
  // "-slt" prints each entry as "Path = name" lines, and "-ba" leaves out the header, which would
  // otherwise add the archive's own path to the text being searched.
  return eng::os::runToCompletion({"/usr/bin/7zz", "l", "-ba", "-slt", path}, 60).output;
}

TEST_F(ReleaseBuilder, LauncherTreePacksTheRootAndTheSelfUpdaterFolderWithTheirMd5s) {
  // The folder holds launcher files, the self-updater's folder and an installed game, so each of
  // the two archives has something that it must leave out.
  test::TempDir staged;
  staged.write("ZelanLauncher.exe", "launcher");
  staged.write("ZelanLauncher/Content/Paks/ZelanLauncher-WindowsNoEditor.pak", "pak");
  staged.write("ZelanLauncherListener/ZelanLauncherListener.exe", "listener");
  staged.write("Game/Zelan.exe", "not part of the launcher");
  std::string error;
  ASSERT_TRUE(
      release::writeLauncherTree(remote.path(), staged.path(), 100003, "/usr/bin/7zz", error))
      << error;
  const std::string packages = "Packages/Global/WindowsNoEditor/Trunk/";
  const std::string launcher = ArchiveListing(remote.file(packages + "ZelanLauncher.7z"));
  const std::string listener = ArchiveListing(remote.file(packages + "ZelanLauncherListener.7z"));
  EXPECT_NE(launcher.find("Path = ZelanLauncher.exe\n"), std::string::npos) << launcher;
  EXPECT_EQ(launcher.find("Game"), std::string::npos) << launcher;
  // The self-updater is packed separately and must not appear in the launcher's archive as well.
  EXPECT_EQ(launcher.find("Path = ZelanLauncherListener"), std::string::npos) << launcher;
  // Unpacked into the self-updater's own folder: no folder prefix.
  EXPECT_NE(listener.find("Path = ZelanLauncherListener.exe\n"), std::string::npos) << listener;
  EXPECT_EQ(listener.find("Path = ZelanLauncherListener/"), std::string::npos) << listener;

  auto list = nlohmann::json::parse(
      remote.read("Patches/FinalPatch/Global/Launcher/Trunk/VersionList.json"));
  const auto& entry = list["VersionList"]["1"];
  EXPECT_EQ(entry["PatchVersion"], 100003);
  std::string md5;
  // Both sums are computed from the finished archives in the tree, so swapped entries or a sum
  // taken before the archive was complete would fail here.
  ASSERT_TRUE(eng::md5File(remote.file(packages + "ZelanLauncherListener.7z"), md5));
  EXPECT_EQ(entry["LauncherListenerMD5"], md5);
  ASSERT_TRUE(eng::md5File(remote.file(packages + "ZelanLauncher.7z"), md5));
  EXPECT_EQ(entry["LauncherMD5"], md5);
}

}  // namespace
