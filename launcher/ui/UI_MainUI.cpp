/*
 * Runs the main window: it binds the layout's widgets, connects buttons and launcher events to
 * handlers, and picks the visible start page from the state of the game on disk. nativeConstruct()
 * connects the buttons and fills the texts first, then subscribes to the game instance and the
 * update subsystem, which may both be absent. Later events go back through the same refresh
 * methods, so path, disk space and start page are read anew. The tick does one job, showing the
 * window again once the download service is idle.
 */
#include "launcher/ui/UI_MainUI.h"

#include "engine/core/Log.h"
#include "engine/os/DiskSpace.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListView.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/Texture2D.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::ui::Visibility;

// The required space is read once, here. The constant serves only when there is no settings
// object; a configured 0 is kept and makes RefreshDiskSpaceText() show no figures.
UUI_MainUI::UUI_MainUI()
    : RequiredDiskSpace(GetDownloadSettings() ? GetDownloadSettings()->RequiredDiskSpace
                                              : kRequiredDiskSpace) {
  // Members such as WidgetSwitcher_Start and Text_Path are used further down without a null check,
  // so the layout has to supply them before nativeConstruct() runs.
  bindWidget(WidgetSwitcher_Start, "WidgetSwitcher_Start");
  bindWidget(WS_Content, "WS_Content");
  bindWidget(WS_Icon, "WS_Icon");
  bindWidget(Text_Path, "Text_Path");
  bindWidget(Text_PreDownload, "Text_PreDownload");
  bindWidget(Text_CostSpace, "Text_CostSpace");
  bindWidget(Text_HaveSpace, "Text_HaveSpace");
  bindWidget(Text_Version, "Text_Version");
  bindWidget(Text_GetGame, "Text_GetGame");
  bindWidget(Button_ChangePath, "Button_ChangePath");
  bindWidget(Btn_ChoosePath, "Btn_ChoosePath");
  bindWidget(Btn_MoreSetting, "Btn_MoreSetting");
  bindWidget(Btn_Repair, "Btn_Repair");
  bindWidget(Btn_InstalledLocation, "Btn_InstalledLocation");
  bindWidget(Btn_PreDownload, "Btn_PreDownload");
  bindWidget(Button_HotSpot, "Button_HotSpot");
  bindWidget(Button_Start, "Button_Start");
  bindWidget(Image_Logo, "Image_Logo");
  bindWidget(HB_Space, "HB_Space");
  bindWidget(Group_MoreSettingBtn, "Group_MoreSettingBtn");
  bindWidget(Group_MoreSetting, "Group_MoreSetting");
  bindWidget(Group_Repair, "Group_Repair");
  bindWidget(Group_InstalledLocation, "Group_InstalledLocation");
  bindWidget(Panel_MainUITips, "Panel_MainUITips");
  bindWidget(Panel_MainUITips_PreDownload, "Panel_MainUITips_PreDownload");
  bindWidget(Text_PreDownloadTipsDescNum01, "Text_PreDownloadTipsDescNum01");
  bindWidget(Text_PreDownloadTipsDescNum02, "Text_PreDownloadTipsDescNum02");
  bindWidget(Text_PreDownloadTipsDesc_7, "Text_PreDownloadTipsDesc_7");
  bindWidget(Button_CancelPreDownload, "Button_CancelPreDownload");
  bindWidget(Button_EnsurePreDownload, "Button_EnsurePreDownload");
  bindWidget(Group_CloseUITipsDesc, "Group_CloseUITipsDesc");
  bindWidget(Text_MainUITipsTitle, "Text_MainUITipsTitle");
  bindWidget(Text_MainUITipsDesc, "Text_MainUITipsDesc");
  bindWidget(Text_Ensure, "Text_Ensure");
  bindWidget(Text_Minimize, "Text_Minimize");
  bindWidget(Text_Exit, "Text_Exit");
  bindWidget(Text_NoMoreRestrictions, "Text_NoMoreRestrictions");
  bindWidget(Button_Cancel, "Button_Cancel");
  bindWidget(Button_Ensure, "Button_Ensure");
  bindWidget(CheckBox_Minimize, "CheckBox_Minimize");
  bindWidget(CheckBox_Exit, "CheckBox_Exit");
  bindWidget(CheckBox_NoMoreRestrictions, "CheckBox_NoMoreRestrictions");
  bindWidget(List_SNS, "List_SNS");
  bindWidget(Group_Announce, "Group_Announce");
  bindWidget(Group_PreDownload, "Group_PreDownload");
  bindWidget(Group_DownloadProgress, "Group_DownloadProgress");
  bindWidget(CheckBox_DX11, "CheckBox_DX11");
}

// The timers are held by the game instance's manager, not by the widget, so they are cleared here
// rather than left behind. Without a game instance there is no manager to ask.
UUI_MainUI::~UUI_MainUI() {
  if (eng::TimerManager* Manager = Timers()) {
    Manager->clearTimer(StartGameTimer);
    Manager->clearTimer(PauseCooldownTimer);
  }
}

eng::TimerManager* UUI_MainUI::Timers() const {
  eng::GameInstance* Instance = getGameInstance();
  return Instance ? &Instance->timers() : nullptr;
}

void UUI_MainUI::nativeConstruct() {
  UUI_Base::nativeConstruct();
  // 2.
  BindButtons();
  // 3.
  OnApplySettings();
  InitMainUI();
  UpdateGameLogo();
  RefreshDiskSpaceText();
  // 4. to 9. need the launcher's game instance.
  if (!GetZelanGameInstance()) return;
  BindGameInstanceEvents();
  for (const char* Key : {"CN", "TC", "JP", "KR", "EN", "FR"}) SNSInfos.put(Key, FSNSInfos{});
  std::shared_ptr<eng::ui::Widget> Self = shared_from_this();
  eng::ui::UiHost* Host = eng::ui::UiHost::get();
  // Each activation of the window asks for the test status again. Without a host or a game window
  // this is not bound, and the status comes from InitMainUI() alone.
  if (Host && Host->gameWindow()) {
    Host->OnWindowActivated.addWeak(Self, [this] { RequestTestCompletionStatus(); });
  }
  // A valid handle means the handler is already bound; the check keeps one change of the box from
  // calling it twice. The exit box below follows the same rule.
  if (!MinimizeCheckHandle.isValid()) {
    MinimizeCheckHandle = CheckBox_Minimize->OnCheckStateChanged.addWeak(
        Self, [this](bool bChecked) { OnCheckBox_Minimize(bChecked); });
  }
  if (!ExitCheckHandle.isValid()) {
    ExitCheckHandle = CheckBox_Exit->OnCheckStateChanged.addWeak(
        Self, [this](bool bChecked) { OnCheckBox_Exit(bChecked); });
  }
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->StartCDNSpeedTest();
  if (GetZelanGameInstance()->GetFirstLocalPlayerController()) {
    if (eng::TimerManager* Manager = Timers()) {
      // A single shot after half a second; keyboard focus is requested then, not during
      // construction.
      Manager->setTimer(
          Self, [this] { FocusMainUI(); }, 0.5f, false);
    }
  }
}

void UUI_MainUI::BindButtons() {
  // The handlers capture a bare this and rely on the weak binding to Self, so a new handler should
  // be added in the same way.
  std::shared_ptr<eng::ui::Widget> Self = shared_from_this();
  Button_ChangePath->OnClicked.addWeak(Self, [this] { ChangePath(); });
  Btn_ChoosePath->OnClicked.addWeak(Self, [this] { LocateGame(); });
  Btn_MoreSetting->OnClicked.addWeak(Self, [this] { ShowDownloadSettings(); });
  Btn_InstalledLocation->OnClicked.addWeak(Self, [this] { ChangePath_EX(); });
  Btn_Repair->OnClicked.addWeak(Self, [this] { VertifyGame(); });
  Button_Ensure->OnClicked.addWeak(Self, [this] { OnTipsEnsureClicked(); });
  Button_Cancel->OnClicked.addWeak(Self, [this] { OnTipsCloseClicked(); });
  Btn_PreDownload->OnClicked.addWeak(Self, [this] { PreDownloadGame(); });
  CheckBox_DX11->OnCheckStateChanged.addWeak(Self, [this](bool bChecked) { CheckDX11(bChecked); });
  // Shows the stored setting. Should this raise the handler bound just above, CheckDX11() merely
  // writes the same value back.
  CheckBox_DX11->setIsChecked(GetDeveloperSettings()->bStartDX11);
  Button_EnsurePreDownload->OnClicked.addWeak(Self, [this] { OnPreDownloadTipsEnsure(); });
  Button_CancelPreDownload->OnClicked.addWeak(Self, [this] { OnPreDownloadTipsClose(); });
  // Both start hidden: the pre-download group waits for its own update, and the space row for
  // RefreshDiskSpaceText() to fill in the figures.
  Group_PreDownload->setVisibility(Visibility::Collapsed);
  HB_Space->setVisibility(Visibility::Collapsed);
}

void UUI_MainUI::BindGameInstanceEvents() {
  UZelanGameInstance* Instance = GetZelanGameInstance();
  std::shared_ptr<eng::ui::Widget> Self = shared_from_this();
  Instance->OnApplySettingsEvent.addWeak(Self, [this] { OnApplySettings(); });
  Instance->OnGetRemoteGameVersionEvent.addWeak(
      Self, [this](bool bOutofVersion) { OnGetRemoteGameVersion(bOutofVersion); });
  Instance->OnVertifyGameEvent.addWeak(
      Self, [this](bool bFinish, bool bSuccess) { OnVertifyGame(bFinish, bSuccess); });
  Instance->OnGameLocationChangedEvent.addWeak(
      Self, [this](const FString& NewLocation) { OnGameLocationChangedHandler(NewLocation); });
  Instance->OnGameExitEvent.addWeak(Self, [this] { OnGameExit(); });
  // Without the update subsystem only its download, unpacking and pre-download events are left
  // out; the game instance events around this block are still bound.
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) {
    Update->OnUnZipFailedEvent.addWeak(
        Self, [this](bool bUnzipFailed) { ShowUnZipFailedTip(bUnzipFailed); });
    Update->OnDownloadFailedEvent.addWeak(Self,
                                          [this](int32_t Code) { ShowDownloadFailedTip(Code); });
    Update->OnDownloadGameFailedEvent.addWeak(Self,
                                              [this](int32_t Code) { OnDownloadGameFailed(Code); });
    Update->OnDownloadGameSuccessEvent.addWeak(
        Self, [this](bool bSuccess) { OnDownloadGameSuccess(bSuccess); });
    Update->OnPreDownloadAvailableEvent.addWeak(
        Self, [this](bool bShowBtn) { UpdatePreDownLoadBtn(bShowBtn); });
  }
  Instance->OnGameLanguageChangedEvent.addWeak(Self, [this](const FString&) { RequestSNSInfo(); });
}

void UUI_MainUI::FocusMainUI() {
  if (eng::ui::Viewport* View = viewport()) View->setKeyboardFocus(this);
}

void UUI_MainUI::nativeTick(float DeltaSeconds) {
  // Only the wait for the download service to go idle after a pause is checked each frame.
  if (!bWaitingForDownloadIdle) return;
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  // A missing subsystem counts as idle. Otherwise the flag would stay set and this method would
  // never show the window again.
  if (Update && !Update->Http()->IsIdle()) return;
  // Cleared so that the window is shown once; later visibility changes are not overwritten on the
  // next frame.
  bWaitingForDownloadIdle = false;
  setVisibility(Visibility::Visible);
}

// Runs at construction and again after the game location changed, so whatever is added here must
// bear repetition.
void UUI_MainUI::InitMainUI() {
  RefreshStartButton();
  RefreshDiskSpaceText();
  Text_Path->setText(eng::ui::Text::fromString(GetDeveloperSettings()->GameLocation));
  InitMainUI_BP();
  Group_Announce->setVisibility(UCommonFunctionLibrary::IsVARNEL()
                                    ? Visibility::Collapsed
                                    : Visibility::SelfHitTestInvisible);
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  // While the window is minimised the social links are not requested, but the test status below
  // is. With no subsystem the window counts as not minimised.
  if (!Update || !Update->IsWindowMinimized()) RequestSNSInfo();
  RequestTestCompletionStatus();
}

void UUI_MainUI::OnApplySettings() {
  const ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  Text_Path->setText(eng::ui::Text::fromString(Settings->GameLocation));
  Text_Version->setText(eng::ui::Text::fromString(Settings->GameVersion));
  RefreshDiskSpaceText();
}

// Chooses the start page from three facts: out of version, installed, archive staged. When out of
// version, a staged archive wins over an installed game; otherwise the installed game wins. With
// both present, the first case gives the continue page captioned "Update Game" and the second
// gives the start page. With neither present, both cases end on the download page captioned
// "Download Game".
void UUI_MainUI::RefreshStartButton() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  const bool bOutOfVersion = Update && Update->bGameOutOfVersion;
  const bool bInstalled = UCommonFunctionLibrary::IsGameExisted();
  const bool bStaged = UCommonFunctionLibrary::IsGameZipExisted();
  const eng::ui::Text UpdateCaption = ZL_NSLOCTEXT("MainUI", "UpdateGame", "Update Game");
  const eng::ui::Text DownloadCaption = ZL_NSLOCTEXT("MainUI", "DownloadGame", "Download Game");
  auto ShowArea = [&](int32_t Page) {
    WidgetSwitcher_Start->setActiveWidgetIndex(Page);
    WidgetSwitcher_Start->setVisibility(Visibility::SelfHitTestInvisible);
  };
  // HitTestInvisible keeps the menu on screen but deaf to clicks. Both staged branches use it, so
  // the menu cannot be operated while the continue page is up.
  auto MenuUsable = [&](bool bUsable) {
    Group_MoreSettingBtn->setVisibility(bUsable ? Visibility::SelfHitTestInvisible
                                                : Visibility::HitTestInvisible);
    SetMoreSettingsEnabled(bUsable);
  };
  auto ShowContinue = [&] {
    const int64_t Current = Update ? Update->GameCurrentSize : 0;
    // Makes the last size equal to the current one, so a difference taken between them starts at 0
    // instead of counting bytes fetched earlier.
    if (Update) Update->LastGameCurrentSize = Current;
    ShowContinueDownloadUI(Current, static_cast<int64_t>(GetDeveloperSettings()->CurrentZipSize));
  };

  if (bOutOfVersion) {
    Button_Start->setVisibility(Visibility::Visible);
    if (bStaged) {
      Text_GetGame->setText(UpdateCaption);
      ShowArea(StartPage_Continue);
      MenuUsable(false);
      ShowContinue();
    } else {
      // No archive is staged here, so the caption depends on the installation alone: an outdated
      // game is offered an update, an absent one a download.
      Text_GetGame->setText(bInstalled ? UpdateCaption : DownloadCaption);
      ShowArea(StartPage_Download);
      MenuUsable(true);
    }
    return;
  }
  Text_GetGame->setText(DownloadCaption);
  if (bInstalled) {
    ShowArea(StartPage_Start);
    MenuUsable(true);
    if (IsGameRunning()) {
      SetStartGameDisable();
      // On this one channel, compared without regard to case, a game that is already running also
      // brings up the duplicate-instance tip, one second later. Other channels just get the
      // disabled start button.
      if (eng::iequals(GetDownloadSettings()->SDKChannel, "Epic")) {
        if (eng::TimerManager* Manager = Timers()) {
          Manager->setTimer(
              shared_from_this(), [this] { ShowDuplicateInstanceTip(); }, 1.0f, false);
        }
      }
    }
  } else if (bStaged) {
    ShowArea(StartPage_Continue);
    MenuUsable(false);
    ShowContinue();
  } else {
    ShowArea(StartPage_Download);
    MenuUsable(true);
  }
}

// Asks about the volume that holds the configured game folder. On failure OutBytes is left as it
// was, so the caller must check the result.
bool UUI_MainUI::QueryGameFolderFreeSpace(int64_t& OutBytes) const {
  eng::os::DiskSpace Space;
  if (!eng::os::queryDiskSpace(GetDeveloperSettings()->GameLocation, Space)) return false;
  OutBytes = Space.availableBytes;
  return true;
}

void UUI_MainUI::QueryFreeDiskSpace() {
  int64_t Bytes = 0;
  // A failed query keeps the previous FreeDiskSpace and leaves bFreeDiskSpaceKnown unchanged, so
  // one failure does not wipe out an earlier reading.
  if (!QueryGameFolderFreeSpace(Bytes)) {
    ZL_LOG(LogTemp, Warning, "GetDiskFreeSpaceEx failed");
    return;
  }
  FreeDiskSpace = Bytes;
  bFreeDiskSpaceKnown = true;
  ZL_LOG(LogTemp, Log, "Free space: %lld bytes", static_cast<long long>(FreeDiskSpace));
}

void UUI_MainUI::RefreshDiskSpaceText() {
  if (!GetUpdateSubsystem() || RequiredDiskSpace == 0) return;
  // The figures are counted in units of 1024 x 1024 x 1024 bytes though labelled GB:
  // 53,687,091,200 bytes appear as "50.00GB".
  constexpr float kGiB = 1024.f * 1024.f * 1024.f;
  Text_CostSpace->setText(eng::ui::Text::fromString(
      eng::format("%.2fGB", static_cast<double>(static_cast<float>(RequiredDiskSpace) / kGiB))));
  // Must precede the next text, which prints FreeDiskSpace. After a failed query that text repeats
  // the value held before.
  QueryFreeDiskSpace();
  Text_HaveSpace->setText(eng::ui::Text::fromString(
      eng::format("%.2fGB", static_cast<double>(static_cast<float>(FreeDiskSpace) / kGiB))));
  HB_Space->setVisibility(Visibility::Visible);
}

void UUI_MainUI::OnGameLocationChangedHandler(const FString& NewLocation) {
  Text_Path->setText(eng::ui::Text::fromString(NewLocation));
  // Reads the path again from the settings, so GameLocation must already hold the new folder when
  // the event is raised; otherwise the old path would replace the text set above. Free space is
  // measured anew as well, since the folder may lie on another drive.
  InitMainUI();
  SetStartGameEnable();
}

void UUI_MainUI::OnDownloadGameFailed(int32_t ErrorCode) {
  // Cleared for every error code, before the early return. Only a failed write goes on to the tip
  // about missing space; other codes show nothing from here.
  bDownloadRequested = false;
  if (ErrorCode != EHttpServiceCode::WriteFailed) return;
  ZL_LOG(LogTemp, Warning, "OnDownloadGameFailed: No Enough Space");
  ShowNoEnoughSpaceTip();
}

void UUI_MainUI::OnDownloadGameSuccess(bool bDownloadGameSuccess) {
  // Cleared for a false result too, as the request is over either way.
  bDownloadRequested = false;
  if (bDownloadGameSuccess) OnDownloadSuccess();
}

void UUI_MainUI::UpdateGameLogo() {
  const FString Language = UCommonFunctionLibrary::GetCurrentLanguage();
  // The default for languages not listed below: "fr" gets the English logo. These codes are folder
  // names and differ from the language keys of SNSInfos: "ja" is "JA" here but "JP" there, and
  // leads to /Game/Blueprints/Common/Art/Lang/JA/BG_GameLogo.BG_GameLogo.
  const char* Code = "EN";
  if (eng::iequals(Language, "en")) {
    Code = "EN";
  } else if (eng::iequals(Language, "ja")) {
    Code = "JA";
  } else if (eng::iequals(Language, "ko")) {
    Code = "KR";
  } else if (eng::iequals(Language, "zh-Hant")) {
    Code = "ZH_CHT";
  } else if (eng::iequals(Language, "zh")) {
    Code = "ZH_CHS";
  }
  const FString Asset =
      eng::format("/Game/Blueprints/Common/Art/Lang/%s/BG_GameLogo.BG_GameLogo", Code);
  // When the texture cannot be loaded, the logo already on screen stays.
  if (std::shared_ptr<eng::ui::Texture2D> Logo = eng::ui::loadTexture(Asset)) {
    Image_Logo->setBrushFromTexture(std::move(Logo), false);
  }
}

void UUI_MainUI::OnClickHotSpot() {
  if (UCommonFunctionLibrary::IsVARNEL()) return;
  UCommonFunctionLibrary::LaunchUrl(UCommonFunctionLibrary::GetOfficalUrl());
}

void UUI_MainUI::CheckDX11(bool bIsChecked) {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  Settings->bStartDX11 = bIsChecked;
  // Saved on every change, not on closing, so the choice is stored even if the launcher ends
  // abruptly; BindButtons() reads the setting back into the check box.
  Settings->saveConfig();
}

bool UUI_MainUI::IsGameExist() const {
  return UCommonFunctionLibrary::IsGameExisted();
}

bool UUI_MainUI::IsGameZIPExist() const {
  return UCommonFunctionLibrary::IsGameZipExisted();
}

eng::ui::Text UUI_MainUI::GetVertifyText() const {
  // "Vertifing" is the lookup key, not displayed wording, so its spelling has to match the
  // translation data; the last argument is the English source text.
  return ZL_NSLOCTEXT("MainUI", "Vertifing", "Verify resources");
}
