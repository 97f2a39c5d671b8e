// WBP_Succeed: the success screen of 678 x 485: a title and text, the restart button
// "Button_OpenLauncher" (OpenZelanLauncher), the close button "Button_CloseSucceed"
// (CloseSucceedPanel) and the tip line "Text_SucceedTips".
#pragma once

#include <memory>

#include "updater/UI_SucceedBase.h"

namespace updater::content {

class WBP_Succeed : public UUI_SucceedBase {
 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;
};

}  // namespace updater::content
