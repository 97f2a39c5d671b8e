// WBP_ToolBar_C: the default tool bar, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/ToolBar/WBP_ToolBar.WBP_ToolBar_C'".
//
// A strip across the top of the window: the title, the current language (Group_LanguageChange),
// and the settings, minimise and close buttons. The settings button opens the settings panel
// (WBP_Settings_C) above the main window unless one is open. Main thread only; the main window's
// tree owns the bar.
#pragma once

#include <memory>

#include "launcher/ui/UI_ToolBar.h"

namespace eng::ui {
class Button;
class TextBlock;
}  // namespace eng::ui

namespace content {

class WBP_ToolBar_C : public UUI_ToolBar {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/ToolBar/WBP_ToolBar.WBP_ToolBar_C'";
  // Height of the bar in window pixels.
  static constexpr float kHeight = 44.f;

  void ResetCurrentLanguage() override;
  // Opens the settings panel (nothing when one is shown).
  void OpenSettings();

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;

 private:
  std::shared_ptr<eng::ui::TextBlock> Text_CurrentLanguage;
  std::shared_ptr<eng::ui::Button> Btn_Settings;
  std::shared_ptr<eng::ui::Button> Btn_Minimize;
  std::shared_ptr<eng::ui::Button> Btn_Close;
};

}  // namespace content
