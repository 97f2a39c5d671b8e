/*
 * Ties the fields of the settings object to their config names and hands the install folder to
 * other threads as an immutable string. SetGameLocation replaces the field and the snapshot under
 * one mutex, and GetGameLocationSnapshot returns the shared string, building it from the field on
 * the first request.
 */
#include "launcher/update/LauncherDeveloperSettings.h"

ULauncherDeveloperSettings::ULauncherDeveloperSettings()
    : eng::SettingsObject("LauncherDeveloperSettings",
                          "/Script/ZelanLauncher.LauncherDeveloperSettings") {
  // The name passed here identifies the stored value, so renaming one would cut it off from
  // existing configuration.
  property("bAutoSetup", &bAutoSetup);
  property("bOpenWhenGameExit", &bOpenWhenGameExit);
  property("bExitWhenClose", &bExitWhenClose);
  property("DownloadSpeed", &DownloadSpeed);
  property("GameLocation", &GameLocation);
  property("LauncherVersion", &LauncherVersion);
  property("PatchVersion", &PatchVersion);
  property("GameVersion", &GameVersion);
  property("CurrentGameVersion", &CurrentGameVersion);
  property("HotSpotUrl", &HotSpotUrl);
  property("OfficalUrl", &OfficalUrl);
  property("GlobalOfficalUrl", &GlobalOfficalUrl);
  property("bFirstOpen", &bFirstOpen);
  property("CurrentZipSize", &CurrentZipSize);
  property("CurrentPreDownloadZipSize", &CurrentPreDownloadZipSize);
  property("bShowLogInShipping", &bShowLogInShipping);
  property("bNoMoreRestrictions", &bNoMoreRestrictions);
  property("PatchKey", &PatchKey);
  property("bStartDX11", &bStartDX11);
  property("bFirstOpenGame", &bFirstOpenGame);
  property("CheckUpdateIntervalTime", &CheckUpdateIntervalTime);
}

void ULauncherDeveloperSettings::SetGameLocation(const FString& location) {
  // Built before the lock is taken, so allocating and copying the text does not hold up readers.
  auto snapshot = std::make_shared<const std::string>(location);
  std::lock_guard<std::mutex> lock(GameLocationMutex_);
  GameLocation = location;
  GameLocationSnapshot_ = std::move(snapshot);
}

std::shared_ptr<const std::string> ULauncherDeveloperSettings::GetGameLocationSnapshot() const {
  std::lock_guard<std::mutex> lock(GameLocationMutex_);
  // Nothing published yet: publish the value the configuration loaded. Writers hold the same
  // mutex, so the field is not being assigned while it is copied here.
  if (!GameLocationSnapshot_)
    GameLocationSnapshot_ = std::make_shared<const std::string>(GameLocation);
  // The returned pointer is copied before the guard releases the mutex; copying it while
  // SetGameLocation assigns the same shared_ptr would be a data race.
  return GameLocationSnapshot_;
}

ULauncherDeveloperSettings* GetDeveloperSettings() {
  return &eng::getMutableDefault<ULauncherDeveloperSettings>();
}
