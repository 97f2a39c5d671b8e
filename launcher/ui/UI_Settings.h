// UUI_Settings: the settings panel: start at logon, reopen after the game exits, minimise or
// exit on close, download speed limit, game folder, launcher language, launcher update check.
//
// Content creates the panel when the user opens it; construction fills the controls from
// ULauncherDeveloperSettings, SaveSettings() writes them back, saves, updates the start-at-logon
// entry, switches the language and removes the panel. The two check-box pairs behave as radio
// pairs. The panel's message area (Text_CheckUpdateTipsTitle/Desc with the buttons
// Group_Cancel_1 and Group_Ensure_2) shows the results of its operations; each result also
// raises a content event ("..._Lua") that shows the area. The speed field is editable exactly
// while the limit is chosen.
//
// The game folder: a folder chosen in the dialog or typed into EditableText_SetupLocation is
// taken only while no check, download, extraction or verification runs and no downloaded
// archives wait (the main window's rule), and a typed one only when it is an absolute path;
// otherwise the message area says why and the setting stays.
//
// Threads: main thread only. Ownership: the viewport owns the panel until it closes.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/ui/Text.h"
#include "launcher/ui/UI_Base.h"
#include "launcher/update/LauncherUpdateWidgets.h"

namespace eng::ui {
class Button;
class CanvasPanel;
class CheckBox;
class EditableText;
class TextBlock;
class WidgetClass;
class WidgetSwitcher;
}  // namespace eng::ui

class UUI_Settings : public UUI_Base, public ILauncherSettingsPanel {
 public:
  UUI_Settings();

  // ILauncherSettingsPanel: a manual launcher check found nothing newer.
  void ShowLatestVersionTip() override;
  // The update prompt found too little disk space for the self-updater.
  void ShowNoEnoughSpacePanel();

  // The speed-limit text as a number, read like the platform's wide-text-to-int conversion:
  // leading blanks, an optional sign, digits up to the first other character; no digits give 0.
  // A number beyond the int32 range is clamped to it.
  static int32_t ParseSpeedLimitText(const FString& Text);

  // Content event: the language code chosen in the language list. Default: the current one.
  virtual FString GetCurrentSelectedLanguage();

 protected:
  void nativeConstruct() override;

  // Operations (callable from content).
  bool CanChangeLocation() const;
  void ChangeGameLocation();
  bool IsGlobalPak() const { return true; }
  void OnCheckBox_Exit(bool bIsChecked);
  void OnCheckBox_Limit(bool bIsChecked);
  void OnCheckBox_Minimize(bool bIsChecked);
  void OnCheckBox_UnLimit(bool bIsChecked);
  void OnGameLocationChanged(const FString& InPath);
  void SaveSettings();
  void ShowLocatedFailedTips();
  void TryUpdateLauncher();

  // Content events. Defaults do nothing.
  virtual void OnClickChangeLauncherLang() {}
  virtual void ShowLastVersionPanel_Lua() {}
  virtual void ShowLocatedFailedTips_Lua() {}
  virtual void ShowNoEnoughSpaceTips_Lua() {}
  // The folder was refused (work runs, or a typed folder is not absolute); the message area
  // holds the reason.
  virtual void ShowLocationRefusedTips_Lua() {}

  // Bound sub-widgets (name and kind are the contract with the content).
  std::shared_ptr<eng::ui::CheckBox> CheckBox_AutoSetup;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_ExitGameOpen;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_Minimize;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_Exit;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_UnLimit;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_Limit;
  std::shared_ptr<eng::ui::EditableText> EditableText_Limit;
  std::shared_ptr<eng::ui::EditableText> EditableText_SetupLocation;
  std::shared_ptr<eng::ui::Button> Btn_ChangeLauncherLang;
  std::shared_ptr<eng::ui::WidgetSwitcher> WidgetSwitcher_ChangeLauncherLang;
  std::shared_ptr<eng::ui::CanvasPanel> Group_OtherLanguage;
  std::shared_ptr<eng::ui::CanvasPanel> Group_LauncherLang;
  std::shared_ptr<eng::ui::TextBlock> Text_RealVersion;
  std::shared_ptr<eng::ui::TextBlock> Text_CheckUpdateTipsTitle;
  std::shared_ptr<eng::ui::TextBlock> Text_CheckUpdateTipsDesc;
  std::shared_ptr<eng::ui::CanvasPanel> Group_Cancel_1;
  std::shared_ptr<eng::ui::CanvasPanel> Group_Ensure_2;

  // Reflected properties for content.
  const eng::ui::WidgetClass* LanguageItemClass = nullptr;  // item class of the language list
  eng::CiMap<FString> LanguageMap;

 private:
  void ShowMessage(const eng::ui::Text& Title, const eng::ui::Text& Body);
  void ShowLocationRefused(const eng::ui::Text& Body);
};
