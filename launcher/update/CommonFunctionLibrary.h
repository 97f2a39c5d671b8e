// The launcher's function library: every local path and remote path or URL of the launcher, its
// file names, the mapping of languages to the launcher's language codes, and small version,
// file, shell and widget-geometry helpers. Other modules call these instead of building paths.
//
// Paths are built with eng::paths::join (exactly one "/" between segments; an empty segment in
// the middle adds nothing, at the end it leaves a trailing "/"). The functions keep no state of
// their own and read the settings on every call, except the process-wide examine flag, which
// the examine check sets and GetCDNUrl reads (an atomic).
//
// Threads: everything is meant for the main thread, except GetGameLocation, GetTempGameFilePath,
// GetLauncherDir and GetFileMd5, which the extraction and verification workers call; they read
// only the published GameLocation snapshot and the engine's folders, both safe from any thread.
#pragma once

#include "engine/core/Strings.h"
#include "launcher/update/Geometry.h"

#include <cstdint>

class UCommonFunctionLibrary {
 public:
  // Settings accessors.
  static FString GetGameLocation();
  static FString GetPakBranch();
  static FString GetPreDownLoadName();
  static bool IsGlobalPak();
  static bool IsVARNEL();

  // Fixed file and folder names.
  static FString GetCurrentGameVersionFileName();        // "PackageBaseVersion.txt"
  static FString GetExamineFileName();                   // "ExamineFile.json"
  static FString GetGameVersionFileName();               // "BaseVersion.json"
  static FString GetLauncherName();                      // "ZelanLauncher.7z"
  static FString GetPakFilesInfoName();                  // "PakFilesInfo.json"
  static FString GetPlatformName();                      // "WindowsNoEditor"
  static FString GetRemotePreDownloadVersionFileName();  // "PreDownloadVersion.json"
  static FString GetVersionFileName();                   // "VersionList.json"
  static FString NetSpeedTestFileName();                 // "NetSpeedTestFile.txt"

  // Local paths on the game side, all below GameLocation (relative when it is empty).
  static FString GetDownloadingGameLocation();
  static FString GetGameVersionFilePath();                      // installed record
  static FString GetPreGameVersionFilePath();                   // finished pre-download record
  static FString GetTempGameFilePath(const bool bPreDownload);  // staging folder of archives
  static FString GetTempGameVersionFilePath();                  // unfinished download record
  static FString GetTempPreGameFilePath();
  static FString GetTempPreGameVersionFilePath();
  static bool IsGameExisted();
  static bool IsGameZipExisted();
  static bool IsGameZipExistedInTargetPath(FString Path);

  // Local paths on the launcher side. PD is the engine's persistent-download folder (below the
  // project's saved folder); LPD is this library's own (below project folder + project name).
  static FString GetLauncherDir();  // the launcher's root folder, no trailing "/"
  static FString GetProjectSavedDirectory();
  static FString ProjectPersistentDownloadDir();  // LPD
  static FString GetCDNSpeedFilePath();
  static FString GetGameCDNSpeedFilePath();
  static FString GetLocalNetSpeedTestFilePath();
  static FString GetLocalPatchPath();
  static FString GetLocalVersionFilePath();
  static FString GetLocalTempPatchPath();
  static FString GetLocalPreTempPatchPath();
  static FString GetLocalTempVersionFilePath();
  static FString GetLocalTempVersionContentPath();

  // The CDN base of every launcher and game file request (examine base, marker-file bases or
  // the ordinary base), evaluated and logged on every call.
  static FString GetCDNUrl();

  // Remote paths relative to the GetCDNUrl() base.
  static FString GetRemoteCDNSpeedFilePath();
  static FString GetRemoteGameVersionListUrl();
  static FString GetRemoteCurrentGameVersionUrl();
  static FString GetRemoteGameBaseVersionUrl(FString InVersionStr);
  static FString GetRemotePreGameBaseVersionUrl(FString InVersionStr);
  static FString GetRemoteGameHashUrl(FString InVersionStr);
  static FString GetRemoteGameUrl(FString GameZipUrl, FString InVersionStr);
  static FString GetRemotePreGameUrl(FString GameZipUrl, FString InVersionStr);
  static FString GetRemotePreDownLoadGameSizeUrl();
  static FString GetRemotePreDownloadVersionFileUrl();
  static FString GetExamineModeUrl();

  // Full launcher addresses, starting with the GetCDNUrl() base.
  static FString GetLauncherDownloadUrl();
  static FString GetLauncherInfoCDNUrl();
  static FString GetLauncherUpdateUrl();

  // Operations content: GetAnnounmentURL() is the base, the other five are paths below it.
  static FString GetAnnounmentURL();
  static FString GetAnnouncementInfoUrl();
  static FString GetSNSInfoCDNUrl();
  static FString GetTestCompletionStatusCDNUrl();
  static FString GetTurnsImageInfoUrl();
  static FString GetVersionContentFileName();

  // Languages and the official site.
  static FString GetInitLanguage();     // from the user's environment locale
  static FString GetCurrentLanguage();  // from the current culture
  static FString GetOfficalUrl();

  // Versions: a patch version's base version is the number divided by 100000 (toward zero).
  static int32_t GetBaseGameVersion(int32_t InVersion);
  static bool CheckGameVersionMatched(int32_t CurrentVersion, int32_t NewVersion);

  // Files and shell.
  static FString LoadFile(FString FileName);  // empty when unreadable
  static bool SaveFile(FString FilePath, FString FileContent);
  static void LaunchUrl(FString Url);
  // When Path is a file: OutMd5 = its MD5 (empty when unreadable), true. Otherwise false and
  // OutMd5 unchanged.
  static bool GetFileMd5(const FString& Path, FString& OutMd5);

  // Widget geometry.
  static FVector2D GetGeometryAbsolutePosition(const FGeometry& Geometry);
  static FVector2D GeometryAbsolutePositionToLocal(const FGeometry& Geometry,
                                                   const FVector2D& AbsolutePosition);

  // Process-wide examine flag. The examine check only ever sets it; clearing exists for tests.
  static bool IsExamineMode();
  static void SetExamineMode(bool bExamine);
};
