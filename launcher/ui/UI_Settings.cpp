/*
 * Fills the settings panel from the developer settings when it is constructed and writes the
 * controls back only when SaveSettings runs. Until then the check box handlers change nothing but
 * other controls. The game folder is the exception: it can also change at once through
 * ChangeGameLocation, and the panel follows such changes through an event of the game instance.
 * Both ways to a new folder first ask CanChangeLocation, and refusals or other results appear in a
 * message area that ShowMessage fills.
 */
#include "launcher/ui/UI_Settings.h"

#include <climits>
#include <filesystem>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/DesktopPlatform.h"
#include "engine/ui/EditableText.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/GameLocationGuard.h"
#include "launcher/ui/UI_ToolBar.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::ui::Text;

namespace {

// The namespace differs from the main window's MainUI, so equal keys there are separate texts.
Text Loc(const char* Key, const char* Source) {
  return Text::localized("ZelanLauncher", Key, Source);
}

}  // namespace

// Ties each member to a widget by name, so the strings have to agree with the names used in the
// content. Later methods use these members without a null test.
UUI_Settings::UUI_Settings() {
  bindWidget(CheckBox_AutoSetup, "CheckBox_AutoSetup");
  bindWidget(CheckBox_ExitGameOpen, "CheckBox_ExitGameOpen");
  bindWidget(CheckBox_Minimize, "CheckBox_Minimize");
  bindWidget(CheckBox_Exit, "CheckBox_Exit");
  bindWidget(CheckBox_UnLimit, "CheckBox_UnLimit");
  bindWidget(CheckBox_Limit, "CheckBox_Limit");
  bindWidget(EditableText_Limit, "EditableText_Limit");
  bindWidget(EditableText_SetupLocation, "EditableText_SetupLocation");
  bindWidget(Btn_ChangeLauncherLang, "Btn_ChangeLauncherLang");
  bindWidget(WidgetSwitcher_ChangeLauncherLang, "WidgetSwitcher_ChangeLauncherLang");
  bindWidget(Group_OtherLanguage, "Group_OtherLanguage");
  bindWidget(Group_LauncherLang, "Group_LauncherLang");
  bindWidget(Text_RealVersion, "Text_RealVersion");
  bindWidget(Text_CheckUpdateTipsTitle, "Text_CheckUpdateTipsTitle");
  bindWidget(Text_CheckUpdateTipsDesc, "Text_CheckUpdateTipsDesc");
  bindWidget(Group_Cancel_1, "Group_Cancel_1");
  bindWidget(Group_Ensure_2, "Group_Ensure_2");
}

// Hooks up the box handlers weakly, so they do not keep the panel alive, then shows the stored
// settings.
void UUI_Settings::nativeConstruct() {
  UUI_Base::nativeConstruct();
  auto Self = shared_from_this();
  CheckBox_Minimize->OnCheckStateChanged.addWeak(Self, [this](bool b) { OnCheckBox_Minimize(b); });
  CheckBox_Exit->OnCheckStateChanged.addWeak(Self, [this](bool b) { OnCheckBox_Exit(b); });
  CheckBox_UnLimit->OnCheckStateChanged.addWeak(Self, [this](bool b) { OnCheckBox_UnLimit(b); });
  CheckBox_Limit->OnCheckStateChanged.addWeak(Self, [this](bool b) { OnCheckBox_Limit(b); });

  const ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  CheckBox_AutoSetup->setIsChecked(Settings->bAutoSetup);
  CheckBox_ExitGameOpen->setIsChecked(Settings->bOpenWhenGameExit);
  CheckBox_Minimize->setIsChecked(!Settings->bExitWhenClose);
  CheckBox_Exit->setIsChecked(Settings->bExitWhenClose);
  // A speed of 0 stands for no limit. With 500 stored, the limit box is ticked and the field shows
  // an editable 500; with 0 the other box is ticked and the field shows a read-only 0.
  CheckBox_UnLimit->setIsChecked(Settings->DownloadSpeed == 0);
  CheckBox_Limit->setIsChecked(Settings->DownloadSpeed != 0);
  EditableText_Limit->setText(Text::fromString(eng::format("%d", Settings->DownloadSpeed)));
  EditableText_Limit->setIsReadOnly(Settings->DownloadSpeed == 0);
  EditableText_SetupLocation->setText(Text::fromString(Settings->GameLocation));
  Text_RealVersion->setText(Text::fromString(Settings->LauncherVersion));

  // Keeps the folder field in step when the location is changed through the game instance,
  // including changes started from this panel.
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) {
    Instance->OnGameLocationChangedEvent.addWeak(
        Self, [this](const FString& InPath) { OnGameLocationChanged(InPath); });
  }
}

// --- Radio pairs: a tick unticks the partner; an untick is refused (the box ticks again). ---

void UUI_Settings::OnCheckBox_Minimize(bool bIsChecked) {
  if (bIsChecked) {
    // Relies on setIsChecked not raising the change event; otherwise the partner's handler would
    // refuse this untick.
    CheckBox_Exit->setIsChecked(false);
  } else {
    CheckBox_Minimize->setIsChecked(true);
  }
}

void UUI_Settings::OnCheckBox_Exit(bool bIsChecked) {
  if (bIsChecked) {
    CheckBox_Minimize->setIsChecked(false);
  } else {
    CheckBox_Exit->setIsChecked(true);
  }
}

void UUI_Settings::OnCheckBox_UnLimit(bool bIsChecked) {
  if (bIsChecked) {
    CheckBox_Limit->setIsChecked(false);
    // The typed number stays visible but locked; SaveSettings ignores it while no limit is chosen.
    EditableText_Limit->setIsReadOnly(true);
  } else {
    CheckBox_UnLimit->setIsChecked(true);
  }
}

void UUI_Settings::OnCheckBox_Limit(bool bIsChecked) {
  if (bIsChecked) {
    CheckBox_UnLimit->setIsChecked(false);
    // The limit can be typed as soon as it is chosen.
    EditableText_Limit->setIsReadOnly(false);
  } else {
    CheckBox_Limit->setIsChecked(true);
  }
}

// Reads a leading whole number and never fails: blanks are skipped, one sign is accepted, and
// parsing stops at the first other character. " 250 KB" gives 250, while "abc", an empty text and
// "+-5" give 0. Values beyond the int range are clamped to its ends.
int32_t UUI_Settings::ParseSpeedLimitText(const FString& Text) {
  std::size_t I = 0;
  while (I < Text.size() && (Text[I] == ' ' || (Text[I] >= '\t' && Text[I] <= '\r'))) ++I;
  bool bNegative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) bNegative = Text[I++] == '-';
  long long Value = 0;
  for (; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I) {
    Value = Value * 10 + (Text[I] - '0');
    // Capping after each digit keeps the next multiplication far from overflowing, however long
    // the text is. The cap is one above INT_MAX so that a negated value can still reach INT_MIN:
    // 99999999999 ends as 2147483647 and -99999999999 as -2147483648.
    if (Value > static_cast<long long>(INT_MAX) + 1) Value = static_cast<long long>(INT_MAX) + 1;
  }
  if (bNegative) Value = -Value;
  if (Value > INT_MAX) Value = INT_MAX;
  if (Value < INT_MIN) Value = INT_MIN;
  return static_cast<int32_t>(Value);
}

FString UUI_Settings::GetCurrentSelectedLanguage() {
  return UCommonFunctionLibrary::GetCurrentLanguage();
}

bool UUI_Settings::CanChangeLocation() const {
  return CanChangeGameLocation(GetUpdateSubsystem());
}

// Stores the plain options first, then tries the folder, then saves, and only afterwards lets the
// rest of the launcher react. A refused folder does not hold back the other settings.
void UUI_Settings::SaveSettings() {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  Settings->bAutoSetup = CheckBox_AutoSetup->isChecked();
  Settings->bOpenWhenGameExit = CheckBox_ExitGameOpen->isChecked();
  Settings->bExitWhenClose = CheckBox_Exit->isChecked();
  Settings->DownloadSpeed =
      CheckBox_UnLimit->isChecked() ? 0 : ParseSpeedLimitText(EditableText_Limit->textString());

  // The folder: only a new, absolute one, and only while nothing works in the old one.
  UZelanGameInstance* Instance = GetZelanGameInstance();
  // Trimmed before the comparison, so blanks around an unchanged path do not count as a new
  // folder.
  const FString Typed = eng::trim(EditableText_SetupLocation->textString());
  bool bLocationRefused = false;
  // An unchanged folder skips the checks below, so the other options can be saved while a download
  // runs.
  if (Typed != Settings->GameLocation) {
    if (!CanChangeLocation()) {
      bLocationRefused = true;
      ShowLocationRefused(
          Loc("ChangeLocationRefusedContent",
              "The game folder cannot be changed while a download, extraction or "
              "verification runs, or while downloaded files wait to be installed."));
    } else if (Typed.empty() || !std::filesystem::path(Typed).is_absolute()) {
      bLocationRefused = true;
      ShowLocationRefused(Loc("LocationNotAbsoluteContent",
                              "Please enter the full path of the game folder, such as "
                              "/home/user/Games/Marl Game."));
    } else if (Instance) {
      // As a folder chosen in the dialog: the unfinished download's record moves along, and the
      // main window and the update engine follow the new folder.
      Instance->ApplyGameLocation(Typed);
    } else {
      Settings->SetGameLocation(Typed);
    }
    // The field returns to the folder in use; otherwise the next save would try the refused path
    // again.
    if (bLocationRefused)
      EditableText_SetupLocation->setText(Text::fromString(Settings->GameLocation));
  }

  Settings->saveConfig();
  if (Instance) {
    // Runs after bAutoSetup has been stored and saved above, so the new choice is already in the
    // settings.
    Instance->UpdateAutoStartRegistry();
    Instance->ChangeGameLocatization(GetCurrentSelectedLanguage());
  }
  if (eng::ui::Viewport* Viewport = eng::ui::Viewport::gameViewport()) {
    const auto Bars = eng::ui::getAllWidgetsOfClass<UUI_ToolBar>(*Viewport, false);
    // Only the first tool bar found is refreshed.
    if (!Bars.empty()) Bars.front()->ResetCurrentLanguage();
  }
  // A refused folder keeps the panel open, so its message stays readable.
  if (!bLocationRefused) Close();
}

// Handles two situations. Without an installed game the game instance lets the user choose a
// folder. With one, the dialog serves to point at an existing copy, which is accepted only if it
// looks complete.
void UUI_Settings::ChangeGameLocation() {
  if (!CanChangeLocation()) {
    ShowLocationRefused(Loc("ChangeLocationRefusedContent",
                            "The game folder cannot be changed while a download, extraction or "
                            "verification runs, or while downloaded files wait to be installed."));
    return;
  }
  UZelanGameInstance* Instance = GetZelanGameInstance();
  if (!UCommonFunctionLibrary::IsGameExisted()) {
    if (Instance) Instance->ChooseGameLocation();
    return;
  }
  eng::ui::DesktopPlatform* Platform = eng::ui::loadDesktopPlatformModule("DesktopPlatformEX");
  if (!Platform) {
    ZL_LOG(LogTemp, Warning, "ChangeGameLocation: no directory dialog on this desktop");
    return;
  }
  FString Folder;
  // The return value is not used: Folder starts out empty, and a folder that is still empty
  // afterwards is taken as a cancelled dialog.
  Platform->openDirectoryDialog(UZelanGameInstance::GetGameWindow(), "Choose Directory", "",
                                Folder);
  if (Folder.empty()) return;
  // The user picks the parent folder: choosing /data checks the default game folder inside /data,
  // and that inner folder becomes the location.
  const FString Candidate = eng::paths::join(Folder, zelan::kDefaultGameFolderName);
  // Both the executable and the version file must be there; a folder with only one of them is
  // reported as not located.
  const bool bHoldsGame =
      eng::files::exists(eng::paths::join(Candidate, zelan::kGameExecutableName)) &&
      eng::files::exists(
          eng::paths::join(Candidate, UCommonFunctionLibrary::GetGameVersionFileName()));
  if (!bHoldsGame) {
    ShowLocatedFailedTips();
    return;
  }
  // The field is not set here; the change event brings the new path to OnGameLocationChanged.
  if (Instance) Instance->ApplyGameLocation(Candidate);
}

// Updates the display only and does not store the path.
void UUI_Settings::OnGameLocationChanged(const FString& InPath) {
  EditableText_SetupLocation->setText(Text::fromString(InPath));
}

void UUI_Settings::TryUpdateLauncher() {
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem())
    Update->CheckLauncherVersion(true);
}

// --- Message area. ---

void UUI_Settings::ShowMessage(const Text& Title, const Text& Body) {
  // These messages only inform, so the cancel group is hidden.
  Group_Cancel_1->setVisibility(eng::ui::Visibility::Collapsed);
  Text_CheckUpdateTipsTitle->setText(Title);
  Text_CheckUpdateTipsDesc->setText(Body);
}

void UUI_Settings::ShowLocatedFailedTips() {
  // The hook runs before ShowMessage, here and in the similar methods below, so the title and text
  // set from this side are written last.
  ShowLocatedFailedTips_Lua();
  ShowMessage(Loc("LocateFailed", "Locate Failed"),
              Loc("LocateFailedContent",
                  "The selected directory does not contain the game executable file, please "
                  "select the correct directory"));
}

void UUI_Settings::ShowLatestVersionTip() {
  ShowLastVersionPanel_Lua();
  ShowMessage(Loc("CheckUpdateTipsTitle", "Check Result"),
              Loc("CheckUpdateTipsDesc", "It is currently the latest version."));
}

void UUI_Settings::ShowNoEnoughSpacePanel() {
  ShowNoEnoughSpaceTips_Lua();
  ShowMessage(Loc("NoEnoughSpace", "No Enough Space"),
              Loc("NoEnoughSpaceContent",
                  "There is not enough space on the disk, please free up space and try again"));
}

// The text is a parameter because a folder is refused for two reasons: work in progress, or a path
// that is empty or not absolute.
void UUI_Settings::ShowLocationRefused(const Text& Body) {
  ShowLocationRefusedTips_Lua();
  ShowMessage(Loc("ChangeLocationRefused", "Change Folder"), Body);
}
