// WBP_MainUI_C: the default main window widget class, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'".
//
// Its tree holds every named sub-widget the main window's native class binds (names and kinds),
// laid out on the 1344 x 642 window: the tool bar strip with the title, the logo, the
// announcement area, the social links, the start area with its switcher pages, the space texts,
// the folder and settings buttons, and the collapsed tips, pre-download and progress panels. The
// tool bar strip is the window's drag handle. Main thread only; the viewport owns the widget.
#pragma once

#include <memory>

#include "launcher/ui/UI_MainUI.h"

namespace content {

class WBP_MainUI_C : public UUI_MainUI {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C'";

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;

 private:
  std::shared_ptr<eng::ui::Widget> ToolBarStrip;
};

}  // namespace content
