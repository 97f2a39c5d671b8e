// Steps 4 and 5 of the self-updater: the downloads of a batch with their progress, the MD5
// verification, and the installation into the launcher's folders.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "engine/ui/Localization.h"
#include "updater/CommonFunctionLibrary.h"
#include "updater/HttpService.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"

namespace updater {

using eng::paths::join;
using UCFL = UCommonFunctionLibrary;

namespace {

// The key of the entry with the highest key above 0, or 0.
int32_t HighestKey(const FVersionList& List) {
  int32_t Highest = 0;
  for (const auto& [Key, Info] : List.VersionList) Highest = std::max(Highest, Key);
  return Highest;
}

// A file whose MD5 cannot be computed counts as a mismatch. The hex digits are compared ignoring
// case.
bool FileHasMd5(const FString& Path, const FString& Expected) {
  FString Md5;
  return eng::md5File(Path, Md5) && eng::iequals(Md5, Expected);
}

}  // namespace

const FVersionInfo* AZelanLauncherListenerGameModeBase::FindFullPackageVersion() const {
  // The highest newer base version: with several newer base versions only the newest package
  // is on the CDN.
  const FVersionInfo* Found = nullptr;
  for (const auto& [Key, Info] : RemoteVersionList.VersionList) {
    // Only base versions above the installed PatchVersion qualify; when there is none, the result
    // is null.
    if (Info.PatchVersion <= PatchVersion || !Info.bBaseVersion) continue;
    if (!Found || Info.PatchVersion > Found->PatchVersion) Found = &Info;
  }
  return Found;
}

// Opens a batch: counts its files, then requests them, or goes straight to a later step when
// nothing is to be fetched. StateLock is held throughout and RequestDownloads locks it again,
// which works only because the mutex is recursive.
void AZelanLauncherListenerGameModeBase::BeginDownloads() {
  std::lock_guard<std::recursive_mutex> Guard(StateLock);
  // A full package adds its two archives to the paks: with three paks, 5 files are pending.
  PendingFiles = (bFullPackage ? 2 : 0) + static_cast<int32_t>(DownloadSet.size());
  if (PendingFiles <= 0) {
    // Nothing left to fetch; paks verified by an earlier batch are still to be installed.
    if (VerifiedPaks.empty()) {
      UpdateStep(7);
    } else {
      UpdateStep(VerifyAssets() ? 5 : 103);
    }
    return;
  }
  FilesNotReporting = 0;
  RequestDownloads();
}

void AZelanLauncherListenerGameModeBase::SendUpdateStart(int64_t PackageSize) {
  eng::Json Properties = eng::Json::object();
  Properties["package_size"] = eng::format("%lld", static_cast<long long>(PackageSize));
  Properties["package_id"] = PackageId;
  Properties["starter_version"] = LauncherVersion;
  Properties["language"] = eng::ui::Localization::get().currentCulture();
  UploadTrackLog("starter_update_start", eng::writeJsonCondensed(Properties));
}

// Queues the whole batch. AddRequest only queues, and completions arrive later from TickService,
// so DownloadSet is not changed by VerifyAssets while the loop below walks it.
void AZelanLauncherListenerGameModeBase::RequestDownloads() {
  int64_t PaksSize = 0;
  {
    std::lock_guard<std::recursive_mutex> Guard(StateLock);
    // Counts down as files report for the first time; the percentage waits until it reaches 0.
    FilesNotReporting = PendingFiles;
    TotalBytes = 0;
    for (const auto& [Key, Info] : DownloadSet) PaksSize += Info.FileSize;
  }
  const int32_t Highest = HighestKey(RemoteVersionList);
  const FVersionInfo* HighestInfo = RemoteVersionList.VersionList.find(Highest);
  // The id is the PatchVersion of the entry with the highest key, or empty when no key is above 0.
  PackageId = Highest > 0 && HighestInfo ? eng::format("%d", HighestInfo->PatchVersion) : FString();

  const FString Temp = UCFL::GetLocalTempPatchPath();
  UHttpService* Service = GetHttpService();
  int32_t Number = 0;
  auto Complete = [this]() {
    FHttpServiceCompleteDelegate OnComplete;
    OnComplete.bindWeak(Alive, [this](const FString&, bool bSuccess, int32_t, const FHttpContent&) {
      OnDownloadFinished(bSuccess);
    });
    return OnComplete;
  };
  // The number and sizes are captured by value, because the callbacks run after this method has
  // returned and Number has moved on.
  auto Progress = [this](int32_t Num, bool bLauncherArchive, int64_t Paks) {
    FHttpServiceProgressDelegate OnProgress;
    OnProgress.bindWeak(Alive, [this, Num, bLauncherArchive, Paks](const FString&, int64_t Received,
                                                                   int64_t Total) {
      OnDownloadProgress(Num, Received, Total, bLauncherArchive, Paks);
    });
    return OnProgress;
  };
  if (bFullPackage) {
    const FString Base = UCFL::GetLauncherDownloadUrl();
    for (const FString& Name : {UCFL::GetLauncherName(), UCFL::GetLauncherListenerName()}) {
      const FString SavePath = join(Temp, Name);
      // The service resumes after whole chunks already in the target, so a leftover file would
      // have its old bytes mixed with the new ones.
      eng::files::remove(SavePath);
      ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Base, Name, SavePath);
      // Only the launcher archive, number 0, triggers the start event from its progress, because
      // its size is not known before the first report.
      const bool bLauncherArchive = Number == 0;
      Service->AddRequest(Base, Name, SavePath, Complete(),
                          Progress(Number, bLauncherArchive, PaksSize), 1);
      ++Number;
    }
  } else {
    // Without archives the size is known from the list, so the event goes out at once.
    SendUpdateStart(PaksSize);
  }
  const FString Base = UCFL::GetLauncherUpdateUrl();
  for (const auto& [Key, Info] : DownloadSet) {
    const FString SavePath = join(Temp, Key);
    eng::files::remove(SavePath);
    ZL_LOG(LogTemp, Log, "RequestUrl %s %s %s", Base, Key, SavePath);
    // Numbers continue after the archives: in a full package the paks start at 2, otherwise at 0.
    // They are the keys of FileProgress and must differ within a batch.
    Service->AddRequest(Base, Key, SavePath, Complete(), Progress(Number, false, PaksSize), 1);
    ++Number;
  }
}

// Keeps the latest byte count for each file and derives the overall fraction. A file's first
// report also adds its total to TotalBytes; later ones only overwrite the count, since Received is
// cumulative.
void AZelanLauncherListenerGameModeBase::OnDownloadProgress(int32_t Number, int64_t Received,
                                                            int64_t Total, bool bLauncherArchive,
                                                            int64_t PaksSize) {
  if (bRunFinished) return;
  std::lock_guard<std::recursive_mutex> Guard(StateLock);
  auto Found = FileProgress.find(Number);
  if (Found != FileProgress.end()) {
    Found->second = Received;
  } else {
    TotalBytes += Total;
    FilesNotReporting -= 1;
    FileProgress[Number] = Received;
    if (bLauncherArchive) SendUpdateStart(Total + PaksSize);
  }
  // Waiting for all totals keeps the bar from falling back: 50 of 100 bytes alone would show 0.5,
  // then 0.125 once a 300-byte file joined with 0 received. With 50 and 150 received it is 200 /
  // 400 = 0.5. The second test avoids a division by zero.
  if (FilesNotReporting == 0 && TotalBytes > 0) {
    int64_t Sum = 0;
    for (const auto& [Num, Bytes] : FileProgress) Sum += Bytes;
    DownLoadPercent = std::clamp(
        static_cast<float>(static_cast<double>(Sum) / static_cast<double>(TotalBytes)), 0.f, 1.f);
  }
}

// Counts successes down and verifies the batch on the last one. A failed file does not lower the
// count; it moves to another CDN and reports step 103.
void AZelanLauncherListenerGameModeBase::OnDownloadFinished(bool bSuccess) {
  if (bRunFinished) return;
  if (!bSuccess) {
    SwitchToFastestCdn();
    UpdateStep(103);
    return;
  }
  std::lock_guard<std::recursive_mutex> Guard(StateLock);
  PendingFiles -= 1;
  if (PendingFiles < 1) UpdateStep(VerifyAssets() ? 5 : 103);
}

// Checks the archives first, where one bad file ends the check, then sorts the paks: matching ones
// move from DownloadSet to VerifiedPaks, the others stay to be fetched again. True means that no
// pak is left over.
bool AZelanLauncherListenerGameModeBase::VerifyAssets() {
  const FString Temp = UCFL::GetLocalTempPatchPath();
  if (bFullPackage) {
    if (const FVersionInfo* Info = FindFullPackageVersion()) {
      const std::pair<FString, FString> Archives[] = {
          {join(Temp, UCFL::GetLauncherName()), Info->LauncherMD5},
          {join(Temp, UCFL::GetLauncherListenerName()), Info->LauncherListenerMD5}};
      for (const auto& [Path, Md5] : Archives) {
        if (!eng::files::exists(Path)) {
          ZL_LOG(LogTemp, Error, "VerifyAssets: %s is missing", Path);
          return false;
        }
        if (!FileHasMd5(Path, Md5)) {
          ZL_LOG(LogTemp, Error, "VerifyAssets: %s has another MD5 and is deleted", Path);
          eng::files::remove(Path);
          return false;
        }
      }
    }
  }
  for (const auto& [Key, Info] : DownloadSet) {
    const FString Local = join(Temp, Key);
    // A missing pak stays in DownloadSet, which makes the result false.
    if (!eng::files::exists(Local)) continue;
    if (FileHasMd5(Local, Info.Hash)) {
      ZL_LOG(LogTemp, Log, "VerifyAssets %s", Key);
      VerifiedPaks.put(Key, Info);
    } else if (eng::files::size(Local) >= Info.FileSize) {
      ZL_LOG(LogTemp, Error, "VerifyAssets: %s has another MD5 and is deleted", Key);
      eng::files::remove(Local);
    }
  }
  // Erased after the loop, because erasing inside it would disturb the iteration over DownloadSet.
  for (const FString& Key : VerifiedPaks.keys()) DownloadSet.erase(Key);
  return DownloadSet.empty();
}

// Unpacks the launcher archive over the launcher folder. The old paks are deleted only after the
// unpack succeeded; until then they wait in a sibling folder, from which a failure moves them
// back.
bool AZelanLauncherListenerGameModeBase::InstallFullPackage() {
  const FString Root = UCFL::GetLauncherPath();
  const FString Paks = UCFL::GetLauncherPaksPath();
  const FString Aside = Paks + ".previous";
  const FString Archive = join(UCFL::GetLocalTempPatchPath(), UCFL::GetLauncherName());
  // The pak folder is put aside, not deleted, so that a failed unpack can give it back.
  eng::files::removeTree(Aside);
  const bool bHadPaks = eng::files::dirExists(Paks);
  // Failing here ends the installation before anything has been unpacked.
  if (bHadPaks && !eng::files::move(Paks, Aside, false)) {
    ZL_LOG(LogTemp, Error, "Persistent Base Pak: the pak folder %s cannot be put aside", Paks);
    return false;
  }
  const FString SevenZip = join(Root, "7-Zip", "7z.exe");
  const eng::os::RunResult Run =
      eng::os::runToCompletion({SevenZip, "x", Archive, "-o" + Root, "-y"}, -1);
  ZL_LOG(LogTemp, Log, "Persistent Base Pak %s %d %s %s %s", SevenZip, Run.exitCode, Archive,
         Run.output, Run.error);
  // 7-Zip exits with 0 for success and 1 for non-fatal warnings; both count as unpacked, higher
  // codes do not.
  const bool bUnpacked = Run.started && (Run.exitCode == 0 || Run.exitCode == 1);
  if (!bUnpacked) {
    ZL_LOG(LogTemp, Error, "Persistent Base Pak: 7-Zip failed (%d): the pak folder is restored",
           Run.exitCode);
    // Clears whatever was partly unpacked, so that the old folder can take its name back.
    eng::files::removeTree(Paks);
    if (bHadPaks && !eng::files::move(Aside, Paks, false)) {
      ZL_LOG(LogTemp, Error, "Persistent Base Pak: the pak folder stays at %s", Aside);
    }
    return false;
  }
  if (Run.exitCode == 1) {
    ZL_LOG(LogTemp, Warning, "Persistent Base Pak: 7-Zip ended with warnings");
  }
  eng::files::removeTree(Aside);
  eng::files::remove(Archive);
  return true;
}

// Removes installed paks that belong to another base version than the newest remote entry. Files
// without the .pak ending or with fewer than three name pieces are left alone.
void AZelanLauncherListenerGameModeBase::DeleteOldPaks() {
  const FString Paks = UCFL::GetLauncherPaksPath();
  if (!eng::files::dirExists(Paks)) return;
  const int32_t E = HighestKey(RemoteVersionList);
  ZL_LOG(LogTemp, Log, "Persistent BaseVersion %d %d", E, E / 100000);
  for (const FString& Relative : eng::files::listFilesRecursive(Paks)) {
    if (!eng::iendsWith(Relative, ".pak")) continue;
    const FString Path = join(Paks, Relative);
    ZL_LOG(LogTemp, Log, "Delete Old Pak %s", Path);
    // Only the file name is split, so underscores in folder names do not shift the pieces.
    const std::vector<std::string> Pieces = eng::split(eng::paths::getCleanFilename(Relative), "_");
    if (Pieces.size() <= 2) continue;
    // The installed name is "<a>_<b>_<V*100>_P.pak": the version is the second-to-last piece.
    const FString& Piece = Pieces[Pieces.size() - 2];
    // The name holds the version times 100, hence the divisor 100 times larger than for E.
    // "a_b_20000300_P.pak" gives 20000300 / 10000000 = 2 and is kept when E is 200003, as 200003 /
    // 100000 = 2; with E at 300001 it is deleted.
    const long long V = std::strtoll(Piece.c_str(), nullptr, 10) / 10000000;
    ZL_LOG(LogTemp, Log, "Try Delete Old Pak %s %d", Piece, static_cast<int32_t>(V));
    if (V != E / 100000) {
      ZL_LOG(LogTemp, Log, "Delete Old Pak %s", Path);
      eng::files::remove(Path);
    }
  }
}

// Installs what VerifyAssets accepted and ends in step 6, or in 104 at the first failure; paks
// moved before that failure stay in place. The full package must come first, since it replaces the
// whole pak folder and would take freshly moved paks away with it.
void AZelanLauncherListenerGameModeBase::PersistAssets() {
  if (bFullPackage) {
    if (!InstallFullPackage()) {
      UpdateStep(104);
      return;
    }
  } else {
    DeleteOldPaks();
  }
  const FString Temp = UCFL::GetLocalTempPatchPath();
  for (const auto& [Key, Info] : VerifiedPaks) {
    FString Target;
    if (!UCFL::GetPersistentPakPath(Key, Target)) {
      UpdateStep(104);
      return;
    }
    ZL_LOG(LogTemp, Log, "Persistent %s", Target);
    // A rename beside the target (a copy written beside it and renamed across file systems).
    if (!eng::files::move(join(Temp, Key), Target, true)) {
      ZL_LOG(LogTemp, Error, "Persistent: %s cannot be moved to %s", Key, Target);
      UpdateStep(104);
      return;
    }
  }
  ZL_LOG(LogTemp, Log, "Persistent Completed");
  UpdateStep(6);
}

}  // namespace updater
