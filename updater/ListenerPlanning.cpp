// Steps 2 and 3 of the self-updater: the remote version list, the newer versions' pak lists and
// the plan of what to download; and the signature check of both lists.
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/core/Signature.h"
#include "launcher/update/CdnChoice.h"
#include "updater/CommonFunctionLibrary.h"
#include "updater/HttpService.h"
#include "updater/LauncherListenerSettings.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace updater {

using eng::paths::join;
using UCFL = UCommonFunctionLibrary;

void AZelanLauncherListenerGameModeBase::CheckListSignature(
    const FString& Base, const FString& Name, const FString& SavePath,
    std::function<void(bool bUsable, const FString& Bytes)> OnChecked) {
  const FString Key = eng::trim(GetListenerSettings()->UpdatePublicKey);
  if (Key.empty()) {
    if (!bWarnedUnsigned) {
      bWarnedUnsigned = true;
      ZL_LOG(LogTemp, Warning,
             "UpdatePublicKey is not set: the update lists are used without a signature check");
    }
    FString Bytes;
    const bool bRead = eng::files::readBytes(SavePath, Bytes);
    OnChecked(bRead, Bytes);
    return;
  }
  const FString SigName = Name + ".sig";
  const FString SigPath = SavePath + ".sig";
  eng::files::remove(SigPath);
  ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Base, SigName, SigPath);
  FHttpServiceCompleteDelegate OnComplete;
  OnComplete.bindWeak(Alive, [this, Key, Name, SavePath, SigPath, OnChecked](
                                 const FString&, bool bSuccess, int32_t Code, const FHttpContent&) {
    if (bRunFinished) return;
    FString Bytes, Signature;
    if (!bSuccess || !eng::files::readBytes(SigPath, Signature)) {
      ZL_LOG(LogTemp, Error, "No signature of %s (%d): the list is refused", Name, Code);
      OnChecked(false, {});
      return;
    }
    if (!eng::files::readBytes(SavePath, Bytes)) {
      OnChecked(false, {});
      return;
    }
    const eng::SignatureCheck Check = eng::ed25519Verify(Key, Bytes, Signature);
    if (Check != eng::SignatureCheck::Ok) {
      ZL_LOG(LogTemp, Error, "Signature of %s refused: %s", Name, eng::toString(Check));
      OnChecked(false, {});
      return;
    }
    ZL_LOG(LogTemp, Log, "Signature of %s verified", Name);
    OnChecked(true, Bytes);
  });
  GetHttpService()->AddRequest(Base, SigName, SigPath, std::move(OnComplete), {}, 1);
}

void AZelanLauncherListenerGameModeBase::RealDiffVersion() {
  eng::files::removeTree(UCFL::GetLocalTempPatchPath());
  const FString Base = UCFL::GetLauncherUpdateUrl();
  const FString Name = UCFL::GetVersionFileName();
  const FString SavePath = UCFL::GetLocalTempVersionFilePath();
  ZL_LOG(LogTemp, Log, "RealDiffVersion %s", join(Base, "VersionList.json"));
  ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Base, Name, SavePath);
  FHttpServiceCompleteDelegate OnComplete;
  OnComplete.bindWeak(Alive, [this, Base, Name, SavePath](const FString&, bool bSuccess,
                                                          int32_t Code, const FHttpContent&) {
    if (bRunFinished) return;
    if (!bSuccess) {
      OnRemoteVersionListDownloaded(false, Code);
      return;
    }
    CheckListSignature(Base, Name, SavePath, [this](bool bUsable, const FString& Bytes) {
      if (!bUsable) {
        SwitchToFastestCdn();
        UpdateStep(101);
        return;
      }
      OnRemoteVersionListChecked(Bytes);
    });
  });
  GetHttpService()->AddRequest(Base, Name, SavePath, std::move(OnComplete), {}, 1);
}

void AZelanLauncherListenerGameModeBase::OnRemoteVersionListDownloaded(bool bSuccess,
                                                                       int32_t Code) {
  if (bSuccess) return;
  SwitchToFastestCdn();
  UpdateStep(Code == 404 ? 2 : 101);
}

void AZelanLauncherListenerGameModeBase::OnRemoteVersionListChecked(const FString& Text) {
  FVersionList Parsed;
  if (!ReadVersionListJson(Text, Parsed) || Parsed.VersionList.empty()) {
    ZL_LOG(LogTemp, Error, "VersionList.json cannot be used");
    UpdateStep(101);
    return;
  }
  RemoteVersionList = std::move(Parsed);
  for (const auto& [Key, Info] : RemoteVersionList.VersionList) {
    if (Info.PatchVersion > PatchVersion) {
      TargetVersion = eng::format("%d.%d.%d", Info.Major, Info.Minor, Info.Revamp);
      UpdateStep(3);
      return;
    }
  }
  UpdateStep(2);
}

int32_t AZelanLauncherListenerGameModeBase::CountPendingVersions() const {
  int32_t Count = 0;
  for (const auto& [Key, Info] : RemoteVersionList.VersionList) {
    if (Info.PatchVersion > PatchVersion) ++Count;
  }
  return Count;
}

void AZelanLauncherListenerGameModeBase::DiffAssetList() {
  const FVersionList Versions = RemoteVersionList;  // a step below may replace the member
  for (const auto& [Key, Info] : Versions.VersionList) {
    if (bRunFinished) return;
    if (Info.PatchVersion <= PatchVersion) continue;
    const FString V = eng::format("%d", Info.PatchVersion);
    ZL_LOG(LogTemp, Log, "DiffAssetList %s %d", V, Info.bBaseVersion ? 1 : 0);
    if (Info.bBaseVersion) {
      std::lock_guard<std::recursive_mutex> Guard(StateLock);
      bFullPackage = true;
      AnswerVersion();
    } else {
      RequestPakFilesInfo(V, join(V, UCFL::GetPakFilesInfoName()));
    }
  }
}

void AZelanLauncherListenerGameModeBase::AnswerVersion() {
  std::lock_guard<std::recursive_mutex> Guard(StateLock);
  ++AnsweredVersions;
  if (AnsweredVersions >= CountPendingVersions()) {
    BuildDownloadList();
    UpdateStep(4);
  }
}

void AZelanLauncherListenerGameModeBase::RequestPakFilesInfo(const FString& Version,
                                                             const FString& Name) {
  const FString Base = UCFL::GetLauncherUpdateUrl();
  const FString SavePath = join(UCFL::GetLocalTempPatchPath(), Name);
  eng::files::remove(SavePath);
  ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Base, Name, SavePath);
  FHttpServiceCompleteDelegate OnComplete;
  OnComplete.bindWeak(Alive, [this, Base, Version, Name, SavePath](
                                 const FString&, bool bSuccess, int32_t Code, const FHttpContent&) {
    if (bRunFinished) return;
    ZL_LOG(LogTemp, Log, "DiffAssetList %s %d", join(Base, Name), Code);
    if (!bSuccess) {
      SwitchToFastestCdn();
      UpdateStep(102);
      return;
    }
    CheckListSignature(Base, Name, SavePath, [this, Version](bool bUsable, const FString& Bytes) {
      if (!bUsable) {
        SwitchToFastestCdn();
        UpdateStep(102);
        return;
      }
      OnPakFilesInfoChecked(Version, Bytes);
    });
  });
  GetHttpService()->AddRequest(Base, Name, SavePath, std::move(OnComplete), {}, 1);
}

void AZelanLauncherListenerGameModeBase::OnPakFilesInfoChecked(const FString& Version,
                                                               const FString& Text) {
  ZL_LOG(LogTemp, Log, "DiffAssetList %s", Text);
  FPakFilesMap Map;
  if (!ReadPakFilesMapJson(Text, Map)) {
    UpdateStep(102);
    return;
  }
  if (const FPakFileArray* Paks = Map.PakFilesMap.find("WindowsNoEditor")) {
    // Every key must name an installable pak before any of them joins the plan.
    for (const FPakFileInfo& Info : Paks->PakFileInfos) {
      FString Installed;
      if (!UCFL::GetPersistentPakPath(join(Version, Info.FileName), Installed)) {
        ZL_LOG(LogTemp, Error, "DiffAssetList: the pak name %s of %s cannot be installed",
               Info.FileName, Version);
        UpdateStep(102);
        return;
      }
    }
    for (const FPakFileInfo& Info : Paks->PakFileInfos) {
      CandidatePaks.put(join(Version, Info.FileName), Info);
    }
  }
  AnswerVersion();
}

void AZelanLauncherListenerGameModeBase::BuildDownloadList() {
  VerifiedPaks.clear();
  DownloadSet.clear();
  const FString Temp = UCFL::GetLocalTempPatchPath();
  if (bFullPackage) {
    eng::files::remove(join(Temp, UCFL::GetLauncherName()));
    eng::files::remove(join(Temp, UCFL::GetLauncherListenerName()));
  }
  for (const auto& [Key, Info] : CandidatePaks) {
    const FString Local = join(Temp, Key);
    if (!eng::files::exists(Local)) {
      DownloadSet.put(Key, Info);
      continue;
    }
    FString Md5;
    if (eng::md5File(Local, Md5) && eng::iequals(Md5, Info.Hash)) {
      VerifiedPaks.put(Key, Info);
      continue;
    }
    DownloadSet.put(Key, Info);
    if (eng::files::size(Local) >= Info.FileSize) eng::files::remove(Local);
  }
}

}  // namespace updater
