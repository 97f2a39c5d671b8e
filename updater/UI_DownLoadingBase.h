// UUI_DownLoadingBase: the native class of the downloading screen "WBP_DownLoading". Its content
// class lays out the progress (it reads the game mode's DownLoadPercent every frame) and a
// failure panel `Panel_DownloadTips`, hidden until a run fails, with its close button
// `Button_Close` and an optional text `Text_FailureCode` that names the failure.
//
// Construction binds OnPatchFailed to the game mode's OnUpdateFailed (weakly) and the close
// button to OnPatchFailedClicked, which ends the process at once without starting anything.
// Main thread only; owned by the viewport while shown.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/UserWidget.h"
#include "launcher/update/UpdateRecords.h"

namespace eng::ui {
class Button;
class CanvasPanel;
class TextBlock;
}  // namespace eng::ui

namespace updater {

class AZelanLauncherListenerGameModeBase;

class UUI_DownLoadingBase : public eng::ui::UserWidget {
 public:
  UUI_DownLoadingBase();

  int32_t FailureCode = 0;  // the code of the last failure shown

  // Minimises the process's active window.
  void RequestMinimize();

  // Public for tests: what the engine calls.
  void OnPatchFailed(EUpdateEvent UpdateEvent);
  void OnPatchFailedClicked();

 protected:
  void nativeConstruct() override;
  AZelanLauncherListenerGameModeBase* GetGameMode() const;

  std::shared_ptr<eng::ui::CanvasPanel> Panel_DownloadTips;
  std::shared_ptr<eng::ui::Button> Button_Close;
  std::shared_ptr<eng::ui::TextBlock> Text_FailureCode;  // optional
};

}  // namespace updater
