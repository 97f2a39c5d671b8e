#include "updater/UI_DownLoadingBase.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WindowSystem.h"
#include "updater/ListenerExit.h"
#include "updater/ZelanLauncherListenerGameModeBase.h"
#include "updater/ZelanPlayerController.h"

namespace updater {

UUI_DownLoadingBase::UUI_DownLoadingBase() {
  bindWidget(Panel_DownloadTips, "Panel_DownloadTips");
  bindWidget(Button_Close, "Button_Close");
  bindWidgetOptional(Text_FailureCode, "Text_FailureCode");
}

AZelanLauncherListenerGameModeBase* UUI_DownLoadingBase::GetGameMode() const {
  return AZelanLauncherListenerGameModeBase::GetWorldGameMode();
}

void UUI_DownLoadingBase::nativeConstruct() {
  AZelanLauncherListenerGameModeBase* GameMode = GetGameMode();
  if (GameMode && GameMode->GetPlayerController()) {
    GameMode->GetPlayerController()->bShowMouseCursor = true;
    if (eng::ui::Viewport* GameViewport = eng::ui::Viewport::gameViewport()) {
      GameViewport->setKeyboardFocus(this);
    }
  }
  auto Self = std::static_pointer_cast<UUI_DownLoadingBase>(shared_from_this());
  if (GameMode) {
    GameMode->OnUpdateFailed.addWeak(Self, [this](EUpdateEvent Event) { OnPatchFailed(Event); });
  }
  Button_Close->OnClicked.addWeak(Self, [this] { OnPatchFailedClicked(); });
}

void UUI_DownLoadingBase::OnPatchFailed(EUpdateEvent UpdateEvent) {
  FailureCode = static_cast<int32_t>(UpdateEvent);
  Panel_DownloadTips->setVisibility(eng::ui::Visibility::SelfHitTestInvisible);
  if (Text_FailureCode) {
    Text_FailureCode->setText(eng::ui::Text::fromString(eng::format("%d", FailureCode)));
  }
}

void UUI_DownLoadingBase::OnPatchFailedClicked() {
  ZL_LOG(LogTemp, Log, "The failure panel was closed: the self-updater ends");
  ForceExit();
}

void UUI_DownLoadingBase::RequestMinimize() {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return;
  if (eng::ui::WindowHandle Active = Windows->getActiveWindow()) {
    Windows->showWindow(Active, eng::ui::win::SW_MINIMIZE);
  }
}

}  // namespace updater
