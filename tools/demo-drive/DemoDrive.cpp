/*
 * Polled once a frame, tick() looks at what the window shows now, sends at most one click and
 * returns without waiting. Pacing comes from timestamps on one clock that starts with the object:
 * LastClickAt_ spaces the clicks, LineAt_ the progress output. ClicksOnPage_ counts the clicks
 * that got through, so that a button without effect ends the drive. ProgressLine_ notes that the
 * cursor stands in a line being rewritten in place, so that later output can begin a fresh one.
 * Finish() stores the outcome, after which tick() does nothing.
 */
#include "tools/demo-drive/DemoDrive.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/Viewport.h"
#include "engine/ui/WidgetSwitcher.h"
#include "launcher/shell/LauncherProgram.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace {

// The first usable button below `W` (depth first), or nullptr.
eng::ui::Widget* FirstUsableButton(eng::ui::Widget* W) {
  // A hidden or disabled parent rules out its whole subtree, so the search does not go below it.
  // The null test lets tick() pass a page that does not exist.
  if (!W || !W->isVisibleInTree() || !W->isEnabledInTree()) return nullptr;
  if (dynamic_cast<eng::ui::Button*>(W)) return W;
  for (std::size_t I = 0; I < W->childCount(); ++I) {
    if (auto* Found = FirstUsableButton(W->childAt(I))) return Found;
  }
  return nullptr;
}

std::string TextOf(eng::ui::Widget* W) {
  auto* T = dynamic_cast<eng::ui::TextBlock*>(W);
  return T ? T->getText().toString() : std::string();
}

// Divides until the number is below 1024 or the last unit is reached: 1536 gives "1.5 KiB", while
// 2048 GiB stays "2048.0 GiB".
std::string Bytes(double N) {
  const char* Units[] = {"B", "KiB", "MiB", "GiB"};
  int U = 0;
  while (N >= 1024 && U < 3) N /= 1024, ++U;
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.1f %s", N, Units[U]);
  return Buf;
}

}  // namespace

FDemoDrive::FDemoDrive(UZelanGameInstance& GameInstance, FDemoDriveOptions Options)
    : GameInstance_(GameInstance), Options_(std::move(Options)) {
  // Reads Options_ because the parameter has been moved from. Repair is tested first, so with both
  // flags set only the repair is done.
  Errand_ = Options_.Repair        ? EErrand::Repair
            : Options_.PreDownload ? EErrand::PreDownload
                                   : EErrand::None;
}

// Takes one step per call and lets a later frame see its effect. A state that waits for a click
// advances only when Click() reports it sent. Tips raised on the way are confirmed by tick(),
// which handles them before it gets here.
bool FDemoDrive::RunErrand(eng::ui::Viewport& Viewport) {
  auto* Update = GameInstance_.getSubsystem<UUpdateGameInstanceSubsystem>();
  auto Usable = [&](const char* Name) {
    eng::ui::Widget* W = FindByName(Viewport, Name);
    return W && W->isVisibleInTree() && W->isEnabledInTree() ? W : nullptr;
  };
  switch (Errand_) {
    case EErrand::None:
      return false;
    case EErrand::Repair:
      if (Seconds() - LastClickAt_ < 1.0) return true;
      // The target is looked for before the menu that leads to it, so the menu is not clicked
      // again once Btn_Repair is usable.
      if (auto* Repair = Usable("Btn_Repair")) {
        if (Click(Viewport, *Repair)) Errand_ = EErrand::Repairing;
      } else if (auto* More = Usable("Btn_MoreSetting")) {
        Click(Viewport, *More);
      }
      return true;
    case EErrand::Repairing:
      // The check may not have begun right after the click, so an idle flag counts only after 3 s
      // without one. Confirming a tip restarts that wait.
      if (Update && !Update->bGameChecking && Seconds() - LastClickAt_ > 3.0) {
        std::fprintf(Options_.Out, "  repair done at %.1f s\n", Seconds());
        Errand_ = EErrand::None;
        ClicksOnPage_ = 0;
        // tick() wants more than 4.0 s since the last click, so 3.5 s leaves about half a second
        // to go.
        LastClickAt_ = Seconds() - 3.5;  // the start follows at once
      }
      return true;
    case EErrand::PreDownload:
      if (Seconds() - LastClickAt_ < 1.0) return true;
      if (auto* Ensure = Usable("Button_EnsurePreDownload")) {
        if (Click(Viewport, *Ensure)) Errand_ = EErrand::PreDownloading;
      } else if (auto* Offer = Usable("Btn_PreDownload")) {
        Click(Viewport, *Offer);
      } else if (Seconds() > 60) {
        Finish(1, "no pre-download was offered");
      }
      return true;
    case EErrand::PreDownloading:
      if (Update && Update->bPreDownloadSuccess) {
        if (ProgressLine_) std::fprintf(Options_.Out, "\n"), ProgressLine_ = false;
        std::fprintf(Options_.Out, "  pre-download complete at %.1f s\n", Seconds());
        Errand_ = EErrand::None;
        ClicksOnPage_ = 0;
        // False lets tick() go on to the start button in this same frame, provided the last click
        // is more than 4 s old.
        return false;
      }
      if (Update && Update->PreGameTotalSize > 0 && Seconds() - LineAt_ >= 0.25) {
        LineAt_ = Seconds();
        std::fprintf(Options_.Out, "\r  pre-downloading %5.1f %%   ",
                     100.0 * Update->PreGameCurrentSize / Update->PreGameTotalSize);
        std::fflush(Options_.Out);
        ProgressLine_ = true;
      }
      return true;
  }
  return false;
}

double FDemoDrive::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - Start_).count();
}

int FDemoDrive::GameRecordLines() const {
  // A file that does not exist yet fails to open, so the loop reads nothing and the count is 0.
  std::ifstream In(eng::paths::join(UCommonFunctionLibrary::GetGameLocation(),
                                    "Zelan/Saved/DemoGameArgs.jsonl"));
  int Lines = 0;
  for (std::string L; std::getline(In, L);) Lines += L.empty() ? 0 : 1;
  return Lines;
}

void FDemoDrive::Finish(int Result, const std::string& Reason) {
  // The first outcome stands: frames may still run during the shutdown, and a later call must not
  // replace it or signal again.
  if (Result_ >= 0) return;
  if (ProgressLine_) std::fprintf(Options_.Out, "\n");
  Result_ = Result;
  Reason_ = Reason;
  std::fprintf(Options_.Out, "%s after %.1f s%s%s\n", Result == 0 ? "Done" : "FAILED", Seconds(),
               Reason.empty() ? "" : ": ", Reason.c_str());
  std::fflush(Options_.Out);
  // The launcher's orderly exit, as the desktop asks for it.
  kill(getpid(), SIGTERM);
}

eng::ui::Widget* FDemoDrive::FindByName(eng::ui::Viewport& Viewport, const char* Name) const {
  for (const auto& Top : Viewport.widgets()) {
    if (auto* W = Top->getWidgetFromName(Name)) return W;
  }
  return nullptr;
}

bool FDemoDrive::Click(eng::ui::Viewport& Viewport, eng::ui::Widget& W) {
  const eng::ui::Rect& R = W.geometry();
  const eng::ui::Vec2 Centre{R.x + R.w / 2, R.y + R.h / 2};
  const std::vector<eng::ui::Widget*> Path = Viewport.hitTestPath(Centre);
  // Being anywhere on the path is enough: W need not be its last entry, which is the one named as
  // the cover otherwise.
  if (std::find(Path.begin(), Path.end(), &W) == Path.end()) {
    std::fprintf(Options_.Out, "  %s at (%.0f, %.0f) is covered by %s\n", W.name().c_str(),
                 Centre.x, Centre.y, Path.empty() ? "nothing" : Path.back()->name().c_str());
    return false;
  }
  if (ProgressLine_) std::fprintf(Options_.Out, "\n"), ProgressLine_ = false;
  std::fprintf(Options_.Out, "  click %s \"%s\" at (%.0f, %.0f)\n", W.kind(), W.name().c_str(),
               Centre.x, Centre.y);
  std::fflush(Options_.Out);
  Viewport.click(Centre);
  // Moves only for a click that was sent, so a refused one can be tried again on the next frame.
  LastClickAt_ = Seconds();
  return true;
}

void FDemoDrive::ShowProgress() {
  auto* Update = GameInstance_.getSubsystem<UUpdateGameInstanceSubsystem>();
  const double Now = Seconds();
  if (!Update || Now - LineAt_ < 0.25) return;
  LineAt_ = Now;
  const int64_t Current = Update->GameCurrentSize, Total = Update->GameTotalSize;
  if (Now - SpeedSampleAt_ >= 0.5) {
    const double Rate = (Current - SpeedSampleBytes_) / std::max(1e-3, Now - SpeedSampleAt_);
    // Averages half old and half new: at 10 MiB/s so far, a sample of 20 moves the figure to 15,
    // which steadies the time left. Without a positive estimate the sample is taken as it is.
    BytesPerSecond_ = BytesPerSecond_ <= 0 ? Rate : 0.5 * BytesPerSecond_ + 0.5 * Rate;
    SpeedSampleAt_ = Now;
    SpeedSampleBytes_ = Current;
  }
  const double Percent = Total > 0 ? 100.0 * Current / Total : 0;
  const double Left = BytesPerSecond_ > 1 ? (Total - Current) / BytesPerSecond_ : 0;
  std::fprintf(Options_.Out, "\r  downloading %5.1f %%  %s of %s  %s/s  %.0f s left   ", Percent,
               Bytes(Current).c_str(), Bytes(Total).c_str(), Bytes(BytesPerSecond_).c_str(), Left);
  std::fflush(Options_.Out);
  ProgressLine_ = true;
}

// The checks run in a fixed order: outcome, time limit, game record, tip, page. A visible tip ends
// the frame, so no button of the page behind it is clicked meanwhile.
void FDemoDrive::tick(float) {
  if (Result_ >= 0) return;
  // Taken on the first tick, before any click, so earlier runs do not count: with 3 lines on file,
  // success needs a fourth.
  if (InitialGameRuns_ < 0) InitialGameRuns_ = GameRecordLines();
  if (Seconds() > Options_.TimeLimitSeconds) {
    Finish(1, "the game did not start within the time limit");
    return;
  }
  if (GameRecordLines() > InitialGameRuns_) {
    if (ProgressLine_) std::fprintf(Options_.Out, "\n"), ProgressLine_ = false;
    std::fprintf(
        Options_.Out,
        "The demo game runs (time from the launcher's start to the game's start: %.1f s)\n",
        Seconds());
    Finish(0, "");
    return;
  }
  eng::ui::UiHost* Host = eng::ui::UiHost::get();
  if (!Host) return;
  eng::ui::Viewport& Viewport = Host->viewport();

  // A tip: print it once, then confirm it.
  if (auto* Tips = FindByName(Viewport, "Panel_MainUITips"); Tips && Tips->isVisibleInTree()) {
    const std::string Tip = TextOf(FindByName(Viewport, "Text_MainUITipsTitle")) + ": " +
                            TextOf(FindByName(Viewport, "Text_MainUITipsDesc"));
    if (Tip != LastTip_) {
      if (ProgressLine_) std::fprintf(Options_.Out, "\n"), ProgressLine_ = false;
      std::fprintf(Options_.Out, "  tip shown: %s\n", Tip.c_str());
      LastTip_ = Tip;
    }
    if (auto* Ensure = FindByName(Viewport, "Button_Ensure");
        Ensure && Seconds() - LastClickAt_ > 1.0 && Ensure->isVisibleInTree() &&
        Ensure->isEnabledInTree()) {
      Click(Viewport, *Ensure);
    }
    return;
  }
  // Forgotten once no tip shows, so the same text is printed again if it comes back.
  LastTip_.clear();

  auto* Switcher =
      dynamic_cast<eng::ui::WidgetSwitcher*>(FindByName(Viewport, "WidgetSwitcher_Start"));
  if (!Switcher) {
    if (Seconds() > 30) Finish(1, "the main window has no start area (WidgetSwitcher_Start)");
    return;
  }
  const int Page = Switcher->getActiveWidgetIndex();
  if (Page != LastPage_) {
    static const char* Names[] = {"download",    "start",      "continue download",
                                  "downloading", "extracting", "verifying"};
    if (ProgressLine_) std::fprintf(Options_.Out, "\n"), ProgressLine_ = false;
    std::fprintf(Options_.Out, "Page %d (%s) at %.1f s\n", Page,
                 Page >= 0 && Page < 6 ? Names[Page] : "?", Seconds());
    std::fflush(Options_.Out);
    LastPage_ = Page;
    ClicksOnPage_ = 0;
  }
  eng::ui::Widget* PageWidget = Page >= 0 && static_cast<std::size_t>(Page) < Switcher->childCount()
                                    ? Switcher->childAt(static_cast<std::size_t>(Page))
                                    : nullptr;
  switch (Page) {
    case 0:
    case 2:
      // A click while the start-up check still runs is dropped by the launcher: click again.
      if (Seconds() - LastClickAt_ > 1.5) {
        // Tested before clicking, so the failure comes on the turn after the eighth click, when
        // that one too has had 1.5 s to act.
        if (ClicksOnPage_ >= 8) {
          Finish(1, "eight clicks on page " + std::to_string(Page) + " changed nothing");
        } else if (auto* B = FirstUsableButton(PageWidget); B && Click(Viewport, *B)) {
          ++ClicksOnPage_;
        }
      }
      break;
    case 3:
      ShowProgress();
      break;
    case 4: {
      if (Seconds() - LineAt_ < 0.25) break;
      LineAt_ = Seconds();
      auto* Update = GameInstance_.getSubsystem<UUpdateGameInstanceSubsystem>();
      std::fprintf(Options_.Out, "\r  extracting %3d %%   ",
                   Update ? Update->Percentage.load() : 0);
      std::fflush(Options_.Out);
      ProgressLine_ = true;
      break;
    }
    case 1:
      if (!Screenshot_ && !Options_.ScreenshotPath.empty()) {
        // Set before the attempt, so a failed screenshot is reported once and not retried.
        Screenshot_ = true;
        const bool Saved = Host->saveScreenshot(Options_.ScreenshotPath);
        std::fprintf(Options_.Out, "  screenshot %s%s\n", Options_.ScreenshotPath.c_str(),
                     Saved ? "" : " could not be written");
      }
      if (RunErrand(Viewport)) break;
      // The longer wait gives the game time to start and write its record before another click is
      // sent.
      if (Seconds() - LastClickAt_ > 4.0) {
        eng::ui::Widget* Start = FindByName(Viewport, "Button_Start");
        // Only a missing or hidden Button_Start is replaced by another button; a disabled one is
        // kept and waited for.
        if (!Start || !Start->isVisibleInTree()) Start = FirstUsableButton(PageWidget);
        if (ClicksOnPage_ >= 5) {
          Finish(1, "five clicks on Button_Start did not start the game");
        } else if (Start && Start->isEnabledInTree() && Click(Viewport, *Start)) {
          ++ClicksOnPage_;
        }
      }
      break;
    // Page 5 lands here: it needs no click, so the drive waits for the next page, the game record
    // or the time limit.
    default:
      break;
  }
}
