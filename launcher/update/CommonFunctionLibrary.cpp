#include "launcher/update/CommonFunctionLibrary.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/os/Shell.h"
#include "engine/ui/Localization.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

using eng::paths::join;

namespace {

// Starts false, so GetCDNUrl() uses the marker files or the ordinary base until
// SetExamineMode(true) is called.
std::atomic<bool> gExamineMode{false};

// Folder of the game's records, archives and staging.
FString gameLocation() {
  // Returns a copy of the text, so the result stays valid after a newer snapshot is published.
  return *GetDeveloperSettings()->GetGameLocationSnapshot();
}
FString branch() {
  return GetDownloadSettings()->PakBranch;
}

// The engine's persistent-download folder (PD).
FString enginePersistentDir() {
  return eng::paths::persistentDownloadDir();
}

// One locale text of the environment as "ll-CC" ("zh_TW.UTF-8@x" -> "zh-TW"), or empty when the
// variable is unset, empty, or the neutral "C"/"POSIX" locale.
FString normalisedLocale(const char* raw, bool firstListEntry) {
  if (!raw) return {};
  std::string_view text(raw);
  // LANGUAGE is a colon-separated list: "de:en_US" gives "de". Without a colon, find returns npos
  // and the whole text stays.
  if (firstListEntry) text = text.substr(0, text.find(':'));
  text = text.substr(0, text.find('.'));
  // Matters for names without a codeset, such as "sr_RS@latin"; with one, the cut at "." has
  // already removed the modifier.
  text = text.substr(0, text.find('@'));
  // Has to follow the cuts, so that "C.UTF-8" is recognised as neutral too.
  if (text.empty() || text == "C" || text == "POSIX") return {};
  // The language rules are written with hyphens; "zh_TW" would miss "ZH-TW" and end up as plain
  // "zh".
  return eng::replaceAll(text, "_", "-");
}

// The user's interface language: LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG.
FString systemLocaleName() {
  // Only the first entry counts: "C:de" yields nothing here and the search moves on to LC_ALL, not
  // to "de".
  if (FString l = normalisedLocale(std::getenv("LANGUAGE"), true); !l.empty()) return l;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (FString l = normalisedLocale(std::getenv(name), false); !l.empty()) return l;
  }
  // An empty name matches no prefix, so GetInitLanguage() then answers "en".
  return {};
}

// Operations file name: folder/folder + LauncherName + "Global" [+ LauncherFlag] + ".json".
FString operationsFile(std::string_view folder, bool withFlag) {
  const ULauncherDownloadSettings* s = GetDownloadSettings();
  // The folder name appears twice, as directory and as start of the file name. With LauncherName
  // "X" and LauncherFlag "F", "OperationLauncherNotice" becomes
  // "OperationLauncherNotice/OperationLauncherNoticeXGlobalF.json". "Global" is fixed here and
  // does not depend on bGlobalPak.
  FString name = FString(folder) + "/" + FString(folder) + s->LauncherName + "Global";
  if (withFlag) name += s->LauncherFlag;
  return name + ".json";
}

}  // namespace

// Settings accessors.

FString UCommonFunctionLibrary::GetGameLocation() {
  return gameLocation();
}
FString UCommonFunctionLibrary::GetPakBranch() {
  return GetDownloadSettings()->PakBranch;
}
FString UCommonFunctionLibrary::GetPreDownLoadName() {
  return GetDownloadSettings()->PreDownLoadName;
}
bool UCommonFunctionLibrary::IsGlobalPak() {
  return GetDownloadSettings()->bGlobalPak;
}
bool UCommonFunctionLibrary::IsVARNEL() {
  return GetDownloadSettings()->IsVARNEL;
}

// Fixed names.

FString UCommonFunctionLibrary::GetCurrentGameVersionFileName() {
  return "PackageBaseVersion.txt";
}
FString UCommonFunctionLibrary::GetExamineFileName() {
  return "ExamineFile.json";
}
FString UCommonFunctionLibrary::GetGameVersionFileName() {
  return "BaseVersion.json";
}
FString UCommonFunctionLibrary::GetLauncherName() {
  return "ZelanLauncher.7z";
}
FString UCommonFunctionLibrary::GetPakFilesInfoName() {
  return "PakFilesInfo.json";
}
FString UCommonFunctionLibrary::GetPlatformName() {
  return "WindowsNoEditor";
}
FString UCommonFunctionLibrary::GetRemotePreDownloadVersionFileName() {
  return "PreDownloadVersion.json";
}
FString UCommonFunctionLibrary::GetVersionFileName() {
  return "VersionList.json";
}
FString UCommonFunctionLibrary::NetSpeedTestFileName() {
  return "NetSpeedTestFile.txt";
}

// Game side.

FString UCommonFunctionLibrary::GetDownloadingGameLocation() {
  return join(gameLocation(), "DownloadingGame/");
}
FString UCommonFunctionLibrary::GetGameVersionFilePath() {
  return join(gameLocation(), "BaseVersion.json");
}
FString UCommonFunctionLibrary::GetPreGameVersionFilePath() {
  // The setting must not be empty: an empty middle segment vanishes, and this would be the same
  // path as the installed record of GetGameVersionFilePath().
  return join(gameLocation(), GetPreDownLoadName(), "BaseVersion.json");
}
FString UCommonFunctionLibrary::GetTempGameFilePath(const bool bPreDownload) {
  // Must stay equal to GetTempPreGameFilePath(), and the other branch to the folder
  // IsGameZipExisted() tests, since each spells the path out itself.
  if (bPreDownload) return join(gameLocation(), "TempPrePath", "TempPreGameFiles");
  return join(gameLocation(), "TempPath", "TempGameFiles");
}
FString UCommonFunctionLibrary::GetTempGameVersionFilePath() {
  // The record lies beside TempGameFiles, not inside it, so removing that folder alone leaves the
  // record behind.
  return join(gameLocation(), "TempPath", "BaseVersion.json");
}
FString UCommonFunctionLibrary::GetTempPreGameFilePath() {
  return join(gameLocation(), "TempPrePath", "TempPreGameFiles");
}
FString UCommonFunctionLibrary::GetTempPreGameVersionFilePath() {
  return join(gameLocation(), "TempPrePath", "BaseVersion.json");
}
bool UCommonFunctionLibrary::IsGameExisted() {
  const FString location = gameLocation();
  // Both files are required, so a program without its version record does not count as installed.
  // Only presence is tested, not content.
  return eng::files::exists(join(location, "Zelan.exe")) &&
         eng::files::exists(join(location, "BaseVersion.json"));
}
bool UCommonFunctionLibrary::IsGameZipExisted() {
  // An existing but empty staging folder already counts, and the pre-download folder under
  // TempPrePath is not looked at.
  return eng::files::dirExists(join(gameLocation(), "TempPath", "TempGameFiles"));
}
bool UCommonFunctionLibrary::IsGameZipExistedInTargetPath(FString Path) {
  return eng::files::dirExists(join(Path, "TempPath", "TempGameFiles"));
}

// Launcher side.

FString UCommonFunctionLibrary::GetLauncherDir() {
  // "/root/ZelanLauncher/": the first cut drops the empty component after the trailing "/",
  // the second the project folder's own name, leaving the folder that holds it.
  const FString project = eng::paths::convertRelativeToFull(eng::paths::projectDir());
  const FString root = eng::paths::getPath(eng::paths::getPath(project));
  return eng::paths::convertRelativeToFull(root);
}
FString UCommonFunctionLibrary::GetProjectSavedDirectory() {
  return join(eng::paths::projectDir(), eng::paths::projectName(), "Saved");
}
FString UCommonFunctionLibrary::ProjectPersistentDownloadDir() {
  return join(GetProjectSavedDirectory(), "PersistentDownloadDir");
}
FString UCommonFunctionLibrary::GetCDNSpeedFilePath() {
  return join(enginePersistentDir(), "CDNsSpeed.json");
}
FString UCommonFunctionLibrary::GetGameCDNSpeedFilePath() {
  return join(enginePersistentDir(), "GameCDNsSpeed.json");
}
FString UCommonFunctionLibrary::GetLocalNetSpeedTestFilePath() {
  return join(ProjectPersistentDownloadDir(), "NetSpeedTestFile.txt");
}
FString UCommonFunctionLibrary::GetLocalPatchPath() {
  return join(ProjectPersistentDownloadDir(), "Launcher", "Patch/");
}
FString UCommonFunctionLibrary::GetLocalVersionFilePath() {
  // The patch path already ends in "/"; join still puts just one slash before the file name.
  return join(GetLocalPatchPath(), "VersionList.json");
}
FString UCommonFunctionLibrary::GetLocalTempPatchPath() {
  // Staging lies under the engine's persistent folder, whereas GetLocalPatchPath() lies under
  // ProjectPersistentDownloadDir(). Code that moves files from one to the other must ask for both
  // paths and not derive one from the other.
  return join(enginePersistentDir(), "Launcher", "TempPatch/");
}
FString UCommonFunctionLibrary::GetLocalPreTempPatchPath() {
  return join(enginePersistentDir(), "Launcher", "TempPrePatch/");
}
FString UCommonFunctionLibrary::GetLocalTempVersionFilePath() {
  return join(GetLocalTempPatchPath(), "VersionList.json");
}
FString UCommonFunctionLibrary::GetLocalTempVersionContentPath() {
  // The name carries its own directory, so the file lies one level deeper than the version list,
  // in "TempPatch/OperationLauncherUpdateLog/".
  return join(GetLocalTempPatchPath(), GetVersionContentFileName());
}

// CDN base.

FString UCommonFunctionLibrary::GetCDNUrl() {
  const ULauncherDownloadSettings* s = GetDownloadSettings();
  // Tested first, so examine mode overrides both marker files. Since each call decides anew, a
  // flag or marker that changes while the launcher runs can give two consecutive calls different
  // bases.
  if (IsExamineMode()) {
    ZL_LOG(LogTemp, Log, "Examine Mode CDN URL: %s", s->LauncherExamineCDNUrl);
    return s->LauncherExamineCDNUrl;
  }
  const FString configDir = eng::paths::projectConfigDir();
  // Only the existence of the marker files matters; their content is never read.
  if (eng::files::exists(join(configDir, "IntervalVersion.txt"))) {
    ZL_LOG(LogTemp, Log, "Use IntervalVersion CDN URL: %s", s->LauncherDownloadInternalCDN);
    return s->LauncherDownloadInternalCDN;
  }
  // Reached only when the first marker is absent; with both present, "IntervalVersion.txt" wins.
  if (eng::files::exists(join(configDir, "IntervalVersion.txt2"))) {
    ZL_LOG(LogTemp, Log, "Use IntervalVersion CDN URL: %s", s->LauncherDownloadInternalCDN2);
    return s->LauncherDownloadInternalCDN2;
  }
  ZL_LOG(LogTemp, Log, "Use RealVersion CDN URL: %s", s->LauncherDownloadCDN);
  return s->LauncherDownloadCDN;
}

// Remote paths.

FString UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath() {
  return join("Patches", "FinalPatch", "Global", "Default", "WindowsNoEditor", branch(), "/",
              "NetSpeedTestFile.txt");
}
FString UCommonFunctionLibrary::GetRemoteGameVersionListUrl() {
  return join("Patches", "FinalPatch", "Global", "Default", "WindowsNoEditor", branch(),
              "VersionList.json");
}
FString UCommonFunctionLibrary::GetRemoteCurrentGameVersionUrl() {
  return join("Packages", "Global", "WindowsNoEditor", branch(), "PackageBaseVersion.txt");
}
FString UCommonFunctionLibrary::GetRemoteGameBaseVersionUrl(FString InVersionStr) {
  // An empty version drops out of the path, which then names a BaseVersion.json directly in the
  // branch folder.
  return join("Packages", "Global", "WindowsNoEditor", branch(), InVersionStr, "BaseVersion.json");
}
FString UCommonFunctionLibrary::GetRemotePreGameBaseVersionUrl(FString InVersionStr) {
  // Pre-download versions share the layout of ordinary ones; the version string alone tells them
  // apart.
  return GetRemoteGameBaseVersionUrl(std::move(InVersionStr));
}
FString UCommonFunctionLibrary::GetRemoteGameHashUrl(FString InVersionStr) {
  return join("Packages", "Global", "WindowsNoEditor", branch(), InVersionStr, "Hash.json");
}
FString UCommonFunctionLibrary::GetRemoteGameUrl(FString GameZipUrl, FString InVersionStr) {
  // The path order is the reverse of the parameter order: version folder first, then archive. Both
  // parameters are FString, so swapped arguments compile without complaint.
  return join("Packages", "Global", "WindowsNoEditor", branch(), InVersionStr, GameZipUrl);
}
FString UCommonFunctionLibrary::GetRemotePreGameUrl(FString GameZipUrl, FString InVersionStr) {
  return GetRemoteGameUrl(std::move(GameZipUrl), std::move(InVersionStr));
}
FString UCommonFunctionLibrary::GetRemotePreDownLoadGameSizeUrl() {
  return join("Packages", "Global", "WindowsNoEditor", branch(), "GameSize.txt");
}
FString UCommonFunctionLibrary::GetRemotePreDownloadVersionFileUrl() {
  return join("Packages", "Global", "WindowsNoEditor", branch(), "PreDownloadVersion.json");
}
FString UCommonFunctionLibrary::GetExamineModeUrl() {
  return join("Packages", "Global", "WindowsNoEditor", branch(), "LauncherExamineFile.json");
}

// Full launcher addresses.

FString UCommonFunctionLibrary::GetLauncherDownloadUrl() {
  // The closing "/" leaves a trailing slash, so a file name can be appended directly;
  // GetLauncherInfoCDNUrl() ends without one.
  return join(GetCDNUrl(), "Packages", "Global", "WindowsNoEditor", branch(), "/");
}
FString UCommonFunctionLibrary::GetLauncherInfoCDNUrl() {
  return join(GetCDNUrl(), "LauncherInfo", branch());
}
FString UCommonFunctionLibrary::GetLauncherUpdateUrl() {
  return join(GetCDNUrl(), "Patches", "FinalPatch", "Global", "Launcher", branch(), "/");
}

// Operations content.

FString UCommonFunctionLibrary::GetAnnounmentURL() {
  const ULauncherDownloadSettings* s = GetDownloadSettings();
  // The test setting takes precedence over bGlobalPak, so the global and domestic addresses matter
  // only while it is off.
  if (s->IsTestCdnUrl) return s->DevOperationsUrl;
  if (s->bGlobalPak) return s->GlobalOperationsUrl;
  return s->DomesticOperationsUrl;
}
FString UCommonFunctionLibrary::GetAnnouncementInfoUrl() {
  return operationsFile("OperationLauncherNotice", true);
}
FString UCommonFunctionLibrary::GetSNSInfoCDNUrl() {
  return operationsFile("OperationLauncherSocialMedia", true);
}
FString UCommonFunctionLibrary::GetTestCompletionStatusCDNUrl() {
  // The name leaves out LauncherFlag, so launchers that differ only in that flag read the same
  // status file.
  return operationsFile("OperationLauncherSwitchStatus", false);
}
FString UCommonFunctionLibrary::GetTurnsImageInfoUrl() {
  return operationsFile("OperationLauncherHeadImage", true);
}
FString UCommonFunctionLibrary::GetVersionContentFileName() {
  return operationsFile("OperationLauncherUpdateLog", true);
}

// Languages.

FString UCommonFunctionLibrary::GetInitLanguage() {
  const FString locale = systemLocaleName();
  ZL_LOG(LogTemp, Log, "GetCurrentLocale: %s", locale);
  struct Rule {
    const char* prefix;
    const char* code;
  };
  // The first matching prefix wins, so the two Traditional Chinese rows must stay above "ZH". For
  // example "zh_TW.UTF-8" arrives as "zh-TW" and gives "zh-Hant", "zh-CN" falls to "zh", and
  // "de-DE" matches no row and gives "en".
  static constexpr Rule kRules[] = {
      {"EN", "en"},           {"JA", "ja"},         {"JP", "ja"}, {"KO", "ko"}, {"KR", "ko"},
      {"ZH-HANT", "zh-Hant"}, {"ZH-TW", "zh-Hant"}, {"ZH", "zh"}, {"FR", "fr"},
  };
  for (const Rule& rule : kRules) {
    if (eng::istartsWith(locale, rule.prefix)) return rule.code;
  }
  return "en";
}

FString UCommonFunctionLibrary::GetCurrentLanguage() {
  const FString name = eng::ui::Localization::get().currentCulture();
  if (eng::istartsWith(name, "EN")) return "en";
  if (eng::istartsWith(name, "JA")) return "ja";
  if (eng::istartsWith(name, "KO")) return "ko";
  // Traditional Chinese only by the exact names: "zh-Hant-TW" falls through to "zh".
  if (eng::iequals(name, "ZH-HANT") || eng::iequals(name, "ZH-TW")) return "zh-Hant";
  if (eng::istartsWith(name, "ZH")) return "zh";
  if (eng::istartsWith(name, "FR")) return "fr";
  return "en";
}

FString UCommonFunctionLibrary::GetOfficalUrl() {
  const FString start = GetDeveloperSettings()->GlobalOfficalUrl;
  FString language = GetCurrentLanguage();
  // Folds "zh" and "zh-Hant" into one site language, "zh-tw".
  if (eng::istartsWith(language, "zh")) language = "zh-tw";
  // French has an address of its own and skips the placeholder; for "ja", "%Language%" in the
  // general address becomes "ja".
  if (eng::istartsWith(language, "fr")) return GetDownloadSettings()->FrenchOfficalUrl;
  return eng::ireplaceAll(start, "%Language%", language);
}

// Versions.

int32_t UCommonFunctionLibrary::GetBaseGameVersion(int32_t InVersion) {
  return InVersion / 100000;
}
bool UCommonFunctionLibrary::CheckGameVersionMatched(int32_t CurrentVersion, int32_t NewVersion) {
  // Uses the same divisor as GetBaseGameVersion(), so change both together. 1200001 and 1299999
  // both give 12 and match; 1300000 gives 13 and does not.
  return CurrentVersion / 100000 == NewVersion / 100000;
}

// Files and shell.

FString UCommonFunctionLibrary::LoadFile(FString FileName) {
  FString text;
  // A caller cannot tell an unreadable file from an empty one, as both give empty text.
  if (!eng::files::loadText(FileName, text)) return {};
  return text;
}

bool UCommonFunctionLibrary::SaveFile(FString FilePath, FString FileContent) {
  return eng::files::saveText(FilePath, FileContent);
}

// The system's default handler opens it; no result and no error report reach the caller.
void UCommonFunctionLibrary::LaunchUrl(FString Url) {
  eng::os::openWithDefaultHandler(Url);
}

bool UCommonFunctionLibrary::GetFileMd5(const FString& Path, FString& OutMd5) {
  if (!eng::files::exists(Path)) return false;
  FString hex;
  // True only means that the file was found, so callers must also check OutMd5 for empty text. A
  // file that disappears after the existence test ends here as well.
  OutMd5 = eng::md5File(Path, hex) ? hex : FString();
  return true;
}

// Geometry.

FVector2D UCommonFunctionLibrary::GetGeometryAbsolutePosition(const FGeometry& Geometry) {
  // The translation part is where the local origin lands in absolute space;
  // GeometryAbsolutePositionToLocal() maps this point back to (0, 0).
  return {Geometry.Tx, Geometry.Ty};
}

FVector2D UCommonFunctionLibrary::GeometryAbsolutePositionToLocal(
    const FGeometry& Geometry, const FVector2D& AbsolutePosition) {
  const FGeometry& g = Geometry;
  // Inverts x' = M00*x + M10*y + Tx, y' = M01*x + M11*y + Ty; the determinant d must not be 0.
  // With M00 = M11 = 2, M01 = M10 = 0 and translation (10, 20), the point (30, 60) gives d = 4, px
  // = 20, py = 40 and the local position (10, 20).
  const double d = g.M00 * g.M11 - g.M01 * g.M10;
  const double px = AbsolutePosition.X - g.Tx;
  const double py = AbsolutePosition.Y - g.Ty;
  return {(g.M11 * px - g.M10 * py) / d, (g.M00 * py - g.M01 * px) / d};
}

// Examine flag.

bool UCommonFunctionLibrary::IsExamineMode() {
  return gExamineMode.load();
}
void UCommonFunctionLibrary::SetExamineMode(bool bExamine) {
  // Takes effect from the next GetCDNUrl() call on.
  gExamineMode.store(bExamine);
}
