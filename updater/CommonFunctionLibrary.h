// The self-updater's function library: every local path, remote URL and fixed file name of the
// self-updater, derived from the engine's folders and the settings on every call.
//
// Folders: the project folder is the engine's (absolute, ending "/"); the launcher's root is three
// folder levels above it ("<root>/ZelanLauncherListener/ZelanLauncherListener/"); the download
// folder is "PersistentDownloadDir" in the project's saved folder. Paths are built with the
// engine's path join (eng::paths::join), the same rule as the launcher's.
//
// Threads: main thread (the settings are read unguarded). Nothing here changes state except
// UnZipLauncherListenerFile, which runs a process, and GetCDNUrl's log line.
#pragma once

#include "engine/core/Strings.h"

namespace updater {

class UCommonFunctionLibrary {
 public:
  static FString GetCDNSpeedFilePath();
  // The CDN base: InternalCDN while "IntervalVersion.txt" is in the configuration folder, else
  // InternalCDN2 while "IntervalVersion2.txt" is, else CDN. Checked on every call, and logged.
  static FString GetCDNUrl();
  static FString GetExeDir();  // the project folder
  static FString GetLauncherDownloadUrl();
  static FString GetLauncherListenerName();  // "ZelanLauncherListener.7z"
  static FString GetLauncherName();          // "ZelanLauncher.7z"
  static FString GetLauncherPaksPath();
  static FString GetLauncherPath();  // the launcher's root, without a trailing "/"
  static FString GetLauncherUpdateUrl();
  static FString GetLocalNetSpeedTestFilePath();
  static FString GetLocalPatchPath();
  static FString GetLocalTempPatchPath();
  static FString GetLocalTempVersionFilePath();
  static FString GetLocalVersionFilePath();
  static FString GetPakFilesInfoName();  // "PakFilesInfo.json"
  // The installed path of a downloaded pak: "<V>/<a>_<b>_....pak" becomes
  // "<paks>/<a>_<b>_<V*100>_P.pak". False when the key's file name is not a safe single name
  // with at least two "_" pieces, or V * 100 does not fit 32 bits.
  static bool GetPersistentPakPath(const FString& PakKey, FString& OutPath);
  static FString GetPersistentPakPath(const FString& PakKey);  // empty when the key is refused
  static FString GetProjectSavedDirectory();
  static FString GetRemoteCDNSpeedFilePath();
  static FString GetRemoteVersionFilePath();
  static FString GetVersionFileName();    // "VersionList.json"
  static FString NetSpeedTestFileName();  // "NetSpeedTestFile.txt"
  static FString ProjectPersistentDownloadDir();
  // Runs "<root>/ExtractListener.bat" with /bin/sh and waits for it; logs the outcome.
  static void UnZipLauncherListenerFile();
};

}  // namespace updater
