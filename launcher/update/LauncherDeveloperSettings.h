// User and state settings of the launcher (install folder, versions, start and window options,
// check period), in the config section "/Script/ZelanLauncher.LauncherDeveloperSettings" of the
// "LauncherDeveloperSettings" files.
//
// There is one live object, the class default object returned by GetDeveloperSettings(); it is
// read and changed in place on the main thread and persisted with saveConfig(), which writes
// every property at once.
//
// GameLocation is also read by the extraction and verification worker threads (through the path
// functions of UCommonFunctionLibrary). Those readers never touch the field: they read an
// immutable snapshot (a shared pointer swapped and copied under a small mutex, so a reader keeps
// a whole value however long it uses it). Every writer of the install folder must therefore use
// SetGameLocation(), which updates the field and publishes a new snapshot. The first snapshot
// request publishes the value the configuration loaded (the loading happens inside
// getMutableDefault(), before the object is handed out).
//
// Each property notes its exposure to widget blueprints and scripts: rw (read-write),
// rw,ed (also editable in a settings editor), native (not exposed).
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ULauncherDeveloperSettings : public eng::SettingsObject {
 public:
  ULauncherDeveloperSettings();

  // rw. Start the launcher at logon.
  bool bAutoSetup = false;
  // rw. Show the launcher window again when the game process ends.
  bool bOpenWhenGameExit = true;
  // rw. Closing the main window quits instead of hiding to the tray.
  bool bExitWhenClose = false;
  // rw. Download speed limit of the settings panel; 0 means no limit (no download applies it).
  int32_t DownloadSpeed = 0;
  // rw. The game's install folder, root of every game-side path. Write it with SetGameLocation().
  FString GameLocation;
  // rw. The launcher's own version text (comes from the configuration).
  FString LauncherVersion;
  // rw. The launcher's installed patch version number (never written by the launcher).
  int32_t PatchVersion = 0;
  // rw. Dotted four-part version of the newest known game version.
  FString GameVersion;
  // rw. Dotted version of the installed game.
  FString CurrentGameVersion;
  // rw,ed. Unused by the code.
  FString HotSpotUrl;
  // rw,ed. Unused by the code.
  FString OfficalUrl;
  // rw,ed. Official-site address template that may hold "%Language%".
  FString GlobalOfficalUrl;
  // rw. The launcher has not yet reported its first start.
  bool bFirstOpen = false;
  // native. Total byte size of the game download in progress or planned.
  uint64_t CurrentZipSize = 2619930050ull;
  // native. Total byte size of the pre-download.
  uint64_t CurrentPreDownloadZipSize = 2619930050ull;
  // rw,ed. Unused by the code.
  bool bShowLogInShipping = false;
  // rw. "Don't remind me again" of the close-choice dialog.
  bool bNoMoreRestrictions = false;
  // rw. Patch key of the game versions this launcher follows; -1 follows every key.
  int32_t PatchKey = -1;
  // rw. Start the game with the DirectX 11 option.
  bool bStartDX11 = false;
  // rw. The game has not yet been started from this launcher.
  bool bFirstOpenGame = true;
  // rw. Period in seconds of the periodic version-check timer.
  float CheckUpdateIntervalTime = 21600.0f;

  // Sets GameLocation and publishes it to the worker threads. Main thread.
  void SetGameLocation(const FString& location);
  // The last published GameLocation. Any thread; never null.
  std::shared_ptr<const std::string> GetGameLocationSnapshot() const;

 private:
  mutable std::mutex GameLocationMutex_;  // guards the snapshot and writes of GameLocation
  mutable std::shared_ptr<const std::string> GameLocationSnapshot_;
};

// The class default object (created and loaded on first use). Never null.
ULauncherDeveloperSettings* GetDeveloperSettings();
