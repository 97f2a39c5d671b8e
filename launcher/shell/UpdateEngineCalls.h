// The shell's calls into the update engine's version checks and download records.
//
// The shell calls three operations of UUpdateGameInstanceSubsystem: the check-mode game version
// check, the launcher version check and the hand-over of an unfinished download's record to a new
// game folder. They are reached through these functions only, which forward to the subsystem when
// it has the operation and do nothing otherwise, so the shell builds against every stage of the
// update engine. A null subsystem is skipped, as the callers require.
//
// Threads: main thread, like the subsystem.
#pragma once

#include "engine/core/Strings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace zelan::update {

template <class Subsystem = UUpdateGameInstanceSubsystem>
bool CheckGameVersion(Subsystem* Update, bool bDownloadMode) {
  if constexpr (requires(Subsystem * s) { s->CheckGameVersion(bDownloadMode); }) {
    if (!Update) return false;
    Update->CheckGameVersion(bDownloadMode);
    return true;
  } else {
    return false;
  }
}

template <class Subsystem = UUpdateGameInstanceSubsystem>
bool CheckLauncherVersion(Subsystem* Update, bool bDownloadMode) {
  if constexpr (requires(Subsystem * s) { s->CheckLauncherVersion(bDownloadMode); }) {
    if (!Update) return false;
    Update->CheckLauncherVersion(bDownloadMode);
    return true;
  } else {
    return false;
  }
}

template <class Subsystem = UUpdateGameInstanceSubsystem>
bool SaveDownloadingGameAssetVersionFile(Subsystem* Update, const FString& OldLocation,
                                         const FString& NewLocation) {
  if constexpr (requires(Subsystem * s) {
                  s->SaveDownloadingGameAssetVersionFile(OldLocation, NewLocation);
                }) {
    if (!Update) return false;
    Update->SaveDownloadingGameAssetVersionFile(OldLocation, NewLocation);
    return true;
  } else {
    return false;
  }
}

}  // namespace zelan::update
