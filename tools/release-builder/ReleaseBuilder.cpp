/*
 * Writes a release into local folders: packed game versions, the launcher's own packages,
 * operations data and the settings of a staged launcher. Game releases run in steps that hand over
 * through the tree on disk: buildGameVersion leaves archives, a record and a hash list, a later
 * build reads these back to find unchanged groups, and publishGameVersion or openPreDownload
 * requires a record before pointing at a version. Remote paths depend on process-wide settings, so
 * useLauncherNames has to run before the functions that derive paths from them. Chained writes
 * stop at the first failure and leave the files written before it in place.
 */
#include "tools/release-builder/ReleaseBuilder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/core/Files.h"
#include "engine/core/Md5.h"
#include "engine/core/PakFile.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"
#include "engine/os/Process.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/SafeFileName.h"
#include "launcher/update/UpdateRecords.h"

namespace release {
namespace {

using nlohmann::json;

// The patch key under which the records list their archives.
constexpr const char* kPatchKey = "0";

std::string under(const std::string& root, const std::string& remotePath) {
  return eng::paths::join(root, remotePath);
}

// Creates the missing parent folders first, so callers can name a file in a folder that does not
// exist yet. On failure `error` names the path and the caller only has to pass false on.
bool writeFile(const std::string& path, std::string_view bytes, std::string& error) {
  if (!eng::files::makeDirs(eng::paths::getPath(path)) || !eng::files::writeAtomic(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Parses without exceptions, so malformed text comes back as false like a missing file. Only an
// object is accepted, because the callers look up members by key. `out` may already be overwritten
// when the result is false, so a caller that carries on has to set it anew, as publishGameVersion
// does.
bool readJsonFile(const std::string& path, json& out) {
  std::string text;
  if (!eng::files::readBytes(path, text)) return false;
  out = json::parse(text, nullptr, false);
  return !out.is_discarded() && out.is_object();
}

// Runs 7zz to add the files (relative to `dir`) to a new archive; no shell, a list file.
bool sevenZipAdd(const std::string& sevenZip, const std::string& dir, const std::string& archive,
                 const std::vector<std::string>& files, std::string& error) {
  // The "a" command of 7zz updates an archive that already exists, so a leftover file would keep
  // members that are no longer in the list.
  std::filesystem::remove(archive);
  // The list lies beside the archive, so writing it also creates the archive's folder.
  // writeLauncherTree relies on this, as it does not create the download folder itself.
  const std::string listFile = archive + ".list";
  std::string list;
  for (const auto& f : files) list += f + "\n";
  if (!writeFile(listFile, list, error)) return false;
  eng::os::SpawnOptions options;
  options.workingDir = dir;
  auto r = eng::os::runToCompletion(
      {sevenZip, "a", "-t7z", "-mx0", "-bso0", "-bsp0", archive, "@" + listFile}, 600, options);
  // Removed before the result is looked at, so a failed run leaves no list file in the published
  // tree either.
  std::filesystem::remove(listFile);
  if (!r.started || r.exitCode != 0) {
    // A process that did not start has no output to show, so the reason then comes from the spawn
    // error.
    error = "7zz failed for " + archive + ": " + (r.started ? r.output : r.error);
    return false;
  }
  return true;
}

// The group of a relative file path (see the header).
std::string groupOf(const std::string& rel, const std::vector<std::string>& splitFolders) {
  // The first matching folder decides. With "Zelan/Content/Paks" split,
  // "Zelan/Content/Paks/DemoData01.pak" has no further slash and is its own group,
  // "Zelan/Content/Paks/Sub/a.bin" falls into "Zelan/Content/Paks/Sub", and
  // "Zelan/Config/DemoVersion.ini" matches no split folder and falls into "Zelan".
  for (const auto& folder : splitFolders) {
    std::string prefix = folder;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // Exactly one slash ends the prefix however the option was written. Without it, "Paks" would
    // also match a file in "Paks2/".
    prefix += "/";
    if (eng::startsWith(rel, prefix)) {
      const auto next = rel.find('/', prefix.size());
      return next == std::string::npos ? rel : rel.substr(0, next);
    }
  }
  const auto slash = rel.find('/');
  return slash == std::string::npos ? rel : rel.substr(0, slash);
}

// Takes the folder from the address of the version's record, so archives, record and the lookup of
// a previous version all follow one path rule.
std::string versionDir(const std::string& cdnRoot, const std::string& version) {
  return eng::paths::getPath(
      under(cdnRoot, UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(version)));
}

bool parseVersionNumber(const std::string& version, int32_t& out, std::string& error) {
  int64_t n = 0;
  // Printing the number back must give the same text, which leaves one spelling for each version:
  // "007" fails because 7 prints as "7". The text is also used in folder names, so two spellings
  // would mean two folders for one number.
  if (!eng::parseInt64(version, n) || n <= 0 || n > INT32_MAX || std::to_string(n) != version) {
    error = "a version is a positive patch version number in decimal, not \"" + version + "\"";
    return false;
  }
  out = static_cast<int32_t>(n);
  return true;
}

// Pseudo-random bytes for data files (incompressible, like packed game data).
std::string randomBytes(std::size_t n, uint64_t seed) {
  // The standard fixes the output of this generator for a given seed, so equal seeds and sizes
  // give equal files in every run. makeDemoGameFiles builds on this to keep files unchanged
  // between variants.
  std::mt19937_64 gen(seed);
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const uint64_t v = gen();
    // The last step copies only what is left: for n = 20 the steps start at 0, 8 and 16 and copy
    // 8, 8 and 4 bytes.
    std::memcpy(out.data() + i, &v, std::min<std::size_t>(8, n - i));
  }
  return out;
}

// A 24-bit BMP of `w`x`h`: a vertical gradient between two colours with a light band.
std::string makeBmp(int w, int h, uint32_t top, uint32_t bottom) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16,
  // while 640 pixels take 1920 and need no padding.
  const int row = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(row * h);
  std::string out(54 + dataSize, '\0');
  // Stores the value byte by byte, lowest first, as the format demands, whatever the byte order of
  // the machine.
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + dataSize);
  // The pixels start after the 14-byte file header and the 40-byte info header, hence 54 here and
  // in the sizes above.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {  // bottom-up rows
    // t runs from 0 in the first stored row, the bottom of the picture, to 1 in the last. The max
    // keeps a picture of one row from dividing by zero.
    const double t = static_cast<double>(y) / std::max(1, h - 1);
    // For h = 300 the band covers the rows 86 to 114 counted from the bottom, since the distance
    // to row 100 must be below 15.
    const bool band = std::abs(y - h / 3) < h / 20;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        // The colours are 0xRRGGBB, and shifting from the low byte up yields blue, green, red, the
        // order BMP stores.
        const double a = (bottom >> (8 * c)) & 0xFF;
        const double b = (top >> (8 * c)) & 0xFF;
        int v = static_cast<int>(a + (b - a) * t);
        if (band) v = std::min(255, v + 80);
        out[54 + static_cast<std::size_t>(y) * row + x * 3 + c] = static_cast<char>(v);
      }
    }
  }
  return out;
}

// Milliseconds since the system clock's epoch as decimal text, moved by whole 24-hour days; a
// negative offset gives a time in the past.
std::string nowMillisText(int64_t offsetDays = 0) {
  const auto now = std::chrono::system_clock::now() + std::chrono::hours(24 * offsetDays);
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

}  // namespace

// Changes the settings object shared by the whole process, so the names hold for all later path
// lookups until the next call. configureLauncher writes its own copy of the names into the staged
// launcher; both have to be given the same values for the launcher to look where the tree was
// written.
void useLauncherNames(const LauncherNames& names) {
  ULauncherDownloadSettings* s = GetDownloadSettings();
  s->PakBranch = names.branch;
  s->LauncherName = names.launcherName;
  s->LauncherFlag = names.launcherFlag;
}

bool buildGameVersion(const GameVersionOptions& o, std::vector<BuiltArchive>& out,
                      std::string& error) {
  out.clear();
  int32_t number = 0;
  if (!parseVersionNumber(o.version, number, error)) return false;
  if (!eng::files::dirExists(o.filesDir)) {
    error = "no game folder " + o.filesDir;
    return false;
  }
  const std::string dir = versionDir(o.cdnRoot, o.version);
  // A rebuild starts from an empty folder, so archives of groups that no longer exist do not
  // linger. The old BaseVersion.json goes too, so a build that fails before writing its record is
  // refused by publishGameVersion.
  if (eng::files::dirExists(dir)) std::filesystem::remove_all(dir);
  eng::files::makeDirs(dir);

  // Files by group, each with its MD5.
  std::map<std::string, std::vector<std::string>> groups;
  std::map<std::string, std::string> md5s;
  std::string root = o.filesDir;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Only files are recorded; an empty folder of the game appears neither in an archive nor in
    // the hash list.
    if (!entry.is_regular_file()) continue;
    // The generic form has "/" as separator on every platform, which groupOf searches for and
    // which the keys of Hash.json use.
    const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
    std::string md5;
    if (!eng::md5File(entry.path().string(), md5)) {
      error = "cannot read " + entry.path().string();
      return false;
    }
    md5s[rel] = md5;
    groups[groupOf(rel, o.splitFolders)].push_back(rel);
  }
  if (groups.empty()) {
    error = "the game folder holds no files: " + root;
    return false;
  }

  // What the previous version had, to reuse unchanged archives.
  json prevHash = json::object();
  FGameAssetVersionPatchKeyList prevRecord;
  std::string prevDir;
  // Both files of the previous version are needed: Hash.json tells which files each archive held,
  // BaseVersion.json gives the archive's MD5, size and version number. A named version that cannot
  // be read ends the build instead of quietly packing everything again.
  if (!o.previousVersion.empty()) {
    prevDir = versionDir(o.cdnRoot, o.previousVersion);
    std::string text;
    if (!readJsonFile(eng::paths::join(prevDir, "Hash.json"), prevHash) ||
        !eng::files::readBytes(eng::paths::join(prevDir, "BaseVersion.json"), text) ||
        !ReadGameAssetVersionJson(text, prevRecord)) {
      error = "the previous version " + o.previousVersion + " is not in " + o.cdnRoot;
      return false;
    }
  }

  FGameAssetVersionPatchKeyList record;
  // Refers into `record`, so filling it below fills the record that is written at the end.
  FGameAssetVersionList& archives = record.GameVersionList[kPatchKey];
  json hash = json::object();
  for (auto& [group, files] : groups) {
    // Directory iteration has no defined order; sorting gives 7zz and the caller the same order
    // each time.
    std::sort(files.begin(), files.end());
    BuiltArchive a;
    a.name = eng::replaceAll(group, "/", "-") + ".7z";
    a.files = files;
    // The name comes from the game folder's own paths, so the launcher's name check is applied
    // here, and a name it turns down stops the build before the group is packed.
    if (!IsSafeRemoteFileName(a.name)) {
      error = "the archive name \"" + a.name + "\" is not a safe file name";
      return false;
    }
    const std::string path = eng::paths::join(dir, a.name);
    // Unchanged when the previous version's archive of this name held exactly these files.
    bool unchanged = !prevDir.empty();
    if (unchanged) {
      // The count catches removed files. If the old archive held a, b and c and the group now has
      // only a and b, both still match below, but 3 differs from 2 and the group is packed again.
      // An added or changed file fails the per-file test instead.
      std::size_t held = 0;
      for (auto it = prevHash.begin(); it != prevHash.end(); ++it) {
        if (it.value().is_object() && it.value().value("zipName", "") == a.name) ++held;
      }
      unchanged = held == files.size();
      for (const auto& f : files) {
        unchanged = unchanged && prevHash.contains(f) && prevHash[f].is_object() &&
                    prevHash[f].value("zipName", "") == a.name &&
                    eng::iequals(prevHash[f].value("md5", ""), md5s[f]);
      }
    }
    // Stays null for a changed group or when the old record lacks the archive, and both cases lead
    // to packing. It points into prevRecord, which must therefore stay untouched while the loop
    // runs.
    const FGameAssetVersionInfo* prevEntry = nullptr;
    if (unchanged) {
      for (const auto& [key, list] : prevRecord.GameVersionList) {
        if (const auto* e = list.GameVersionList.find(a.name)) prevEntry = e;
      }
    }
    // A copy that fails is not an error: the else branch packs the group afresh and gives it the
    // new version number.
    if (prevEntry && eng::files::copy(eng::paths::join(prevDir, a.name), path)) {
      a.md5 = prevEntry->ZipMd5;
      a.size = prevEntry->ZipSize;
      // Keeps the number of the version that first packed the archive. If 100001 packed it and
      // 100002 and 100003 left it alone, the record of 100003 still says 100001.
      a.zipGameVersion = prevEntry->ZipGameVersion;
      a.reused = true;
    } else {
      if (!sevenZipAdd(o.sevenZip, root, path, files, error)) return false;
      // The MD5 is that of the finished archive, not of the files in it, so it can only be taken
      // after 7zz has ended.
      if (!eng::md5File(path, a.md5)) {
        error = "cannot read " + path;
        return false;
      }
      a.size = eng::files::size(path);
      a.zipGameVersion = number;
    }
    archives.GameVersionList[a.name] =
        FGameAssetVersionInfo{a.zipGameVersion, a.md5, a.size, false};
    // The file's own MD5 and its archive name are exactly what the next build compares when this
    // version is its previous one.
    for (const auto& f : files) hash[f] = {{"md5", md5s[f]}, {"zipName", a.name}};
    // Moves `a` away, so this has to stay after the last use of its name and MD5.
    out.push_back(std::move(a));
  }

  FString text;
  if (!WriteGameAssetVersionJson(record, text)) {
    error = "the version record cannot be written";
    return false;
  }
  // The record is written after all archives are in place, because its presence is what
  // publishGameVersion takes as proof that the version was built.
  return writeFile(under(o.cdnRoot, UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(o.version)),
                   text, error) &&
         writeFile(under(o.cdnRoot, UCommonFunctionLibrary::GetRemoteGameHashUrl(o.version)),
                   hash.dump(1, '\t'), error);
}

bool publishGameVersion(const std::string& cdnRoot, const std::string& version,
                        std::string& error) {
  int32_t number = 0;
  if (!parseVersionNumber(version, number, error)) return false;
  if (!eng::files::exists(
          under(cdnRoot, UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(version)))) {
    error = "version " + version + " is not built in " + cdnRoot;
    return false;
  }
  const std::string listPath =
      under(cdnRoot, UCommonFunctionLibrary::GetRemoteGameVersionListUrl());
  json list;
  // A missing or unreadable list, or one without "VersionList", is replaced by an empty one, so
  // the first publication needs no preparation.
  if (!readJsonFile(listPath, list) || !list.contains("VersionList")) {
    list = {{"VersionList", json::object()}};
  }
  bool present = false;
  int key = 0;
  for (auto& [k, v] : list["VersionList"].items()) {
    // Finds the highest key in use, so the new entry cannot overwrite another: with "1" and "2"
    // present it becomes "3". Keys that are not numbers count as 0.
    key = std::max(key, std::atoi(k.c_str()));
    // A version already listed is not added twice. Publishing an older version again therefore
    // leaves the entries alone and only moves the current version back.
    present = present || v.value("PatchVersion", 0) == number;
  }
  if (!present) {
    list["VersionList"][std::to_string(key + 1)] = {{"Major", 1},
                                                    {"Minor", 0},
                                                    {"Revamp", number % 100000},
                                                    {"PatchKey", 0},
                                                    {"PatchVersion", number},
                                                    {"bBaseVersion", true}};
  }
  // The order matters: the list knows the version before the current-version file names it, and
  // the pre-download closes last. If a write fails, the later files keep their old content.
  return writeFile(listPath, list.dump(1, '\t'), error) &&
         writeFile(under(cdnRoot, UCommonFunctionLibrary::GetRemoteCurrentGameVersionUrl()),
                   version, error) &&
         writeFile(under(cdnRoot, UCommonFunctionLibrary::GetRemotePreDownloadVersionFileUrl()),
                   json{{"bOpen", false}}.dump(1, '\t'), error);
}

bool openPreDownload(const std::string& cdnRoot, const std::string& version, std::string& error) {
  int32_t number = 0;
  if (!parseVersionNumber(version, number, error)) return false;
  if (!eng::files::exists(
          under(cdnRoot, UCommonFunctionLibrary::GetRemotePreGameBaseVersionUrl(version)))) {
    error = "version " + version + " is not built in " + cdnRoot;
    return false;
  }
  // Touches neither the version list nor the current version. The file is replaced as a whole, so
  // one pre-download is on offer at a time, until publishGameVersion closes it.
  return writeFile(under(cdnRoot, UCommonFunctionLibrary::GetRemotePreDownloadVersionFileUrl()),
                   json{{"bOpen", true}, {"BaseVersion", number}}.dump(1, '\t'), error);
}

bool writeCommonFiles(const std::string& cdnRoot, std::string& error) {
  // Examine mode is on when this equals the launcher's PatchVersion / 100000; no int32 patch
  // version reaches 99999 * 100000, so the demo launcher never enters it.
  const std::string examine = json{{"LauncherVersion", 99999}}.dump(1, '\t');
  std::string speed;
  speed.reserve(2 << 20);
  // The line is 49 bytes long. After 42799 copies the text is one byte short of 2097152, so one
  // more is added and the resize cuts off the extra 48 bytes.
  const std::string line = "ZelanLauncher network speed test file 0123456789\n";
  while (speed.size() < (2u << 20)) speed += line;
  speed.resize(2 << 20);
  return writeFile(under(cdnRoot, UCommonFunctionLibrary::GetExamineModeUrl()), examine, error) &&
         writeFile(under(cdnRoot, UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath()), speed,
                   error);
}

bool writeLauncherTree(const std::string& cdnRoot, const std::string& stagedRoot,
                       int32_t patchVersion, const std::string& sevenZip, std::string& error) {
  // GetLauncherUpdateUrl / GetLauncherDownloadUrl are full addresses: the part after the CDN
  // base is the remote path.
  const std::string base = UCommonFunctionLibrary::GetCDNUrl();
  // Cuts by length only, so it is meant for addresses that begin with the CDN base.
  auto remote = [&](const std::string& full) { return full.substr(base.size()); };
  const std::string updateDir =
      under(cdnRoot, remote(UCommonFunctionLibrary::GetLauncherUpdateUrl()));
  const std::string downloadDir =
      under(cdnRoot, remote(UCommonFunctionLibrary::GetLauncherDownloadUrl()));
  json entry = {{"Major", 1},
                {"Minor", 0},
                {"Revamp", patchVersion % 100000},
                {"PatchKey", 0},
                {"PatchVersion", patchVersion},
                {"bBaseVersion", true}};
  if (!stagedRoot.empty()) {
    // The launcher package holds the root without the game and the self-updater; the
    // self-updater's package holds its own folder's content (it is unpacked into that folder).
    std::vector<std::string> launcherFiles, listenerFiles;
    // Only the names directly under the root are collected; 7zz takes a named folder with all its
    // content.
    for (const auto& e : std::filesystem::directory_iterator(stagedRoot)) {
      const std::string name = e.path().filename().string();
      if (name != "ZelanLauncherListener" && name != "Game") launcherFiles.push_back(name);
    }
    const std::string listenerDir = eng::paths::join(stagedRoot, "ZelanLauncherListener");
    if (eng::files::dirExists(listenerDir)) {
      for (const auto& e : std::filesystem::directory_iterator(listenerDir)) {
        listenerFiles.push_back(e.path().filename().string());
      }
    }
    const std::string launcherPackage =
        eng::paths::join(downloadDir, UCommonFunctionLibrary::GetLauncherName());
    const std::string listenerPackage = eng::paths::join(downloadDir, "ZelanLauncherListener.7z");
    std::string md5;
    if (!sevenZipAdd(sevenZip, stagedRoot, launcherPackage, launcherFiles, error)) return false;
    // An MD5 enters the list entry only once its package has been packed and read. With an empty
    // stagedRoot nothing is packed, and the entry carries the version alone.
    if (eng::md5File(launcherPackage, md5)) entry["LauncherMD5"] = md5;
    if (!listenerFiles.empty()) {
      // Runs inside the self-updater's folder, so the paths in the package start below it.
      if (!sevenZipAdd(sevenZip, listenerDir, listenerPackage, listenerFiles, error)) return false;
      if (eng::md5File(listenerPackage, md5)) entry["LauncherListenerMD5"] = md5;
    }
  }
  // The list is built anew with this single entry, so an earlier launcher list is replaced and not
  // extended. It is written last, when the MD5s are known.
  const json list = {{"VersionList", {{"1", entry}}}};
  return writeFile(eng::paths::join(updateDir, UCommonFunctionLibrary::GetVersionFileName()),
                   list.dump(1, '\t'), error);
}

bool writeOperations(const std::string& opsRoot, const std::string& opsBaseUrl,
                     std::string& error) {
  // Trailing slashes go, so that the addresses built below have exactly one before the file name.
  std::string base = opsBaseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Starting a day back makes the entries valid at once, even for a clock that runs somewhat
  // behind. They end 365 days after the run, and writing the files again renews them.
  const std::string from = nowMillisText(-1), until = nowMillisText(365);
  const std::vector<std::string> languages = {"EN", "CN", "TC", "JP", "KR", "FR"};

  json logs = json::object();
  const std::vector<std::pair<std::string, std::string>> logTexts = {
      {"1.0.1", "First demo release: the demo game installs from the local CDN."},
      {"1.0.2", "Second demo release: one data archive changed, one added."}};
  for (std::size_t i = 0; i < logTexts.size(); ++i) {
    json content = json::array();
    for (const auto& l : languages) {
      content.push_back({{"language", l}, {"text", logTexts[i].second}});
    }
    logs["log" + std::to_string(i + 1)] = {{"_incrementId", i + 1},
                                           {"updateLogVersion", logTexts[i].first},
                                           {"updateTime", from},
                                           {"content", content}};
  }

  json notices = json::object();
  const std::vector<std::tuple<std::string, std::string, std::string>> noticeTexts = {
      {"0", "Welcome to the demo", "Download the game, then press Start."},
      {"1", "Demo event", "The demo game records the arguments it was started with."},
      {"2", "Demo news", "A second version and a pre-download can be published."}};
  int num = 1;
  for (const auto& [type, title, body] : noticeTexts) {
    json content = json::array();
    for (const auto& l : languages) {
      content.push_back({{"language", l},
                         {"title", title},
                         {"titleUrl", base + "/index.html"},
                         {"titleBody", body}});
    }
    notices["notice" + std::to_string(num)] = {{"event",
                                                {{"date", "2027-01-01"},
                                                 {"ggType", type},
                                                 {"num", num},
                                                 {"effectiveTime", from},
                                                 {"expireTime", until},
                                                 {"content", content}}}};
    ++num;
  }

  json headImages = json::array();
  const std::vector<std::pair<uint32_t, uint32_t>> colours = {
      {0x2a4d8f, 0x0d1b33}, {0x8f2a4d, 0x330d1b}, {0x2a8f6b, 0x0d3326}};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // The same relative path names the file on disk and ends its address, so opsBaseUrl has to
    // serve the content of opsRoot.
    const std::string rel = "Images/Carousel" + std::to_string(i + 1) + ".bmp";
    if (!writeFile(eng::paths::join(opsRoot, rel),
                   makeBmp(640, 300, colours[i].first, colours[i].second), error)) {
      return false;
    }
    headImages.push_back({{"image", base + "/" + rel},
                          {"imageURL", base + "/index.html"},
                          {"num", static_cast<int>(i + 1)}});
  }
  json carouselContent = json::array();
  for (const auto& l : languages) {
    carouselContent.push_back({{"language", l}, {"headImages", headImages}});
  }
  json carousel = {
      {"demo", {{"effectiveTime", from}, {"expireTime", until}, {"content", carouselContent}}}};

  // json::array is spelled out because nlohmann reads a braced list of text and value pairs as an
  // object; here a list holding one object is wanted.
  json body = json::array(
      {{{"inletType", "1"}, {"inletName", "Demo site"}, {"inletUrl", base + "/index.html"}}});
  json social = {
      {"mediumList",
       json::array(
           {{{"medium", {{"code", "discord"}}},
             {"content", json::array({{{"language", {{"code", "EN"}}}, {"body", body}}})}}})}};
  json status = {{"any", {{"status", false}}}};

  // Captures `error` by reference, so a failure in the chain below reaches the caller with the
  // path that could not be written.
  auto file = [&](const FString& rel, const json& j) {
    return writeFile(eng::paths::join(opsRoot, rel), j.dump(1, '\t'), error);
  };
  return file(UCommonFunctionLibrary::GetVersionContentFileName(), logs) &&
         file(UCommonFunctionLibrary::GetAnnouncementInfoUrl(), notices) &&
         file(UCommonFunctionLibrary::GetTurnsImageInfoUrl(), carousel) &&
         file(UCommonFunctionLibrary::GetSNSInfoCDNUrl(), social) &&
         file(UCommonFunctionLibrary::GetTestCompletionStatusCDNUrl(), status) &&
         writeFile(eng::paths::join(opsRoot, "index.html"),
                   "<html><body><h1>Zelan demo</h1></body></html>\n", error);
}

bool makeDemoGameFiles(const std::string& dir, const std::string& gameExe, int64_t dataMiB,
                       int variant, std::string& error) {
  // The upper limit also bounds the shift to bytes below: 65536 MiB is 2^36 bytes, far within an
  // int64.
  if (dataMiB < 0 || dataMiB > 64 * 1024) {
    error = "the data size is 0 to 65536 MiB";
    return false;
  }
  // Everything already in `dir` is deleted, so it must be a folder kept for this purpose.
  if (eng::files::dirExists(dir)) std::filesystem::remove_all(dir);
  const std::string exe = eng::paths::join(dir, "Zelan.exe");
  if (!eng::files::makeDirs(dir) || !eng::files::copy(gameExe, exe)) {
    error = "cannot copy the demo game " + gameExe + " to " + exe;
    return false;
  }
  // Replaces the copied mode with 0755, so the game can be started whatever mode the source file
  // had.
  std::filesystem::permissions(
      exe, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
               std::filesystem::perms::others_exec);
  const int files = variant == 2 ? 6 : 5;
  // The size is split over five files: 100 MiB gives 20971520 bytes each, and 0 still gives one
  // byte so that no file is empty. Variant 2 adds a sixth file of the same size, so its total is a
  // fifth larger.
  const int64_t each = std::max<int64_t>(1, (dataMiB << 20) / 5);
  for (int i = 1; i <= files; ++i) {
    // Seeds are the file numbers, so files 1, 3, 4 and 5 are identical in both variants. Only file
    // 2 changes, from seed 2 to 1002, which lets a build with a previous version show both reused
    // and new archives.
    const uint64_t seed = (variant == 2 && i == 2) ? 1002 : static_cast<uint64_t>(i);
    const std::string path = eng::format("%s/Zelan/Content/Paks/DemoData%02d.pak", dir.c_str(), i);
    if (!writeFile(path, randomBytes(static_cast<std::size_t>(each), seed), error)) return false;
  }
  return writeFile(eng::paths::join(dir, "Zelan/Config/DemoVersion.ini"),
                   eng::format("[Demo]\nVariant=%d\n", variant), error);
}

bool writeZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  eng::files::makeDirs(eng::paths::getPath(path));
  // Everything goes to a neighbouring ".part" file that is moved into place at the end, so a
  // failed write does not leave half an archive under the final name.
  const std::string temp = path + ".part";
  archive* a = archive_write_new();
  bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
            archive_write_open_filename(a, temp.c_str()) == ARCHIVE_OK;
  for (const auto& [name, bytes] : entries) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size has to be set before the header is written, as libarchive limits the data of an
    // entry to it.
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory, so its result counts as well. It stands left of
  // `ok` so that it also runs after an earlier failure.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  if (ok) ok = eng::files::move(temp, path);
  if (!ok) std::filesystem::remove(temp);
  return ok;
}

namespace {

// The ini text with each given key's value replaced (or the key added to the last section).
std::string setIniKeys(const std::string& text,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
  std::vector<std::string> lines = eng::split(text, "\n", true);
  std::vector<bool> done(keys.size(), false);
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The "=" belongs to the match, so "LauncherName" does not hit a longer key that begins the
      // same way. Sections are not looked at: a key that occurs in several is replaced in each.
      if (eng::startsWith(line, keys[i].first + "=")) {
        line = keys[i].first + "=" + keys[i].second;
        done[i] = true;
      }
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // "[A]", "X=1", "Y=2" with X set to 5 and Z to 7 becomes "[A]", "X=5", "Y=2", "Z=7". Trailing
  // blank lines were dropped first, so new keys follow directly on the last section's lines.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!done[i]) lines.push_back(keys[i].first + "=" + keys[i].second);
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

bool configureLauncher(const std::string& stagedRoot, const LauncherConfig& c, std::string& error) {
  if (c.cdnUrls.empty()) {
    error = "no CDN address";
    return false;
  }
  const std::string paks = eng::paths::join(stagedRoot, "ZelanLauncher/Content/Paks");
  const std::string basePak = eng::paths::join(paks, "ZelanLauncher-WindowsNoEditor.pak");
  auto base = eng::PakFile::open(basePak, &error);
  if (!base) {
    error = "not a staged launcher root (" + basePak + "): " + error;
    return false;
  }
  std::string download, developer;
  // Reads the base pak and not an earlier patch pak, so each run starts from the shipped values
  // and repeated runs do not build on each other.
  if (!base->read("Config/DefaultLauncherDownloadSettings.ini", download) ||
      !base->read("Config/DefaultLauncherDeveloperSettings.ini", developer)) {
    error = "the base pak lacks the launcher's Default settings: " + basePak;
    return false;
  }
  download = setIniKeys(download, {{"LauncherDownloadCDN", c.cdnUrls[0]},
                                   {"GameDownloadCDN", c.cdnUrls[0]},
                                   {"DevOperationsUrl", c.opsUrl},
                                   {"GlobalOperationsUrl", c.opsUrl},
                                   {"DomesticOperationsUrl", c.opsUrl},
                                   {"LauncherName", c.names.launcherName},
                                   {"LauncherFlag", c.names.launcherFlag},
                                   {"PakBranch", c.names.branch}});
  if (c.requiredDiskSpace > 0) {
    download = setIniKeys(download, {{"RequiredDiskSpace", std::to_string(c.requiredDiskSpace)}});
  }
  developer = setIniKeys(developer, {{"GameLocation", c.gameDir},
                                     {"PatchVersion", std::to_string(c.patchVersion)},
                                     {"LauncherVersion", c.launcherVersion}});
  json table = json::array();
  // Each CDN gets the same row in all four tables, while the settings above can hold a single
  // address and take the first.
  for (const auto& url : c.cdnUrls) {
    table.push_back({{"CDNPath", url}, {"IsGlobal", false}, {"Weight", 1}});
  }
  json weights = {{"ExternalCDNData", table},
                  {"ExternalGameCDNData", table},
                  {"InternalCDNData", table},
                  {"InternalGameCDNData", table},
                  {"ExamineCDNData", json::array()}};
  // The self-updater (when staged) reads the same CDN and checks the signatures of the lists
  // with the release's public key; its user settings copy holds both.
  const std::string listener =
      eng::paths::join(stagedRoot, "ZelanLauncherListener/ZelanLauncherListener");
  if (eng::files::dirExists(listener)) {
    std::string ini = "[/Script/ZelanLauncherListener.LauncherListenerSettings]\n";
    ini += "CDN=" + c.cdnUrls[0] + "\nInternalCDN=" + c.cdnUrls[0] +
           "\nPakBranch=" + c.names.branch + "\n";
    // The line is left out for an empty key, so the file then has no such setting at all instead
    // of an empty one.
    if (!c.updatePublicKey.empty()) ini += "UpdatePublicKey=" + c.updatePublicKey + "\n";
    if (!writeFile(eng::paths::join(listener, "Saved/Config/Linux/LauncherListenerSettings.ini"),
                   ini, error)) {
      return false;
    }
  }
  // Written last, after the self-updater's settings, so a failure before this point leaves the
  // launcher's paks as they were.
  if (!writeZip(eng::paths::join(paks, "ZelanLauncher-Demo_P.pak"),
                {{"Config/DefaultLauncherDownloadSettings.ini", download},
                 {"Config/DefaultLauncherDeveloperSettings.ini", developer},
                 {"Config/CDNWeight.json", weights.dump(1, '\t')}})) {
    error = "cannot write the patch pak in " + paks;
    return false;
  }
  return true;
}

}  // namespace release
