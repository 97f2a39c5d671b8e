#include "launcher/update/PreDownloadInstall.h"

#include "engine/core/Files.h"
#include "launcher/update/MoveFolderFiles.h"

EPreDownloadInstall InstallFinishedPreDownload(const FPreDownloadFolders& folders,
                                               const FString& recordText) {
  if (!MoveFolderFiles(folders.Staging, folders.FinishedFiles)) {
    MoveFolderFiles(folders.FinishedFiles, folders.Staging);
    return EPreDownloadInstall::MoveFailed;
  }
  if (!eng::files::saveText(folders.FinishedRecord, recordText)) {
    MoveFolderFiles(folders.FinishedFiles, folders.Staging);
    return EPreDownloadInstall::SaveFailed;
  }
  eng::files::remove(folders.TargetRecord);
  return EPreDownloadInstall::Done;
}
