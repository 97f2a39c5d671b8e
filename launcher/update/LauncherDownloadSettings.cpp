/*
 * Binds the configuration keys of the download settings to the fields that hold them, and hands
 * out the one shared object. The constructor only registers the bindings; GetDownloadSettings()
 * returns the address of the class default object, so a change made through one caller's pointer
 * is seen by the next caller.
 */
#include "launcher/update/LauncherDownloadSettings.h"

ULauncherDownloadSettings::ULauncherDownloadSettings()
    : eng::SettingsObject("LauncherDownloadSettings",
                          "/Script/ZelanLauncher.LauncherDownloadSettings") {
  // The text is the key in the config files, the pointer the field behind it. Renaming a key
  // leaves values stored under the old one unread, and a new field needs its own line here to be
  // loaded and saved.
  property("LauncherDownloadCDN", &LauncherDownloadCDN);
  property("LauncherDownloadInternalCDN", &LauncherDownloadInternalCDN);
  property("LauncherDownloadInternalCDN2", &LauncherDownloadInternalCDN2);
  property("LauncherExamineCDNUrl", &LauncherExamineCDNUrl);
  property("IsVARNEL", &IsVARNEL);
  property("IsTestCdnUrl", &IsTestCdnUrl);
  property("TurnsImageInfoUrl", &TurnsImageInfoUrl);
  property("AnnouncementInfoUrl", &AnnouncementInfoUrl);
  property("GameDownloadCDN", &GameDownloadCDN);
  property("LauncherName", &LauncherName);
  property("LauncherFlag", &LauncherFlag);
  property("GameDownloadInternalCDN", &GameDownloadInternalCDN);
  property("GameDownloadInternalCDN2", &GameDownloadInternalCDN2);
  property("GameZIPName", &GameZIPName);
  property("bGlobalPak", &bGlobalPak);
  property("bDebugQuillSDK", &bDebugQuillSDK);
  property("RealCDN", &RealCDN);
  property("RequiredDiskSpace", &RequiredDiskSpace);
  property("PakBranch", &PakBranch);
  property("PreDownLoadName", &PreDownLoadName);
  property("SDKChannel", &SDKChannel);
  property("LastCleanupTime", &LastCleanupTime);
  property("CleanupPatchVersion", &CleanupPatchVersion);
  property("DevOperationsUrl", &DevOperationsUrl);
  property("GlobalOperationsUrl", &GlobalOperationsUrl);
  property("DomesticOperationsUrl", &DomesticOperationsUrl);
  property("FrenchOfficalUrl", &FrenchOfficalUrl);
}

ULauncherDownloadSettings* GetDownloadSettings() {
  return &eng::getMutableDefault<ULauncherDownloadSettings>();
}
