// Turning a complete pre-download staging into the finished pre-download folder.
//
// Order matters for a crash or a failure at any step: the archives are moved first, then the
// finished record is written atomically, and only then is the target record of the running
// pre-download deleted. A finished record therefore never names archives that are not in place,
// and while it is missing the target record still describes what the staging is for. When the
// move or the save fails, the archives go back into the staging folder, so the next start of the
// pre-download finds them complete instead of fetching them again.
// Plain function of the file system; the update subsystem calls it on the main thread.
#pragma once

#include "engine/core/Strings.h"

struct FPreDownloadFolders {
  FString Staging;         // "TempPreGameFiles" of "TempPrePath"
  FString TargetRecord;    // "BaseVersion.json" of "TempPrePath"
  FString FinishedFiles;   // "PreGameFiles" of the finished pre-download folder
  FString FinishedRecord;  // "BaseVersion.json" of the finished pre-download folder
};

enum class EPreDownloadInstall {
  Done,        // archives in place, record written, target record deleted
  MoveFailed,  // an archive could not be moved; archives are back in the staging
  SaveFailed,  // the finished record could not be written; archives are back in the staging
};

// The finished pre-download folder (the PreDownLoadName setting inside the game folder); empty
// when the setting is not one plain folder name, so an empty or odd setting can never make the
// callers remove the game folder itself.
FString FinishedPreDownloadFolder();

EPreDownloadInstall InstallFinishedPreDownload(const FPreDownloadFolders& folders,
                                               const FString& recordText);
