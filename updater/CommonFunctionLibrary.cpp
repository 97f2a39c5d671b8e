#include "updater/CommonFunctionLibrary.h"

#include <climits>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "launcher/update/SafeFileName.h"
#include "updater/LauncherListenerSettings.h"

namespace updater {

using eng::paths::join;

namespace {

FString DownloadDir() {
  return join(UCommonFunctionLibrary::GetProjectSavedDirectory(), "PersistentDownloadDir");
}

}  // namespace

FString UCommonFunctionLibrary::GetCDNSpeedFilePath() {
  return join(DownloadDir(), "CDNsSpeed.json");
}

FString UCommonFunctionLibrary::GetCDNUrl() {
  const ULauncherListenerSettings* Settings = GetListenerSettings();
  const FString ConfigDir = eng::paths::convertRelativeToFull(eng::paths::projectConfigDir());
  if (eng::files::exists(join(ConfigDir, "IntervalVersion.txt"))) {
    ZL_LOG(LogTemp, Log, "Use IntervalVersion CDN URL: %s", Settings->InternalCDN);
    return Settings->InternalCDN;
  }
  if (eng::files::exists(join(ConfigDir, "IntervalVersion2.txt"))) {
    ZL_LOG(LogTemp, Log, "Use IntervalVersion CDN URL: %s", Settings->InternalCDN2);
    return Settings->InternalCDN2;
  }
  ZL_LOG(LogTemp, Log, "Use RealVersion CDN URL: %s", Settings->CDN);
  return Settings->CDN;
}

FString UCommonFunctionLibrary::GetExeDir() {
  return eng::paths::convertRelativeToFull(eng::paths::projectDir());
}

FString UCommonFunctionLibrary::GetLauncherDownloadUrl() {
  return join(GetCDNUrl(), "Packages", "Global", "WindowsNoEditor",
              GetListenerSettings()->PakBranch, "/");
}

FString UCommonFunctionLibrary::GetLauncherListenerName() {
  return "ZelanLauncherListener.7z";
}

FString UCommonFunctionLibrary::GetLauncherName() {
  return "ZelanLauncher.7z";
}

FString UCommonFunctionLibrary::GetLauncherPaksPath() {
  return join(GetLauncherPath(), "ZelanLauncher", "Content", "Paks");
}

FString UCommonFunctionLibrary::GetLauncherPath() {
  using eng::paths::getPath;
  return getPath(getPath(getPath(GetExeDir())));
}

FString UCommonFunctionLibrary::GetLauncherUpdateUrl() {
  return join(GetCDNUrl(), "Patches", "FinalPatch", "Global", "Launcher",
              GetListenerSettings()->PakBranch, "/");
}

FString UCommonFunctionLibrary::GetLocalNetSpeedTestFilePath() {
  return join(DownloadDir(), NetSpeedTestFileName());
}

FString UCommonFunctionLibrary::GetLocalPatchPath() {
  return join(DownloadDir(), "Patch/");
}

FString UCommonFunctionLibrary::GetLocalTempPatchPath() {
  return join(DownloadDir(), "TempPatch/");
}

FString UCommonFunctionLibrary::GetLocalTempVersionFilePath() {
  return join(join(DownloadDir(), "TempPatch/"), GetVersionFileName());
}

FString UCommonFunctionLibrary::GetLocalVersionFilePath() {
  return join(join(DownloadDir(), "Patch/"), GetVersionFileName());
}

FString UCommonFunctionLibrary::GetPakFilesInfoName() {
  return "PakFilesInfo.json";
}

bool UCommonFunctionLibrary::GetPersistentPakPath(const FString& PakKey, FString& OutPath) {
  // n: the leading integer of the text before the first "/", read like wcstol (blanks, sign,
  // digits; 0 when there are none).
  const FString Head = PakKey.substr(0, PakKey.find('/'));
  const long long N = std::strtoll(Head.c_str(), nullptr, 10);
  // The key's file name (everything after the first "/") must be one plain name.
  const std::size_t Slash = PakKey.find('/');
  const FString FileName = Slash == FString::npos ? PakKey : PakKey.substr(Slash + 1);
  if (!IsSafeRemoteFileName(FileName)) return false;
  const std::vector<std::string> Pieces = eng::split(eng::paths::getBaseFilename(PakKey), "_");
  if (Pieces.size() < 2) return false;
  if (N * 100 > INT32_MAX || N * 100 < INT32_MIN) return false;
  const FString Name =
      eng::format("%s_%s_%d_P.%s", Pieces[0].c_str(), Pieces[1].c_str(),
                  static_cast<int32_t>(N * 100), eng::paths::getExtension(PakKey).c_str());
  OutPath = join(GetLauncherPath(), "ZelanLauncher", "Content", "Paks", Name);
  return true;
}

FString UCommonFunctionLibrary::GetPersistentPakPath(const FString& PakKey) {
  FString Path;
  GetPersistentPakPath(PakKey, Path);
  return Path;
}

FString UCommonFunctionLibrary::GetProjectSavedDirectory() {
  return eng::paths::convertRelativeToFull(eng::paths::projectSavedDir());
}

FString UCommonFunctionLibrary::GetRemoteCDNSpeedFilePath() {
  return join("Patches", "FinalPatch", "Global", "WindowsNoEditor",
              GetListenerSettings()->PakBranch, "/");
}

FString UCommonFunctionLibrary::GetRemoteVersionFilePath() {
  return join(join(GetCDNUrl(), "Patches", "FinalPatch", "Global", "Launcher",
                   GetListenerSettings()->PakBranch, "/"),
              GetVersionFileName());
}

FString UCommonFunctionLibrary::GetVersionFileName() {
  return "VersionList.json";
}

FString UCommonFunctionLibrary::NetSpeedTestFileName() {
  return "NetSpeedTestFile.txt";
}

FString UCommonFunctionLibrary::ProjectPersistentDownloadDir() {
  return DownloadDir();
}

void UCommonFunctionLibrary::UnZipLauncherListenerFile() {
  const FString Bat = join(GetLauncherPath(), "ExtractListener.bat");
  const eng::os::RunResult Result = eng::os::runToCompletion({"/bin/sh", Bat}, -1);
  if (Result.started && Result.exitCode == 0) {
    ZL_LOG(LogTemp, Log, "解压完成: %s", Result.output);
  } else {
    ZL_LOG(LogTemp, Error, "解压失败: %s", Result.started ? Result.output : Result.error);
  }
}

}  // namespace updater
