// The version records of UUpdateGameInstanceSubsystem: the installed, unfinished-download and
// pre-download records read from the game folder, the repair reload and the record copy.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"

namespace {

// Removes the named archives from the archive map of every patch key.
void removeArchives(FGameAssetVersionPatchKeyList& record,
                    const UUpdateGameInstanceSubsystem::FStringSet& names) {
  for (auto& [patchKey, list] : record.GameVersionList) {
    for (const FString& name : names) list.GameVersionList.erase(name);
  }
}

}  // namespace

bool UUpdateGameInstanceSubsystem::LoadLocalGameVersionFile() {
  // The installed record. It is emptied first: a game folder without a record (a new or changed
  // folder) must not keep the record of the folder read before. Local records are read quietly
  // (ERefusalLog::Caller): a damaged one only leaves its record empty or half-filled.
  LocalGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString localPath =
      eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "BaseVersion.json");
  if (eng::files::exists(localPath)) {
    ZL_LOG(LogTemp, Log, "Load Local Game Version File %s", localPath);
    FString text;
    if (eng::files::loadText(localPath, text)) {
      ReadGameAssetVersionJson(text, LocalGameAssetVersionInfoList, ERefusalLog::Caller);
    }
  }

  // A finished pre-download becomes the unfinished-download record read below.
  const FString prePath = UCommonFunctionLibrary::GetPreGameVersionFilePath();
  if (eng::files::exists(prePath)) {
    CopyFileToFolder(prePath,
                     eng::paths::join(UCommonFunctionLibrary::GetGameLocation(), "TempPath"));
  }

  DownloadingGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString tempPath = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  if (eng::files::exists(tempPath)) {
    ZL_LOG(LogTemp, Log, "Load Temp Game Version File %s", tempPath);
    FString text;
    if (eng::files::loadText(tempPath, text)) {
      ReadGameAssetVersionJson(text, DownloadingGameAssetVersionInfoList, ERefusalLog::Caller);
    }
  }
  return true;
}

bool UUpdateGameInstanceSubsystem::LoadLocalPreGameVersionFiles() {
  const FString prePath = UCommonFunctionLibrary::GetPreGameVersionFilePath();
  FString text;
  if (eng::files::exists(prePath) && eng::files::loadText(prePath, text)) {
    LocalPreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
    ReadGameAssetVersionJson(text, LocalPreGameAssetVersionInfoList, ERefusalLog::Caller);
  }

  DownloadingPreGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
  const FString tempPrePath = UCommonFunctionLibrary::GetTempPreGameVersionFilePath();
  if (eng::files::exists(tempPrePath) && eng::files::loadText(tempPrePath, text)) {
    ReadGameAssetVersionJson(text, DownloadingPreGameAssetVersionInfoList, ERefusalLog::Caller);
  }
  return true;
}

void UUpdateGameInstanceSubsystem::ReloadLocalGameVersionFiles() {
  FStringSet failedNames;
  {
    std::lock_guard<std::recursive_mutex> lock(SubsystemLock);
    failedNames.insert(FailedVertifyZipNames.begin(), FailedVertifyZipNames.end());
  }

  const FString localPath = UCommonFunctionLibrary::GetGameVersionFilePath();
  if (eng::files::exists(localPath)) {
    ZL_LOG(LogTemp, Log, "Load Local Game Version File %s", localPath);
    FString text;
    if (eng::files::loadText(localPath, text)) {
      LocalGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
      if (ReadGameAssetVersionJson(text, LocalGameAssetVersionInfoList, ERefusalLog::Caller)) {
        removeArchives(LocalGameAssetVersionInfoList, failedNames);
      }
    }
  }

  const FString tempPath = UCommonFunctionLibrary::GetTempGameVersionFilePath();
  if (eng::files::exists(tempPath)) {
    ZL_LOG(LogTemp, Log, "Load Temp Game Version File %s", tempPath);
    FString text;
    if (eng::files::loadText(tempPath, text)) {
      DownloadingGameAssetVersionInfoList = FGameAssetVersionPatchKeyList{};
      if (ReadGameAssetVersionJson(text, DownloadingGameAssetVersionInfoList,
                                   ERefusalLog::Caller)) {
        removeArchives(DownloadingGameAssetVersionInfoList, failedNames);
      }
    }
  }
}

bool UUpdateGameInstanceSubsystem::CopyFileToFolder(const FString& FilePath,
                                                    const FString& Folder) {
  if (!eng::files::dirExists(Folder) && !eng::files::makeDirs(Folder)) {
    ZL_LOG(LogTemp, Error, "无法创建目标目录: %s", Folder);
    return false;
  }
  const FString target = eng::paths::join(Folder, eng::paths::getCleanFilename(FilePath));
  if (eng::files::copy(FilePath, target, true)) {
    ZL_LOG(LogTemp, Log, "成功复制文件: %s -> %s", FilePath, target);
    return true;
  }
  ZL_LOG(LogTemp, Error, "复制文件失败: %s -> %s", FilePath, target);
  return false;
}
