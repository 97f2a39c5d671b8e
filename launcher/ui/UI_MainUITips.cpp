// The tips panel of the main window (every question and notice), the close choice and Close.
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/SizeBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/update/LauncherDeveloperSettings.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

using eng::ui::Text;
using eng::ui::Visibility;

namespace {

// Texts are looked up in the MainUI namespace. The settings panel uses ZelanLauncher, so a key
// present in both, such as NoEnoughSpace, is a separate entry in each.
Text Loc(const char* Key, const char* Source) {
  return ZL_NSLOCTEXT("MainUI", Key, Source);
}

}  // namespace

// There is one panel and one pair of callbacks, so a new tip replaces the one on screen together
// with its actions; nothing is queued. A button shows only when its delegate is bound, which is
// how a tip without a Cancel action loses its cancel button.
void UUI_MainUI::ShowTips(const Text& Title, const Text& Body, eng::Delegate<void()> Ensure,
                          eng::Delegate<void()> Cancel) {
  Panel_MainUITips->setVisibility(Visibility::Visible);
  Text_MainUITipsTitle->setVisibility(Visibility::HitTestInvisible);
  Text_MainUITipsTitle->setText(Title);
  Text_MainUITipsDesc->setText(Body);
  // Page 0 holds the plain description, page 1 the close choice that ShowCloseLauncherTips fills.
  WS_Content->setActiveWidgetIndex(0);
  // Every tip starts with the plain caption; a tip that wants another one sets it afterwards.
  Text_Ensure->setText(Loc("Ensure", "Ensure"));
  TipsEnsureCallback = std::move(Ensure);
  TipsCancelCallback = std::move(Cancel);
  // The members are tested, not the parameters, because the parameters have been moved from by
  // now.
  Button_Ensure->setVisibility(TipsEnsureCallback.isBound() ? Visibility::Visible
                                                            : Visibility::Collapsed);
  Button_Cancel->setVisibility(TipsCancelCallback.isBound() ? Visibility::Visible
                                                            : Visibility::Collapsed);
}

// Usually called from inside a tip's own action. It unbinds the very delegates that hold those
// actions, which is why the click handlers run copies. It also resets the caption that a retry tip
// may have changed.
void UUI_MainUI::HideTips() {
  TipsEnsureCallback.unbind();
  TipsCancelCallback.unbind();
  Panel_MainUITips->setVisibility(Visibility::Collapsed);
  Button_Start->setVisibility(Visibility::Visible);
  Text_Ensure->setText(Loc("Ensure", "Ensure"));
}

// The click does not close the panel by itself. Each action decides whether to call HideTips, so a
// step that failed can leave its tip on screen.
void UUI_MainUI::OnTipsEnsureClicked() {
  // A copy runs: the action may show the next tip, which replaces the member.
  const eng::Delegate<void()> Action = TipsEnsureCallback;
  Action.executeIfBound();
}

// Runs the cancel action. The copy matters here as well, since most cancel actions call HideTips,
// which unbinds the member while the action is still running.
void UUI_MainUI::OnTipsCloseClicked() {
  const eng::Delegate<void()> Action = TipsCancelCallback;
  Action.executeIfBound();
}

namespace {

// A tips action bound weakly to the widget.
template <class Fn>
eng::Delegate<void()> Action(const std::shared_ptr<eng::ui::Widget>& Owner, Fn&& F) {
  // The lambdas capture a raw this, so they may run only while the owner lives. A strong reference
  // would also let the widget keep itself alive, as the delegates are stored in its own members.
  eng::Delegate<void()> D;
  D.bindWeak(Owner, std::forward<Fn>(F));
  return D;
}

}  // namespace

// The game instance is asked first; the running app loop is the fallback when there is none. With
// neither, nothing happens.
void UUI_MainUI::QuitLauncher() {
  if (eng::GameInstance* Instance = getGameInstance()) {
    Instance->requestExit();
  } else if (eng::App* Loop = eng::App::current()) {
    Loop->requestExit();
  }
}

void UUI_MainUI::ShowNoEnoughSpaceTip() {
  ShowTips(Loc("NoEnoughSpace", "No Enough Space"),
           Loc("NoEnoughSpaceContent",
               "There is not enough space on the disk, please free up space and try again"),
           Action(shared_from_this(), [this] { HideTips(); }));
}

void UUI_MainUI::ShowUserNotice(const std::string& Notice) {
  ShowTips(Loc("Notice", "Notice"), Text::fromString(Notice),
           Action(shared_from_this(), [this] { HideTips(); }));
}

// Offers a retry that resumes whichever kind of download was running.
void UUI_MainUI::ShowDownloadFailedTip(int32_t ErrorCode) {
  // Reset before the early return, so a paused download or a failed write also counts as no longer
  // requested.
  bDownloadRequested = false;
  // A pause is no failure; a failed write is shown as the no-space tip.
  if (ErrorCode == EHttpServiceCode::Cancelled || ErrorCode == EHttpServiceCode::WriteFailed)
    return;
  auto Self = shared_from_this();
  ShowTips(Loc("DownloadFailed", "download Failed"),
           Loc("DownloadFailedContent",
               "Game file download failed, please check the network Settings and try again."),
           Action(Self,
                  [this] {
                    UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
                    // Read when the button is clicked, not when the tip was shown, so the retry
                    // follows the state at that moment.
                    if (Update && Update->bPreDownloading) {
                      Update->StartPreDownloadGame();
                      HideTips();
                    } else if (DownloadGame()) {
                      HideTips();
                    }
                  }),
           Action(Self, [this] { HideTips(); }));
}

// Two failures share this entry. With true the archive could not be extracted: retry extracts
// again and cancel quits the launcher. With false the files did not match their checksum: the
// first button downloads again and cancel only closes the tip.
void UUI_MainUI::ShowUnZipFailedTip(bool bUnzipFailed) {
  auto Self = shared_from_this();
  if (bUnzipFailed) {
    ShowTips(Loc("Promot", "Promot"),
             Loc("UnzipFailedContent",
                 "Failed to extract the game file. Click retry to try to resolve the problem."),
             Action(Self,
                    [this] {
                      if (UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem()) {
                        Update->StartUnZipThread();
                      }
                      HideTips();
                    }),
             Action(Self, [this] { QuitLauncher(); }));
    Text_Ensure->setText(Loc("Retry", "retry"));
    return;
  }
  ShowTips(Loc("Promot", "Promot"),
           Loc("MatchMD5FailedContent", "Game file verification failed, please download again."),
           Action(Self,
                  [this] {
                    // When StartDownload returns false, the start button is not refreshed and the
                    // tip stays for another try.
                    if (StartDownload()) {
                      RefreshStartButton();
                      HideTips();
                    }
                  }),
           Action(Self, [this] { HideTips(); }));
}

// Besides asking, it switches the start area behind the tip to the download page. A user who
// cancels therefore still finds the update button there.
void UUI_MainUI::ShowUpdateGameTip() {
  Text_GetGame->setText(Loc("UpdateGame", "Update Game"));
  WidgetSwitcher_Start->setActiveWidgetIndex(StartPage_Download);
  WidgetSwitcher_Start->setVisibility(Visibility::SelfHitTestInvisible);
  Group_MoreSettingBtn->setVisibility(Visibility::SelfHitTestInvisible);
  SetMoreSettingsEnabled(true);
  auto Self = shared_from_this();
  // This tip has no title; the empty text also clears the title left by an earlier tip.
  ShowTips(Text(), Loc("GameHasNewVersion", "new version detected. Update now?"),
           Action(Self,
                  [this] {
                    if (StartDownload()) {
                      RefreshStartButton();
                      HideTips();
                    }
                  }),
           Action(Self, [this] { HideTips(); }));
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) Instance->NotifyGameStartEndedInTip();
}

// Shown by StartGame's timer when the check is over and no answer came. The pending start is not
// dropped yet: bIsCheckingGameVersion stays set until the user cancels or an answer arrives.
void UUI_MainUI::ShowVersionCheckFailedTip() {
  auto Self = shared_from_this();
  ShowTips(Loc("VersionCheckFailed", "Version check failed"),
           Loc("VersionCheckFailedContent",
               "The game version could not be checked. Please check the network and try again."),
           Action(Self,
                  [this] {
                    // The tip goes first, because StartGame may lead to a new tip that a later
                    // HideTips would close. StartGame accepts the call although the checking flag
                    // is still set, since its timer is no longer active.
                    HideTips();
                    StartGame();
                  }),
           Action(Self, [this] {
             // The start is given up; a later answer starts nothing.
             bIsCheckingGameVersion = false;
             // Undoes the visibility that StartGame set for the duration of the check.
             setVisibility(Visibility::Visible);
             HideTips();
           }));
  Text_Ensure->setText(Loc("Retry", "retry"));
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) Instance->NotifyGameStartEndedInTip();
}

// Offers no cancel, only quitting. Unlike the update and failed-check tips it does not notify the
// game instance; OnGetRemoteGameVersion does that right after the call.
void UUI_MainUI::ShowLaunchFailedTip() {
  ShowTips(Loc("LaunchFailed", "Launch failed."),
           Loc("CanNotStartGame",
               "the local game lacks the permissions to run or is an invalid version."),
           Action(shared_from_this(), [this] { QuitLauncher(); }));
}

void UUI_MainUI::ShowDuplicateInstanceTip() {
  // The condition is tested here, so callers need not check first; without a game window no tip
  // appears.
  if (!IsGameRunning()) return;
  ShowTips(
      Loc("VertifyResult", "Vertify Result"),
      Loc("VertifyEpicContent", "Game is already launching - cannot open duplicate instances."),
      Action(shared_from_this(), [this] { TryCloseEpicLauncher(); }));
}

void UUI_MainUI::ShowTestEndedTip() {
  ShowTips(Loc("TestEndedTitle", "test ended"),
           Loc("TestEnded", "the test has ended. Thank you for your participation!"),
           Action(shared_from_this(), [this] { QuitLauncher(); }));
}

// Uses the same panel and callbacks as ShowTips, but page 1 with the check boxes. The boxes are
// filled from the saved settings on each call, so ticks left from a cancelled choice do not come
// back.
void UUI_MainUI::ShowCloseLauncherTips(const Text& Title, eng::Delegate<void()> Ensure,
                                       eng::Delegate<void()> Cancel) {
  const ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  Panel_MainUITips->setVisibility(Visibility::Visible);
  Text_MainUITipsTitle->setVisibility(Visibility::HitTestInvisible);
  Text_MainUITipsTitle->setText(Title);
  Group_CloseUITipsDesc->setVisibility(Visibility::Visible);
  // Both boxes show one setting, bExitWhenClose, from opposite sides, so exactly one starts
  // ticked.
  CheckBox_Minimize->setIsChecked(!Settings->bExitWhenClose);
  CheckBox_Exit->setIsChecked(Settings->bExitWhenClose);
  Text_Minimize->setText(Loc("MinimizeToSystem", "minimize to system tray"));
  Text_Exit->setText(Loc("ExitLauncher", "Exit Launcher"));
  Text_NoMoreRestrictions->setText(Loc("DoNotMoreRestrictions", "don't remind me again"));
  CheckBox_NoMoreRestrictions->setIsChecked(Settings->bNoMoreRestrictions);
  WS_Content->setActiveWidgetIndex(1);
  Text_Ensure->setText(Loc("Ensure", "Ensure"));
  TipsEnsureCallback = std::move(Ensure);
  TipsCancelCallback = std::move(Cancel);
  Button_Ensure->setVisibility(TipsEnsureCallback.isBound() ? Visibility::Visible
                                                            : Visibility::Collapsed);
  Button_Cancel->setVisibility(TipsCancelCallback.isBound() ? Visibility::Visible
                                                            : Visibility::Collapsed);
}

// Together with OnCheckBox_Exit this makes a radio pair: ticking one box unticks the other, and
// unticking a box ticks it again, so one choice remains. It relies on setIsChecked not raising the
// change event; otherwise unticking the partner would make its handler tick it again.
void UUI_MainUI::OnCheckBox_Minimize(bool bIsChecked) {
  if (bIsChecked) {
    CheckBox_Exit->setIsChecked(false);
  } else {
    CheckBox_Minimize->setIsChecked(true);
  }
}

void UUI_MainUI::OnCheckBox_Exit(bool bIsChecked) {
  if (bIsChecked) {
    CheckBox_Minimize->setIsChecked(false);
  } else {
    CheckBox_Exit->setIsChecked(true);
  }
}

// Entry for a close request. Once the user has chosen not to be reminded, the choice is skipped
// and Close acts on the saved setting.
void UUI_MainUI::RequestCloseLauncher() {
  if (GetDeveloperSettings()->bNoMoreRestrictions) {
    Close();
    return;
  }
  auto Self = shared_from_this();
  ShowCloseLauncherTips(Loc("ExitLauncherTitle", "exit Launcher"),
                        Action(Self, [this] { ApplyCloseChoice(); }),
                        Action(Self, [this] { HideTips(); }));
}

void UUI_MainUI::ApplyCloseChoice() {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  // Only the exit box is read; the pair handlers keep the minimize box opposite to it.
  Settings->bExitWhenClose = CheckBox_Exit->isChecked();
  Settings->bNoMoreRestrictions = CheckBox_NoMoreRestrictions->isChecked();
  // The settings must be stored before Close, which reads bExitWhenClose from them to pick between
  // tray and exit.
  Settings->saveConfig();
  Close();
}

// Carries out the saved choice. Tray needs no question, but an exit while work is running is
// confirmed first, even when the user asked for no more reminders about the close choice.
void UUI_MainUI::Close() {
  ULauncherDeveloperSettings* Settings = GetDeveloperSettings();
  if (!Settings->bExitWhenClose) {
    if (UZelanGameInstance* Instance = GetZelanGameInstance()) {
      Instance->MinimizeToTray();
      HideTips();
    }
    return;
  }
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  auto Self = shared_from_this();
  // Tested before the download state, so a running verification gets its own wording even if other
  // flags are set too.
  if (Update && Update->IsVertifying()) {
    ShowTips(Loc("CloseLauncher", "close Launcher"),
             Loc("CloseLauncherContent_Vertify",
                 "Closing the initiator interrupts the verification process. Check whether to "
                 "close the initiator."),
             Action(Self, [this] { QuitLauncher(); }), Action(Self, [this] { HideTips(); }));
    return;
  }
  // With no update subsystem, or with neither flag set, nothing would be interrupted and the
  // launcher quits without asking.
  if (!Update || (!Update->bGameChecking && !Update->bPreDownloading)) {
    QuitLauncher();
    return;
  }
  // Replaces the close choice if that is open, as ShowTips switches back to page 0. Cancelling
  // keeps the launcher running, but the choice already saved by ApplyCloseChoice stays.
  ShowTips(Loc("CloseLauncher", "close Launcher"),
           Loc("CloseLauncherContent_Download",
               "Closing the initiator interrupts the download process. Check whether to close "
               "the initiator."),
           Action(Self, [this] { QuitLauncher(); }), Action(Self, [this] { HideTips(); }));
}
