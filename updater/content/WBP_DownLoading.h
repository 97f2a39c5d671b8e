// WBP_DownLoading: the downloading screen of 678 x 485: a title, the progress bar
// "ProgressBar_Download" with the percentage "Text_Percent" (both follow the game mode's
// DownLoadPercent every frame), and the failure panel "Panel_DownloadTips" (hidden until a
// failure) with its text, the failure code "Text_FailureCode" and the close button "Button_Close".
#pragma once

#include <memory>

#include "updater/UI_DownLoadingBase.h"

namespace eng::ui {
class ProgressBar;
}

namespace updater::content {

class WBP_DownLoading : public UUI_DownLoadingBase {
 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeTick(float DeltaSeconds) override;

 private:
  std::shared_ptr<eng::ui::ProgressBar> Progress;
  std::shared_ptr<eng::ui::TextBlock> Percent;
};

}  // namespace updater::content
