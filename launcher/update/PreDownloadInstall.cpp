/*
 * Turns a staged pre-download into a finished one, moving the files back when a step fails, and
 * works out the pre-download folder's path.
 */
#include "launcher/update/PreDownloadInstall.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/MoveFolderFiles.h"
#include "launcher/update/SafeFileName.h"

EPreDownloadInstall InstallFinishedPreDownload(const FPreDownloadFolders& folders,
                                               const FString& recordText) {
  if (!MoveFolderFiles(folders.Staging, folders.FinishedFiles)) {
    // Brings back files moved before the failure; the answer is MoveFailed however this ends.
    MoveFolderFiles(folders.FinishedFiles, folders.Staging);
    return EPreDownloadInstall::MoveFailed;
  }
  if (!eng::files::saveText(folders.FinishedRecord, recordText)) {
    // The successful move deleted the staging folder; this call creates it again.
    MoveFolderFiles(folders.FinishedFiles, folders.Staging);
    return EPreDownloadInstall::SaveFailed;
  }
  // Comes last, so a failed move or save leaves this record in place.
  eng::files::remove(folders.TargetRecord);
  return EPreDownloadInstall::Done;
}

FString FinishedPreDownloadFolder() {
  const FString name = UCommonFunctionLibrary::GetPreDownLoadName();
  // The name becomes a path segment below the game folder; a refused one gives an empty path,
  // which callers must test for.
  if (!IsSafeRemoteFileName(name)) return FString();
  return eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), name);
}
