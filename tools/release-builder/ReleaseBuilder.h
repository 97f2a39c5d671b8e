// The release builder: turns a folder of game files into a CDN tree exactly as the launcher and
// the self-updater read it, and writes the operations files and the launcher's patch tree.
//
// Every remote path comes from the launcher's own path functions (UCommonFunctionLibrary), with
// the branch and the operations names set in the launcher's settings objects first
// (useLauncherNames), so the tree and the launcher can never disagree about the layout.
//
// A game version (buildGameVersion) is one folder "<Packages>/<Branch>/<version>/" holding:
//  - one 7-Zip archive per group of files (made with 7zz, stored without compression): each
//    top-level entry of the game folder is a group, and each entry directly inside a folder
//    named in `splitFolders` is a group of its own. The archive of a group is named after its
//    path with "/" turned into "-" and ".7z" appended ("Zelan.exe.7z",
//    "Zelan-Content-Paks-Data01.pak.7z"), and holds its files with paths relative to the game
//    folder, so unpacking every archive into the game folder gives the game.
//  - "BaseVersion.json": the record (patch key "0") of every archive: version number, MD5, size.
//  - "Hash.json": the MD5 and archive name of every file, for verification and repair.
// With a previous version given, a group whose files (names and MD5s) are unchanged reuses the
// previous archive and its record entry (same bytes, same version number), so the launcher
// fetches only the archives that changed.
//
// publishGameVersion makes a version current ("PackageBaseVersion.txt", an entry in the game's
// "VersionList.json", the pre-download closed); openPreDownload offers a built, unpublished
// version as the pre-download ("PreDownloadVersion.json"). writeCommonFiles writes
// "LauncherExamineFile.json" (a launcher version no build matches, so examine mode stays off)
// and the 2 MiB "NetSpeedTestFile.txt".
//
// Threads: one thread; the functions set the launcher's settings objects of this process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace release {

// The launcher's names that decide remote paths: the branch and the operations file names.
struct LauncherNames {
  std::string branch = "Trunk";
  std::string launcherName = "Demo";
  std::string launcherFlag;
};
// Sets the launcher's settings of this process that the path functions read.
void useLauncherNames(const LauncherNames& names);

struct GameVersionOptions {
  std::string filesDir;                   // the game folder to publish
  std::string cdnRoot;                    // the CDN tree (created when missing)
  std::string version;                    // the version text: the patch version number in decimal
  std::string previousVersion;            // empty, or a version already in the tree
  std::vector<std::string> splitFolders;  // folders (relative) whose entries are groups
  std::string sevenZip = "/usr/bin/7zz";
};

struct BuiltArchive {
  std::string name;  // "Zelan.exe.7z"
  std::string md5;
  int64_t size = 0;
  int32_t zipGameVersion = 0;
  bool reused = false;             // taken over unchanged from the previous version
  std::vector<std::string> files;  // relative paths it holds
};

// Builds one game version; false with a reason in `error`.
bool buildGameVersion(const GameVersionOptions& options, std::vector<BuiltArchive>& out,
                      std::string& error);

// Makes `version` the current game version: "PackageBaseVersion.txt" holds it, the game's
// "VersionList.json" gets (or keeps) its entry 1.0.<n>.0 with PatchVersion = the version number,
// and "PreDownloadVersion.json" is closed. False with a reason when it was not built.
bool publishGameVersion(const std::string& cdnRoot, const std::string& version, std::string& error);
// Offers a built version as the pre-download of the current one.
bool openPreDownload(const std::string& cdnRoot, const std::string& version, std::string& error);
// "LauncherExamineFile.json" and "NetSpeedTestFile.txt" (2 MiB).
bool writeCommonFiles(const std::string& cdnRoot, std::string& error);

// The launcher's patch tree for a staged launcher root: the launcher "VersionList.json" with the
// entry of `patchVersion` (no newer launcher: the launcher's update check finds nothing) and the
// MD5s of the full packages, "ZelanLauncher.7z" (the root without the game and the self-updater)
// and "ZelanLauncherListener.7z" (the content of the self-updater's folder, when the root has
// one), which lie in the launcher download folder. Sign the list with zelan-sign.
bool writeLauncherTree(const std::string& cdnRoot, const std::string& stagedRoot,
                       int32_t patchVersion, const std::string& sevenZip, std::string& error);

// The operations files below `opsRoot`, whose address is `opsBaseUrl` (image and link addresses
// in the files start with it): update logs, announcements, the carousel with its images, social
// links and the test status (open).
bool writeOperations(const std::string& opsRoot, const std::string& opsBaseUrl, std::string& error);

// Points a staged launcher root at local CDNs: a patch pak
// "<root>/ZelanLauncher/Content/Paks/ZelanLauncher-Demo_P.pak" (mounted after the base pak, so
// its files win) with the shipped download settings (first CDN as the base of every launcher
// and game request, the operations address, the names), the developer settings (game folder,
// the launcher's version) and the CDN tables (every CDN, equal weights). The other keys of the
// shipped files are kept as the base pak has them. A staged self-updater gets the first CDN and
// the public key in its user settings copy
// ("ZelanLauncherListener/ZelanLauncherListener/Saved/Config/Linux/LauncherListenerSettings.ini").
struct LauncherConfig {
  std::vector<std::string> cdnUrls;  // at least one
  std::string opsUrl;
  std::string gameDir;  // absolute
  int32_t patchVersion = 100001;
  std::string launcherVersion = "1.0.1";
  LauncherNames names;
  std::string updatePublicKey;  // the self-updater's key for signed lists; empty: unsigned
  // Bytes the installed demo game needs (RequiredDiskSpace): a small release must not ask for
  // the 31.90 GiB the shipped launcher is set up for. 0 keeps the shipped value.
  int64_t requiredDiskSpace = int64_t{1} << 30;
};
bool configureLauncher(const std::string& stagedRoot, const LauncherConfig& config,
                       std::string& error);

// Writes a zip archive (the pak format) of (name, bytes) entries; false when it cannot.
bool writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

// A demo game folder: the demo game as "Zelan.exe" and `dataMiB` MiB of data files in
// "Zelan/Content/Paks/" (five files, pseudo-random bytes from `seed`). `variant` 2 changes the
// second data file and adds a sixth, as a next game version would.
bool makeDemoGameFiles(const std::string& dir, const std::string& gameExe, int64_t dataMiB,
                       int variant, std::string& error);

}  // namespace release
