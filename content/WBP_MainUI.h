// WBP_MainUI_C: the default main window, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'"; a UUI_MainUI.
//
// Its tree holds every named sub-widget the native class binds, laid out on the 1344 x 642
// window over a background picture: the tool bar strip with the title (the window's drag
// handle), the logo, the announcement area, the social links, the start area with its six pages
// (0 download or update, 1 start, 2 continue, 3 downloading with a pause button, 4 installing,
// 5 verifying), the space texts, the folder and settings buttons, the progress area (bar,
// state, speed, time left), the pre-download button area, and the collapsed tips, close-choice
// and pre-download panels.
//
// It implements the native class's overridable events as the window's script: the buttons of
// the pages call DownloadGame, StartGame, ResumeDownload and PauseDownload (behind
// CheckPauseCooldown); StartDownload answers DownloadGame(); the download, installation,
// verification and pre-download views read the update subsystem's sizes and counters. The
// progress texts are refreshed four times a second and only while a view is shown, so an idle
// window does no per-frame work beyond one check.
//
// Main thread only; the viewport owns the widget.
#pragma once

#include <cstdint>
#include <memory>

#include "launcher/ui/UI_MainUI.h"

namespace eng::ui {
class Button;
class ProgressBar;
class TextBlock;
}  // namespace eng::ui

namespace content {

class WBP_MainUI_C : public UUI_MainUI {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'";

  // What the progress area shows.
  enum class EProgressView {
    None,         // nothing runs (the area may still show a staged download)
    Download,     // the game download
    Extract,      // the installation of the downloaded archives
    Vertify,      // a verification
    PreDownload,  // the pre-download of the next version
  };
  EProgressView GetProgressView() const { return ProgressView; }

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;
  void nativeTick(float DeltaSeconds) override;

  void InitMainUI_BP() override;
  void SetSNSInfos(bool bGlobalPak) override;
  void OnDownloadSuccess() override;
  void OnGameExit() override;
  void OnVertifyStart_Lua() override;
  void OnVertifyFinish_Lua(bool bSuccess) override;
  void SetMoreSettingsChangeLocationBtnEnable(bool bEnable) override;
  void SetMoreSettingsEnabled(bool bEnable) override;
  void SetStartGameDisable() override;
  void SetStartGameEnable() override;
  void SetVertifyBtnEnable(bool bEnable) override;
  void ShowContinueDownloadUI(int64_t CurrentSize, int64_t TotalSize) override;
  bool StartDownload() override;
  bool StartPreDownload() override;

 private:
  void ShowProgress(EProgressView View);
  void ShowDownloading();
  void RefreshProgress();
  void RefreshDownload();
  void RefreshExtract();
  void RefreshVertify();
  void RefreshPreDownload();
  // Bytes per second of a growing size, sampled over windows of at least one second.
  double SampleSpeed(int64_t Bytes);

  std::shared_ptr<eng::ui::Widget> ToolBarStrip;
  std::shared_ptr<eng::ui::Button> ButtonGetGame;
  std::shared_ptr<eng::ui::Button> ButtonContinue;
  std::shared_ptr<eng::ui::Button> ButtonPause;
  std::shared_ptr<eng::ui::Button> ButtonPreDownloadToggle;
  std::shared_ptr<eng::ui::TextBlock> TextPreDownloadToggle;
  std::shared_ptr<eng::ui::ProgressBar> ProgressBar;
  std::shared_ptr<eng::ui::TextBlock> TextProgressState;
  std::shared_ptr<eng::ui::TextBlock> TextProgressSpeed;
  std::shared_ptr<eng::ui::TextBlock> TextProgressTimeLeft;
  std::shared_ptr<eng::ui::TextBlock> TextDownloadingState;
  std::shared_ptr<eng::ui::TextBlock> TextExtractState;
  std::shared_ptr<eng::ui::TextBlock> TextVertifyCount;

  EProgressView ProgressView = EProgressView::None;
  float RefreshClock = 0.f;
  double SampleSeconds = 0.0;
  int64_t SampleBytes = -1;
  double SampleWindow = 0.0;
  double Speed = 0.0;
};

}  // namespace content
