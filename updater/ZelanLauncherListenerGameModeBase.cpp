#include "updater/ZelanLauncherListenerGameModeBase.h"

#include "analytics/NewQuillSubsystem.h"
#include "engine/app/GameInstance.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/os/NamedLock.h"
#include "engine/os/Process.h"
#include "engine/ui/GameUserSettings.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/WindowSystem.h"
#include "updater/HttpService.h"
#include "updater/ListenerChannels.h"
#include "updater/ListenerExit.h"
#include "updater/ZelanPlayerController.h"

namespace updater {

namespace {

constexpr const char* kDownLoadingClass =
    "WidgetBlueprint'/Game/UI/WBP_DownLoading.WBP_DownLoading_C'";
constexpr const char* kSucceedClass = "/Game/UI/WBP_Succeed.WBP_Succeed_C";

AZelanLauncherListenerGameModeBase* gWorldGameMode = nullptr;

FString CurrentLanguage() {
  return eng::ui::Localization::get().currentCulture();
}

}  // namespace

AZelanLauncherListenerGameModeBase::AZelanLauncherListenerGameModeBase() = default;

AZelanLauncherListenerGameModeBase::~AZelanLauncherListenerGameModeBase() {
  if (gWorldGameMode == this) gWorldGameMode = nullptr;
  *Alive = false;
  Alive.reset();
  if (SystemLock && SystemLock->isLocked()) SystemLock->unlock();
}

void AZelanLauncherListenerGameModeBase::SetGameInstance(std::shared_ptr<eng::GameInstance> In) {
  GameInstance = std::move(In);
}

void AZelanLauncherListenerGameModeBase::SetHttpService(std::shared_ptr<UHttpService> Service) {
  HttpService = std::move(Service);
}

UHttpService* AZelanLauncherListenerGameModeBase::GetHttpService() const {
  return HttpService ? HttpService.get() : UHttpService::Get();
}

void AZelanLauncherListenerGameModeBase::EnableFrameTicks() {
  if (!TickHook) TickHook = std::make_unique<FTickHook>(*this);
}

UNewQuillSubsystem* AZelanLauncherListenerGameModeBase::GetNewQuillSubsystem() const {
  return GameInstance ? GameInstance->getSubsystem<UNewQuillSubsystem>() : nullptr;
}

AZelanLauncherListenerGameModeBase* AZelanLauncherListenerGameModeBase::GetWorldGameMode() {
  return gWorldGameMode;
}

void AZelanLauncherListenerGameModeBase::BeginPlay() {
  gWorldGameMode = this;
  // 2. Single instance.
  SystemLock = std::make_unique<eng::os::NamedLock>("ZelanLauncherListener");
  if (!SystemLock->tryLock()) {
    // 3. Another self-updater runs: bring its window back and end at once.
    ZL_LOG(LogTemp, Log, "Another self-updater is running: its window is shown and this one ends");
    BringRunningListenerBack();
    ForceExit();
    return;
  }

  // 4. The window and the downloading screen.
  eng::ui::GameUserSettings& Video = eng::ui::GameUserSettings::get();
  Video.setFullscreenMode(eng::ui::WindowMode::Windowed);
  Video.setScreenResolution(678, 485);
  Video.applySettings(true);
  Video.confirmVideoMode();
  Video.saveSettings();

  PlayerController = std::make_shared<AZelanPlayerController>();
  PlayerController->BeginPlay();
  if (const eng::ui::WidgetClass* Class = eng::ui::loadWidgetClass(kDownLoadingClass)) {
    auto Widget = eng::ui::createWidget(*Class, GameInstance.get());
    if (Widget) {
      UpdateWidget = Widget;
      Widget->addToViewport(0);
    }
  }
  const FString CommandLine = eng::CommandLine::get();
  ZL_LOG(LogTemp, Log, "BeginPlay %s", CommandLine);

  // 5. The orders.
  bool bAllRequired = false;
  ReadCommandLine(CommandLine, bAllRequired);

  // 6. The window can be neither resized nor maximised.
  if (eng::ui::UiHost* Host = eng::ui::UiHost::get()) {
    eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
    if (eng::ui::WindowHandle Window = Host->gameWindow(); Windows && Window) {
      Windows->setWindowStyle(Window,
                              Windows->getWindowStyle(Window) &
                                  ~(eng::ui::win::WS_MAXIMIZEBOX | eng::ui::win::WS_THICKFRAME));
    }
  }

  if (bAllRequired) {
    InitQuillAnalytics();
    StartUpdate();
  } else {
    ZL_LOG(
        LogTemp, Warning,
        "The command line lacks PatchVersion=, LauncherVersion= or BaseVersion=: no update runs");
  }
}

void AZelanLauncherListenerGameModeBase::ReadCommandLine(const FString& CommandLine,
                                                         bool& bAllRequired) {
  FString Value;
  if (eng::parseValue(CommandLine, "Language=", Value)) {
    eng::ui::Localization::get().setCurrentLanguage(Value, true);
    Language = Value;
  }
  eng::parseValue(CommandLine, "ParamUpdateSize=", ParamUpdateSize);
  eng::parseValue(CommandLine, "IsVARNEL=", IsVARNEL);
  bAllRequired = eng::parseValue(CommandLine, "PatchVersion=", PatchVersion) &&
                 eng::parseValue(CommandLine, "LauncherVersion=", LauncherVersion) &&
                 eng::parseValue(CommandLine, "BaseVersion=", BaseVersion);
}

void AZelanLauncherListenerGameModeBase::BringRunningListenerBack() {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return;
  for (const eng::os::ProcessInfo& Process : eng::os::findProcesses("ZelanLauncherListener.exe")) {
    if (Process.pid == ::getpid()) continue;
    eng::ui::WindowHandle Window = Windows->findFirstTopLevelWindowOfProcess(Process.pid);
    if (!Window) continue;
    Windows->showWindow(Window, eng::ui::win::SW_HIDE);
    Windows->showWindow(Window, eng::ui::win::SW_RESTORE);
  }
}

void AZelanLauncherListenerGameModeBase::EndPlay() {
  TickHook.reset();
  if (PlayerController) PlayerController->EndPlay();
  if (SystemLock && SystemLock->isLocked()) {
    SystemLock->unlock();
  }
  SystemLock.reset();
}

void AZelanLauncherListenerGameModeBase::Tick(float /*DeltaSeconds*/) {
  UHttpService* Service = GetHttpService();
  if (ParkedFailure != 1 && !bRunFinished) {
    if (!Service || Service->IsIdle()) {
      const int32_t Code = ParkedFailure;
      ZL_LOG(LogTemp, Log, "TickFailedEvent %d", Code);
      ParkedFailure = 1;
      switch (Code) {
        case 101:
          CheckStartTime = eng::DateTime::utcNow();
          RealDiffVersion();
          break;
        case 102:
          AnsweredVersions = 0;
          DiffAssetList();
          break;
        case 103:
          BuildDownloadList();
          BeginDownloads();
          break;
        default:
          break;
      }
    } else {
      ZL_LOG(LogTemp, Log, "TickFailedEvent waiting http request finish");
    }
  }
  if (Service) Service->TickService();
}

void AZelanLauncherListenerGameModeBase::UpdateStep(int32_t Code) {
  std::lock_guard<std::recursive_mutex> Guard(StateLock);
  if (bRunFinished) {
    // The run has ended: late completions of cancelled requests change nothing.
    ZL_LOG(LogTemp, Log, "UpdateStep %d after the end of the run (%d): ignored", Code,
           FinishedCode);
    return;
  }
  if (Code >= 100) ++RetryCounts[Code];
  switch (Code) {
    case 1:
      StartUpdate();
      break;
    case 3:
      AnsweredVersions = 0;
      DiffAssetList();
      break;
    case 4:
      BeginDownloads();
      break;
    case 5:
      PersistAssets();
      break;
    case 6:
      PatchFinish(7);
      break;
    case 101:
    case 102:
    case 103:
      if (RetryCounts[Code] >= MaxRetries) {
        PatchFinish(Code);
      } else if (ParkedFailure == 1) {
        ParkedFailure = Code;
      }
      break;
    default:
      PatchFinish(Code);
      break;
  }
}

void AZelanLauncherListenerGameModeBase::PatchFinish(int32_t Code) {
  bRunFinished = true;
  FinishedCode = Code;
  ParkedFailure = 1;
  RetryCounts.clear();
  if (Code == 7) {
    ShowSucceedScreen();
  } else {
    if (UHttpService* Service = GetHttpService()) Service->CancelAll();
    ZL_LOG(LogTemp, Error, "PatchFinish %d", Code);
  }
  // A run that ended before the version check began has taken no time.
  int64_t UpdateSeconds = 0;
  if (CheckStartTime.ticks != 0) {
    UpdateSeconds =
        (eng::DateTime::utcNow() - CheckStartTime).ticks / eng::Timespan::kTicksPerSecond;
  }
  eng::Json Properties = eng::Json::object();
  Properties["is_success"] = Code == 7 ? "0" : "1";
  Properties["fail_reason"] = Code == 7 ? FString() : eng::format("%d", Code);
  Properties["starter_version"] = TargetVersion;
  Properties["package_id"] = PackageId;
  Properties["update_time"] = UpdateSeconds;
  Properties["package_size"] = eng::format("%lld", static_cast<long long>(TotalBytes));
  Properties["language"] = CurrentLanguage();
  UploadTrackLog("starter_update_end", eng::writeJsonCondensed(Properties));
  if (Code != 2 && Code != 7 && Code != 8) {
    OnUpdateFailed.broadcast(static_cast<EUpdateEvent>(Code));
  }
}

void AZelanLauncherListenerGameModeBase::ShowSucceedScreen() {
  const eng::ui::WidgetClass* Class = eng::ui::loadWidgetClass(kSucceedClass);
  if (!Class || !PlayerController) return;
  PlayerController->bShowMouseCursor = true;
  auto Widget = eng::ui::createWidget(*Class, GameInstance.get());
  if (!Widget) return;
  Widget->addToViewport(0);
  SucceedWidget = Widget;
  if (UpdateWidget) UpdateWidget->removeFromParent();
}

// ---------------------------------------------------------------------------------------------
// Analytics

void AZelanLauncherListenerGameModeBase::InitQuillAnalytics() {
  UNewQuillSubsystem* Quill = GetNewQuillSubsystem();
  if (!Quill) return;
  std::weak_ptr<bool> Guard = Alive;
  OnQuillInitCallback Init;
  Init.bindWeak(Alive, [this](bool bIsSuccess, const FString& ErrorMsg) {
    InitCallback(bIsSuccess, ErrorMsg);
  });
  OnQuillLogCallback Log;
  Log.bindWeak(Alive, [this](const FString& Msg) { NewQuillLogCallback(Msg); });
  FString Channel;
  eng::parseValue(eng::CommandLine::get(), "SDKChannel=", Channel);
  Quill->SetLogCallBack(Log);
  const FChannelIds Ids = ChannelIdsFor(Channel);
  Quill->setChannelInfo(Ids.ChannelId, Ids.AppChannelId, Ids.ImgChannelId);
  Quill->Init(Init);
}

void AZelanLauncherListenerGameModeBase::InitCallback(bool bIsSuccess, const FString& ErrorMsg) {
  ZL_LOG(LogTemp, Log, "TolvaQuill InitCallback %d %s", bIsSuccess ? 1 : 0, ErrorMsg);
  eng::Json Properties = eng::Json::object();
  Properties["package_size"] =
      eng::format("%llu", static_cast<unsigned long long>(ParamUpdateSize));
  Properties["starter_version"] = LauncherVersion;
  Properties["language"] = Language;
  UploadTrackLog("starter_update_popup_confirm", eng::writeJsonCondensed(Properties));
}

void AZelanLauncherListenerGameModeBase::NewQuillLogCallback(const FString& Msg) {
  ZL_LOG(LogTemp, Log, "TolvaQuill LogCallback %s", Msg);
}

void AZelanLauncherListenerGameModeBase::UploadTrackLog(const FString& EventName,
                                                        const FString& Properties) {
  if (UNewQuillSubsystem* Quill = GetNewQuillSubsystem()) {
    Quill->UploadTrackLog(EventName, Properties);
  }
}

}  // namespace updater
