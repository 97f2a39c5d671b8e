// UUI_MainUI: the native class behind the launcher's main window.
//
// The player controller creates one widget of the content class registered under
// "/Game/Blueprints/UI/MainUI/WBP_MainUI.WBP_MainUI_C" (a subclass of this one) and shows it for
// the whole run. This class owns the named sub-widgets that the content must provide (bound by
// name and kind in the constructor; a missing one fails the creation), wires their buttons and
// check boxes, listens to the game instance's and the update subsystem's events, keeps the start
// area in step with the installed game, shows the disk space, drives download, pause,
// pre-download, repair and folder choice, starts the game, shows every tip and closes the
// launcher. Everything visual (progress, pages 3 and 4 of the start area, animations) is done by
// the content through the overridable events below, reading the update subsystem's sizes.
//
// The class is split by concern: UI_MainUI.cpp (construction, start area, disk space, logo,
// tick, event handlers), UI_MainUISocial.cpp (social links and test status), UI_MainUIStartGame.cpp
// (game start), UI_MainUITips.cpp (tips and closing), UI_MainUIDownloadControls.cpp (download,
// pause, pre-download, repair, folder).
//
// Construction order (nativeConstruct): the base construct; the button bindings; the settings
// texts, InitMainUI, the logo and the space texts; the game instance's and the update
// subsystem's events (bound weakly, held for the widget's life); the empty social-link lists;
// the window-activated event; the close-choice check boxes; the CDN speed test; the focus.
//
// Threads: main thread only (widget events, event broadcasts, HTTP completions and timers all
// run there). Timers live on the game instance's timer manager, owned weakly by the widget.
// Ownership: the viewport (and the player controller) own the widget; the widget owns its tips
// callbacks, which capture it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app/TimerManager.h"
#include "engine/core/Delegate.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/ui/Text.h"
#include "launcher/shell/ZelanMainWindow.h"
#include "launcher/ui/SNSInfo.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class Button;
class CanvasPanel;
class CheckBox;
class HorizontalBox;
class Image;
class ListView;
class SizeBox;
class TextBlock;
class Texture2D;
class WidgetSwitcher;
}  // namespace eng::ui

class UUI_MainUI : public UUI_Base, public IZelanMainWindow {
 public:
  // Bytes the game needs on disk (31.90 GiB).
  static constexpr int64_t kRequiredDiskSpace = 34252364185;
  // Pages of WidgetSwitcher_Start.
  enum EStartPage : int32_t {
    StartPage_Download = 0,     // download or update
    StartPage_Start = 1,        // start the game
    StartPage_Continue = 2,     // continue a staged download
    StartPage_Downloading = 3,  // content: download progress
    StartPage_Extracting = 4,   // content: extraction progress
    StartPage_Vertifying = 5,   // a verification runs
  };

  UUI_MainUI();
  ~UUI_MainUI() override;

  // --- IZelanMainWindow and other public operations. ---

  // Requests a game start: a check-mode version check first; OnGetRemoteGameVersion starts.
  void StartGame() override;
  // The logo of the current language into Image_Logo.
  void UpdateGameLogo() override;
  // The close of the tool bar and of the desktop: asks (close choice) or closes at once.
  void RequestCloseLauncher() override;
  // Hides to the tray or quits, as the settings say (the base behaviour is not used).
  void Close() override;
  // A notice of the program (an unwritable folder, unsaved settings) as a tip.
  void ShowUserNotice(const std::string& Text) override;

  // Content event: social links are ready.
  virtual void SetSNSInfos(bool bGlobalPak) {}

  // "%.2f GB" (>= 1 GiB) or "%.2f MB" of a byte count.
  static FString FormatByteSize(int64_t Bytes);

  // The tips panel (public for the other launcher panels that show a tip through the window).
  void ShowTips(const eng::ui::Text& Title, const eng::ui::Text& Body,
                eng::Delegate<void()> Ensure = {}, eng::Delegate<void()> Cancel = {});
  void HideTips();
  void ShowNoEnoughSpaceTip();
  void ShowTestEndedTip();
  void ShowUpdateGameTip();
  void ShowUnZipFailedTip(bool bUnzipFailed);
  void ShowDownloadFailedTip(int32_t ErrorCode);
  void ShowLaunchFailedTip();
  // A start's version check ended without an answer: retry or give the start up.
  void ShowVersionCheckFailedTip();
  // Shown while the game runs (a start on the Epic channel found it running).
  void ShowDuplicateInstanceTip();
  // True when a "Zelan.exe" process has a top-level window.
  bool IsGameRunning() const;

  // Read-only views for tests and content.
  const eng::CiMap<FSNSInfos>& GetSNSInfos() const { return SNSInfos; }
  int32_t GetSNSInfoLength() const { return SNSInfoLength; }
  int32_t GetSNSInfoCount() const { return SNSInfoCount; }
  bool IsTestCompletion() const { return bTestCompletion; }
  int64_t GetRequiredDiskSpace() const { return RequiredDiskSpace; }
  int64_t GetFreeDiskSpace() const { return FreeDiskSpace; }
  bool IsCheckingGameVersion() const { return bIsCheckingGameVersion; }
  bool IsWaitingForDownloadIdle() const { return bWaitingForDownloadIdle; }
  bool IsTipsEnsureBound() const { return TipsEnsureCallback.isBound(); }
  bool IsTipsCancelBound() const { return TipsCancelCallback.isBound(); }

  // Tips and closing.
  void OnTipsEnsureClicked();
  void OnTipsCloseClicked();
  void ApplyCloseChoice();

 protected:
  // --- Bound sub-widgets (name and kind are the contract with the content). ---
  std::shared_ptr<eng::ui::WidgetSwitcher> WidgetSwitcher_Start;
  std::shared_ptr<eng::ui::WidgetSwitcher> WS_Content;
  std::shared_ptr<eng::ui::WidgetSwitcher> WS_Icon;
  std::shared_ptr<eng::ui::TextBlock> Text_Path;
  std::shared_ptr<eng::ui::TextBlock> Text_PreDownload;
  std::shared_ptr<eng::ui::TextBlock> Text_CostSpace;
  std::shared_ptr<eng::ui::TextBlock> Text_HaveSpace;
  std::shared_ptr<eng::ui::TextBlock> Text_Version;
  std::shared_ptr<eng::ui::TextBlock> Text_GetGame;
  std::shared_ptr<eng::ui::Button> Button_ChangePath;
  std::shared_ptr<eng::ui::Button> Btn_ChoosePath;
  std::shared_ptr<eng::ui::Button> Btn_MoreSetting;
  std::shared_ptr<eng::ui::Button> Btn_Repair;
  std::shared_ptr<eng::ui::Button> Btn_InstalledLocation;
  std::shared_ptr<eng::ui::Button> Btn_PreDownload;
  std::shared_ptr<eng::ui::Button> Button_HotSpot;  // wired by content
  std::shared_ptr<eng::ui::Button> Button_Start;    // wired by content
  std::shared_ptr<eng::ui::Image> Image_Logo;
  std::shared_ptr<eng::ui::HorizontalBox> HB_Space;
  std::shared_ptr<eng::ui::CanvasPanel> Group_MoreSettingBtn;
  std::shared_ptr<eng::ui::CanvasPanel> Group_MoreSetting;
  std::shared_ptr<eng::ui::CanvasPanel> Group_Repair;
  std::shared_ptr<eng::ui::CanvasPanel> Group_InstalledLocation;
  std::shared_ptr<eng::ui::CanvasPanel> Panel_MainUITips;
  std::shared_ptr<eng::ui::CanvasPanel> Panel_MainUITips_PreDownload;
  std::shared_ptr<eng::ui::TextBlock> Text_PreDownloadTipsDescNum01;
  std::shared_ptr<eng::ui::TextBlock> Text_PreDownloadTipsDescNum02;
  std::shared_ptr<eng::ui::TextBlock> Text_PreDownloadTipsDesc_7;
  std::shared_ptr<eng::ui::Button> Button_CancelPreDownload;
  std::shared_ptr<eng::ui::Button> Button_EnsurePreDownload;
  std::shared_ptr<eng::ui::SizeBox> Group_CloseUITipsDesc;
  std::shared_ptr<eng::ui::TextBlock> Text_MainUITipsTitle;
  std::shared_ptr<eng::ui::TextBlock> Text_MainUITipsDesc;
  std::shared_ptr<eng::ui::TextBlock> Text_Ensure;
  std::shared_ptr<eng::ui::TextBlock> Text_Minimize;
  std::shared_ptr<eng::ui::TextBlock> Text_Exit;
  std::shared_ptr<eng::ui::TextBlock> Text_NoMoreRestrictions;
  std::shared_ptr<eng::ui::Button> Button_Cancel;
  std::shared_ptr<eng::ui::Button> Button_Ensure;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_Minimize;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_Exit;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_NoMoreRestrictions;
  std::shared_ptr<eng::ui::ListView> List_SNS;
  std::shared_ptr<eng::ui::CanvasPanel> Group_Announce;
  std::shared_ptr<eng::ui::CanvasPanel> Group_PreDownload;
  std::shared_ptr<eng::ui::CanvasPanel> Group_DownloadProgress;
  std::shared_ptr<eng::ui::CheckBox> CheckBox_DX11;

  // --- Reflected properties. ---
  eng::OrderedMap<int32_t, std::shared_ptr<eng::ui::Texture2D>> SNSImages;  // for content
  eng::CiMap<FString> LanguageMap;                                          // for content
  eng::CiMap<FSNSInfos> SNSInfos;  // social links per language key
  int32_t SNSInfoLength = 0;       // social-link images requested
  int32_t SNSInfoCount = 0;        // social-link images received
  eng::CiMap<FString> StartArgs;   // extra game arguments, filled by content

  // --- Engine overrides. ---
  void nativeConstruct() override;
  void nativeTick(float DeltaSeconds) override;

  // --- Start area, settings texts, disk space (UI_MainUI.cpp). ---
  void InitMainUI();
  void OnApplySettings();
  void RefreshStartButton();
  void RefreshDiskSpaceText();
  void QueryFreeDiskSpace();
  void FocusMainUI();
  void OnGameLocationChangedHandler(const FString& NewLocation);
  void OnDownloadGameFailed(int32_t ErrorCode);
  void OnDownloadGameSuccess(bool bDownloadGameSuccess);
  void OnClickHotSpot();
  void CheckDX11(bool bIsChecked);
  bool IsGameExist() const;
  bool IsGameZIPExist() const;
  eng::ui::Text GetVertifyText() const;
  // --- Social links and test status (UI_MainUISocial.cpp). ---
  void RequestSNSInfo();
  void RequestTestCompletionStatus();
  void OnOverseasSNSInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                               const FString& Body);
  void OnDomesticSNSInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                               const FString& Body);
  // Empties every language's list; the keys stay.
  void ResetSNSInfos();
  // False when the language's list already has an entry of the platform (any case).
  bool IsNewSNSPlatform(const FString& PlatformCode, const FString& Language) const;
  using FSNSImageCallback = std::function<void(std::shared_ptr<eng::ui::Texture2D>)>;
  // One PNG image through the engine's HTTP layer; the callback runs later on the main thread.
  void DownloadSNSImage(const FString& Url, FSNSImageCallback Callback);
  // The answer to one image of the social-link fetch `Fetch`.
  void AddSNSInfoWithImage(uint64_t Fetch, const FSNSInfo& Captured,
                           std::shared_ptr<eng::ui::Texture2D> Texture);
  void OnTestCompletionStatusLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                    const FString& Body);
  // Removes the update subsystem's launcher update prompt from its parent, when shown.
  void RemoveLauncherUpdatePrompt();

  // --- Game start (UI_MainUIStartGame.cpp). ---
  void OnGetRemoteGameVersion(bool bOutofVersion);
  void TryCloseEpicLauncher();
  // The game's arguments: the start arguments, " -dx11 ", the launcher's own arguments without
  // its window options, and the installer's click id when it is a plain word.
  std::vector<FString> BuildGameArguments();

  // --- Tips and closing (UI_MainUITips.cpp). ---
  void ShowCloseLauncherTips(const eng::ui::Text& Title, eng::Delegate<void()> Ensure,
                             eng::Delegate<void()> Cancel);
  void OnCheckBox_Minimize(bool bIsChecked);
  void OnCheckBox_Exit(bool bIsChecked);
  void QuitLauncher();

  // --- Download, pre-download, repair and folder controls (UI_MainUIDownloadControls.cpp). ---
  bool DownloadGame();
  void ResumeDownload();
  void PauseDownload();
  bool CheckPauseCooldown();
  void PausePreDownload();
  void ResumePreDownload();
  void PreDownloadGame();
  void OnPreDownloadTipsEnsure();
  void OnPreDownloadTipsClose();
  void UpdatePreDownLoadBtn(bool bShowBtn);
  void VertifyGame();
  void OnVertifyGame(bool bFinish, bool bSuccess);
  void ShowDownloadSettings();
  bool CanChangeLocation() const;
  void ChangePath();
  void ChangePath_EX();
  void LocateGame();

  // --- Overridable events, implemented by content. Defaults do nothing (false). ---
  virtual void InitMainUI_BP() {}
  virtual void OnDownloadSuccess() {}
  virtual void OnGameExit() {}
  virtual void OnVertifyStart_Lua() {}
  virtual void OnVertifyFinish_Lua(bool bSuccess) {}
  virtual void SetMoreSettingsChangeLocationBtnEnable(bool bEnable) {}
  virtual void SetMoreSettingsEnabled(bool bEnable) {}
  virtual void SetStartGameDisable() {}
  virtual void SetStartGameEnable() {}
  virtual void SetVertifyBtnEnable(bool bEnable) {}
  virtual void ShowContinueDownloadUI(int64_t CurrentSize, int64_t TotalSize) {}
  // A tip asks for the download; the tip closes only when the answer is true.
  virtual bool StartDownload() { return false; }
  // The pre-download panel was confirmed.
  virtual bool StartPreDownload() { return false; }

  // --- Native state. ---
  bool bIsCheckingGameVersion = false;
  bool bTestCompletion = false;
  uint64_t SNSFetchNumber = 0;  // grows with every answer of the social-link request
  int64_t RequiredDiskSpace = 0;
  int64_t FreeDiskSpace = 0;
  eng::Delegate<void()> TipsEnsureCallback;
  eng::Delegate<void()> TipsCancelCallback;
  bool bWaitingForDownloadIdle = false;
  eng::TimerHandle StartGameTimer;
  eng::TimerHandle PauseCooldownTimer;

 private:
  eng::TimerManager* Timers() const;
  void BindButtons();
  void BindGameInstanceEvents();
  // The desktop's free-space query of the game folder (or its nearest existing ancestor);
  // false when it fails.
  bool QueryGameFolderFreeSpace(int64_t& OutBytes) const;
  // The folder cannot be changed now (CanChangeLocation is false).
  void ShowChangeLocationRefusedTip();

  eng::DelegateHandle MinimizeCheckHandle;
  eng::DelegateHandle ExitCheckHandle;
  // A game start is under way between a successful process start and its 0.1 s follow-up.
  bool bGameStarting = false;
  // This window asked for a download-mode check that has not ended yet.
  bool bDownloadRequested = false;
  // A download click came while a check-mode check ran: the download follows its answer.
  bool bDownloadPending = false;
  // FreeDiskSpace holds a value from a successful query.
  bool bFreeDiskSpaceKnown = false;
};
