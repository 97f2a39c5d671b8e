// WBP_Settings_C: the default settings panel, registered under
// "WidgetBlueprint'/Game/Blueprints/UI/Settings/WBP_Settings.WBP_Settings_C'".
//
// A shaded window-wide layer with a centred frame of rows: start at logon, reopen after the
// game, the close choice, the speed limit, the game folder with its change button, the launcher
// language (the button opens the language list on page 1 of WidgetSwitcher_ChangeLauncherLang;
// choosing closes it again), the launcher version with the update check, and Save / Cancel.
// The message area lies above the rows and shows when one of the panel's results arrives; its
// OK button hides it. GetCurrentSelectedLanguage() answers the language chosen in the list (the
// current one until another is chosen). Main thread only; the viewport owns the panel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "launcher/ui/UI_Settings.h"

namespace eng::ui {
class Button;
class TextBlock;
}  // namespace eng::ui

namespace content {

class WBP_Settings_C : public UUI_Settings {
 public:
  static constexpr const char* kAssetPath =
      "WidgetBlueprint'/Game/Blueprints/UI/Settings/WBP_Settings.WBP_Settings_C'";

  WBP_Settings_C();
  FString GetCurrentSelectedLanguage() override;
  // Chooses a language in the list (what a click on its entry does).
  void SelectLanguage(const std::string& Code);
  bool IsMessageShown() const;

 protected:
  std::shared_ptr<eng::ui::Widget> buildTree() override;
  void nativeConstruct() override;
  void OnClickChangeLauncherLang() override;
  void ShowLastVersionPanel_Lua() override { ShowMessageArea(); }
  void ShowLocatedFailedTips_Lua() override { ShowMessageArea(); }
  void ShowNoEnoughSpaceTips_Lua() override { ShowMessageArea(); }
  void ShowLocationRefusedTips_Lua() override { ShowMessageArea(); }

 private:
  void ShowMessageArea();
  void HideMessageArea();

  std::string SelectedLanguage;
  std::shared_ptr<eng::ui::TextBlock> Text_SelectedLanguage;
  std::shared_ptr<eng::ui::Widget> Group_Message;
  std::shared_ptr<eng::ui::Button> Btn_Save;
  std::shared_ptr<eng::ui::Button> Btn_Cancel;
  std::shared_ptr<eng::ui::Button> Btn_Close;
  std::shared_ptr<eng::ui::Button> Btn_ChangeLocation;
  std::shared_ptr<eng::ui::Button> Btn_CheckUpdate;
  std::shared_ptr<eng::ui::Button> Btn_MessageOk;
  std::shared_ptr<eng::ui::Button> Btn_MessageCancel;
  std::vector<std::pair<std::string, std::shared_ptr<eng::ui::Button>>> LanguageButtons;
};

}  // namespace content
