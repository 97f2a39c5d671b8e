// Download configuration of the launcher: CDN bases, remote-path words, channel flags and the
// operations addresses, in the config section
// "/Script/ZelanLauncher.LauncherDownloadSettings" of the "LauncherDownloadSettings" files.
//
// There is one live object, the class default object returned by GetDownloadSettings(); every
// part of the launcher reads and changes it in place on the main thread and persists it with
// saveConfig(), which writes every property at once. Address defaults are empty: the shipped
// Default ini and the deployment supply them.
//
// Each property notes its exposure to widget blueprints and scripts: rw (read-write),
// ro,ed (read-only there, editable in a settings editor), native (not exposed).
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"

#include <cstdint>

class ULauncherDownloadSettings : public eng::SettingsObject {
 public:
  ULauncherDownloadSettings();

  // ro,ed. CDN base of launcher and game downloads when no marker file exists.
  FString LauncherDownloadCDN;
  // ro,ed. CDN base when the first marker file exists.
  FString LauncherDownloadInternalCDN;
  // ro,ed. CDN base when only the second marker file exists.
  FString LauncherDownloadInternalCDN2;
  // ro,ed. CDN base in examine mode.
  FString LauncherExamineCDNUrl;
  // ro,ed. This build is the VARNEL channel build.
  bool IsVARNEL = false;
  // ro,ed. Operations content comes from the development storage.
  bool IsTestCdnUrl = false;
  // ro,ed. Unused by the code.
  FString TurnsImageInfoUrl;
  // ro,ed. Unused by the code.
  FString AnnouncementInfoUrl;
  // ro,ed. Game CDN base picked by weight.
  FString GameDownloadCDN;
  // ro,ed. Word put into the operations file names.
  FString LauncherName;
  // ro,ed. Suffix word of the operations file names.
  FString LauncherFlag;
  // ro,ed. Unused by the code.
  FString GameDownloadInternalCDN;
  // ro,ed. Unused by the code.
  FString GameDownloadInternalCDN2;
  // ro,ed. Unused by the code.
  FString GameZIPName;
  // ro,ed. Overseas build: overseas operations base and CDN entries marked IsGlobal.
  bool bGlobalPak = false;
  // ro,ed. Unused by the code (the analytics SDK has its own settings).
  bool bDebugQuillSDK = true;
  // ro,ed. Take the CDN tables from the external events instead of the internal ones.
  bool RealCDN = false;
  // ro,ed. Bytes the installed game needs on disk, shown as the space the game needs and checked
  // before a download; the size of the release this launcher installs (the shipped game's
  // 34252364185 bytes, 31.90 GiB, unless a release configures its own).
  int64_t RequiredDiskSpace = 34252364185;
  // rw. Branch folder segment of every remote path.
  FString PakBranch = "Trunk";
  // rw. Folder, inside the game folder, of the pre-downloaded version.
  FString PreDownLoadName = "PreDownload";
  // rw. Distribution channel of this installation.
  FString SDKChannel;
  // rw. Time of the last CDN speed measurement.
  eng::DateTime LastCleanupTime;
  // rw. PatchVersion at the last CDN speed measurement.
  int32_t CleanupPatchVersion = 0;

  // Deployment addresses of the operations servers and the official site.
  // ro,ed. Operations base (HTTPS) of the development storage, used when IsTestCdnUrl.
  FString DevOperationsUrl;
  // ro,ed. Operations base (HTTP) of the overseas operations CDN, used when bGlobalPak.
  FString GlobalOperationsUrl;
  // ro,ed. Operations base (HTTP) of the domestic operations CDN.
  FString DomesticOperationsUrl;
  // ro,ed. Official site's English home page (HTTPS, path "/en/#/home"), shown for French.
  FString FrenchOfficalUrl;
};

// The class default object (created and loaded on first use). Never null.
ULauncherDownloadSettings* GetDownloadSettings();
