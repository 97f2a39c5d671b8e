// The main window's controls of the update subsystem: download with its free-space test, pause
// and resume, the pre-download panel and button, repair, the menu of further settings and the
// choice of the game folder.
#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/DesktopPlatform.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/LauncherShellConstants.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/GameLocationGuard.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::ui::Text;
using eng::ui::Visibility;

namespace {

// Puts this file's texts under the one namespace "MainUI", so a key used twice, such as
// VertifyResult, must carry the same source text both times.
Text Loc(const char* Key, const char* Source) {
  return ZL_NSLOCTEXT("MainUI", Key, Source);
}

// Builds the callback for a tip button that does nothing but close the tip. It is bound weakly to
// Self, yet the lambda uses the reference Widget. Both arguments must therefore name the same
// widget, or the reference could outlive what it refers to.
eng::Delegate<void()> HideAction(UUI_MainUI& Widget, const std::shared_ptr<eng::ui::Widget>& Self) {
  eng::Delegate<void()> D;
  D.bindWeak(Self, [&Widget] { Widget.HideTips(); });
  return D;
}

}  // namespace

// Switches unit at exactly 2^30 bytes: 1610612736 gives "1.50 GB", while 1073741823 is still shown
// in MB and rounds to "1024.00 MB". Zero gives "0.00 MB".
FString UUI_MainUI::FormatByteSize(int64_t Bytes) {
  constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
  constexpr double kMiB = 1024.0 * 1024.0;
  if (Bytes >= int64_t{1} << 30) return eng::format("%.2f GB", static_cast<double>(Bytes) / kGiB);
  return eng::format("%.2f MB", static_cast<double>(Bytes) / kMiB);
}

// Starts a download, or queues one behind a running check. True means that the request was taken,
// not that data already flows; false means that there is no update subsystem or too little space,
// and in the second case the tip is already open.
bool UUI_MainUI::DownloadGame() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return false;
  // With no check running, an earlier request of this window has ended. A flag left set would make
  // the next click during a check-mode check look like a running download, and that click would
  // not be queued.
  if (!Update->bGameChecking) bDownloadRequested = false;
  if (Update->bGameChecking) {
    if (bDownloadRequested || Update->bUnZiping) {
      ZL_LOG(LogTemp, Log, "DownloadGame: the download already runs");
    } else {
      // A check-mode check runs (start-up, the periodic check): the download follows its answer.
      ZL_LOG(LogTemp, Log, "DownloadGame: waits for the running version check");
      // Only a flag is set, so several clicks during one check still lead to a single download.
      bDownloadPending = true;
    }
    return true;
  }
  int64_t Free = 0;
  const bool bKnown = QueryGameFolderFreeSpace(Free);
  if (bKnown) {
    FreeDiskSpace = Free;
    // Stays set once a query has succeeded. If a later query fails, the test below runs against
    // the last known value; it is skipped only while no query has ever succeeded.
    bFreeDiskSpaceKnown = true;
    ZL_LOG(LogTemp, Log, "Free space: %lld bytes", static_cast<long long>(FreeDiskSpace));
  } else {
    ZL_LOG(LogTemp, Warning, "GetDiskFreeSpaceEx failed");
  }
  // What is already downloaded counts; never below zero.
  const int64_t Needed = std::max<int64_t>(RequiredDiskSpace - Update->GameCurrentSize, 0);
  // Equality is refused too, so at least one byte must stay free. With 34252364185 bytes required
  // and 10000000000 already downloaded, Needed is 24252364185 and the free space must be
  // 24252364186 or more.
  if (bFreeDiskSpaceKnown && Needed >= FreeDiskSpace) {
    ZL_LOG(LogTemp, Warning, "空间不足，%lld < %lld", static_cast<long long>(FreeDiskSpace),
           static_cast<long long>(Needed));
    ShowNoEnoughSpaceTip();
    return false;
  }
  if (!bFreeDiskSpaceKnown) {
    ZL_LOG(LogTemp, Warning, "The free space is unknown: the download goes on without the test");
  }
  // Set before the call, so that code reached from within CheckGameVersion already sees the
  // running check as this window's download.
  bDownloadRequested = true;
  Update->CheckGameVersion(true);
  return true;
}

// Goes on with a download without the free-space test and without a tip. As in DownloadGame, a
// request made during a check-mode check is kept in bDownloadPending; one made while this window's
// download or an extraction runs is dropped.
void UUI_MainUI::ResumeDownload() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update) return;
  if (Update->bGameChecking) {
    ZL_LOG(LogTemp, Log, "ResumeDownload: a version check or download already runs");
    if (!bDownloadRequested && !Update->bUnZiping) bDownloadPending = true;
    return;
  }
  bDownloadRequested = true;
  Update->CheckGameVersion(true);
}

// Asks the subsystem to pause, then keeps the window drawn but deaf to clicks, so that no other
// control can be used while the download winds down. bWaitingForDownloadIdle records that this
// wait is on.
void UUI_MainUI::PauseDownload() {
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->PauseDownloadGame();
  setVisibility(Visibility::HitTestInvisible);
  bWaitingForDownloadIdle = true;
}

// Limits how often pause can be used: true lets the click through and starts a 1.5 s lock. After
// an accepted click at 0 s, one at 1.0 s gets false and does not extend the lock, and one at 1.6 s
// is accepted again. Without a timer manager there is no lock.
bool UUI_MainUI::CheckPauseCooldown() {
  eng::TimerManager* Manager = Timers();
  if (!Manager) return true;
  if (Manager->isTimerActive(PauseCooldownTimer)) return false;
  PauseCooldownTimer = Manager->setTimer(
      shared_from_this(), [this] { PauseCooldownTimer.invalidate(); }, 1.5f, false);
  return true;
}

void UUI_MainUI::PausePreDownload() {
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->PausePreDownloadGame();
}

void UUI_MainUI::ResumePreDownload() {
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->StartPreDownloadGame();
}

// Opens the confirmation panel with the size and the free space; nothing is downloaded until
// OnPreDownloadTipsEnsure. The free space is kept local and does not update FreeDiskSpace.
void UUI_MainUI::PreDownloadGame() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  const int64_t Total = Update ? Update->PreGameTotalSize : 0;
  int64_t Free = 0;
  // An unknown free space counts as zero, so the confirm button stays disabled. DownloadGame does
  // the opposite and goes on without the test.
  if (!QueryGameFolderFreeSpace(Free)) Free = 0;
  Panel_MainUITips_PreDownload->setVisibility(Visibility::Visible);
  Text_PreDownloadTipsDescNum01->setText(Text::fromString(FormatByteSize(Total)));
  Text_PreDownloadTipsDescNum02->setText(Text::fromString(FormatByteSize(Free)));
  // Strictly less: a package exactly as large as the free space shows the warning. Without a
  // subsystem both the total and this test give no go-ahead, since 0 is never more than the free
  // space only when that is above 0.
  if (Total < Free) {
    Text_PreDownloadTipsDesc_7->setVisibility(Visibility::Collapsed);
    Button_EnsurePreDownload->setIsEnabled(true);
  } else {
    Text_PreDownloadTipsDesc_7->setVisibility(Visibility::Visible);
    Button_EnsurePreDownload->setIsEnabled(false);
  }
  ZL_LOG(LogTemp, Log, "PreDownloadGame: the pre-download panel opened (%lld of %lld bytes free)",
         static_cast<long long>(Total), static_cast<long long>(Free));
}

// The native start comes first, then the panel and the button group are hidden, and the content is
// told last. The answer of StartPreDownload is not used, so it cannot keep the panel open.
void UUI_MainUI::OnPreDownloadTipsEnsure() {
  if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->StartPreDownloadGame();
  Panel_MainUITips_PreDownload->setVisibility(Visibility::Collapsed);
  Group_PreDownload->setVisibility(Visibility::Collapsed);
  StartPreDownload();
  ZL_LOG(LogTemp, Log, "OnPreDownloadTipsEnsure: the pre-download was confirmed");
}

void UUI_MainUI::OnPreDownloadTipsClose() {
  Panel_MainUITips_PreDownload->setVisibility(Visibility::Collapsed);
}

// Brings the pre-download area in line with the subsystem. Without an installed game only the
// button is collapsed and the rest stays as it was.
void UUI_MainUI::UpdatePreDownLoadBtn(bool bShowBtn) {
  if (!UCommonFunctionLibrary::IsGameExisted()) {
    Btn_PreDownload->setVisibility(Visibility::Collapsed);
    return;
  }
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  const bool bDone = Update && Update->bPreDownloadSuccess;
  if (bShowBtn) {
    Group_PreDownload->setVisibility(Visibility::Visible);
    WS_Icon->setActiveWidgetIndex(bDone ? 1 : 0);
    Btn_PreDownload->setVisibility(bDone ? Visibility::Collapsed : Visibility::Visible);
  } else {
    Group_PreDownload->setVisibility(Visibility::Collapsed);
  }
  // Must follow the block above: a running pre-download hides the group even when bShowBtn has
  // just made it visible.
  if (Update && Update->bPreDownloading) Group_PreDownload->setVisibility(Visibility::Collapsed);
  if (bDone) Group_DownloadProgress->setVisibility(Visibility::Collapsed);
}

// Only asks; the verification starts when the tip is confirmed. The callbacks are bound weakly, so
// an open tip does not keep the widget alive.
void UUI_MainUI::VertifyGame() {
  Group_MoreSetting->setVisibility(Visibility::Collapsed);
  auto Self = shared_from_this();
  eng::Delegate<void()> Ensure;
  Ensure.bindWeak(Self, [this] {
    if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) Update->VertifyGame();
    HideTips();
  });
  ShowTips(Loc("Repair", "One-click Repair"),
           Loc("VertifyGameContent",
               "The current game installation directory will be scanned to see if the game files "
               "are damaged or missing."),
           std::move(Ensure), HideAction(*this, Self));
}

// Handles both ends of a verification. With bFinish false, bSuccess is ignored and the area is
// locked on the verification page; with bFinish true, the area is unlocked on the start page, also
// after a failed result.
void UUI_MainUI::OnVertifyGame(bool bFinish, bool bSuccess) {
  WidgetSwitcher_Start->setActiveWidgetIndex(bFinish ? StartPage_Start : StartPage_Vertifying);
  const Visibility AreaVisibility =
      bFinish ? Visibility::SelfHitTestInvisible : Visibility::HitTestInvisible;
  WidgetSwitcher_Start->setVisibility(AreaVisibility);
  Group_MoreSettingBtn->setVisibility(AreaVisibility);
  SetMoreSettingsEnabled(bFinish);
  if (!bFinish) {
    OnVertifyStart_Lua();
    return;
  }
  OnVertifyFinish_Lua(bSuccess);
  auto Self = shared_from_this();
  if (bSuccess) {
    ShowTips(Loc("VertifyResult", "Vertify Result"),
             Loc("VertifySuccessContent", "The game file is intact, you can start the game!"),
             HideAction(*this, Self));
    return;
  }
  eng::Delegate<void()> Ensure;
  Ensure.bindWeak(Self, [this] {
    if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) {
      // The local version files are reloaded before StartDownload, so that the download does not
      // begin with the lists held from before.
      Update->ReloadLocalGameVersionFiles();
    }
    // The tip stays open when the content refuses the download, so the user can try again or
    // cancel.
    if (StartDownload()) HideTips();
  });
  ShowTips(Loc("VertifyResult", "Vertify Result"),
           Loc("VertifyFailedContent",
               "Game file verification failed, click OK to re-download resources"),
           std::move(Ensure), HideAction(*this, Self));
}

// Toggles the menu. The states of its entries are computed on opening only, which is why
// ChangePath and LocateGame test CanChangeLocation again when clicked.
void UUI_MainUI::ShowDownloadSettings() {
  if (Group_MoreSetting->visibility() != Visibility::Collapsed) {
    Group_MoreSetting->setVisibility(Visibility::Collapsed);
    return;
  }
  Group_MoreSetting->setVisibility(Visibility::Visible);
  SetVertifyBtnEnable(WidgetSwitcher_Start->getActiveWidgetIndex() == StartPage_Start);
  SetMoreSettingsChangeLocationBtnEnable(CanChangeLocation());
}

bool UUI_MainUI::CanChangeLocation() const {
  return CanChangeGameLocation(GetUpdateSubsystem());
}

void UUI_MainUI::ShowChangeLocationRefusedTip() {
  ShowTips(Loc("ChangeLocationRefused", "Change Folder"),
           Loc("ChangeLocationRefusedContent",
               "The game folder cannot be changed while a download, extraction or verification "
               "runs, or while downloaded files wait to be installed."),
           HideAction(*this, shared_from_this()));
}

void UUI_MainUI::ChangePath() {
  Group_MoreSetting->setVisibility(Visibility::Collapsed);
  if (!CanChangeLocation()) {
    ShowChangeLocationRefusedTip();
    return;
  }
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) Instance->ChooseGameLocation();
}

// One button with two meanings: an installed game can be pointed to at another place, otherwise a
// folder for the installation is chosen.
void UUI_MainUI::ChangePath_EX() {
  if (UCommonFunctionLibrary::IsGameExisted()) {
    LocateGame();
  } else {
    ChangePath();
  }
}

// Adopts a game that already exists elsewhere. The location is applied only after every test has
// passed, so a cancelled or refused choice leaves it unchanged.
void UUI_MainUI::LocateGame() {
  // The menu closes once a choice was made from it, as for the other folder choice.
  Group_MoreSetting->setVisibility(Visibility::Collapsed);
  if (!CanChangeLocation()) {
    ShowChangeLocationRefusedTip();
    return;
  }
  eng::ui::DesktopPlatform* Platform = eng::ui::loadDesktopPlatformModule("DesktopPlatformEX");
  if (!Platform) {
    ZL_LOG(LogTemp, Warning, "LocateGame: no directory dialog on this desktop");
    return;
  }
  FString Folder;
  Platform->openDirectoryDialog(UZelanGameInstance::GetGameWindow(), "Choose Directory",
                                GetDeveloperSettings()->GameLocation, Folder);
  if (Folder.empty()) return;
  // The user picks the parent folder: choosing "/data" tests the default game folder inside
  // "/data", so picking the game folder itself is normally refused.
  const FString Candidate = eng::paths::join(Folder, zelan::kDefaultGameFolderName);
  const bool bAccepted =
      Folder.front() == '/' &&
      eng::files::exists(eng::paths::join(Candidate, zelan::kGameExecutableName)) &&
      eng::files::exists(
          eng::paths::join(Candidate, UCommonFunctionLibrary::GetGameVersionFileName()));
  if (!bAccepted) {
    ZL_LOG(LogTemp, Log, "LocateGame: %s holds no game", Candidate);
    ShowTips(Loc("LocateFailed", "Locate Failed"),
             Loc("LocateFailedContent",
                 "The selected directory does not contain the game executable file, please "
                 "select the correct directory"),
             HideAction(*this, shared_from_this()));
    return;
  }
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) Instance->ApplyGameLocation(Candidate);
}
