// The demo's headless user: drives the launcher's main window through hit-testing, as a person
// clicking it would, and reports on the terminal.
//
// FDemoDrive runs inside the launcher program (zl-demo-drive, DemoDriveMain.cpp, boots the same
// program with the offscreen Qt host) and acts once a frame:
//  - start area "WidgetSwitcher_Start": page 0 (download) and 2 (continue) -> clicks the first
//    usable button of the page; page 3 -> one progress line updated in place (percentage, speed,
//    time left, from the update subsystem's sizes); 4 -> extraction; 5 -> verification; 1 (start)
//    -> writes the screenshot and clicks "Button_Start" (again every few seconds until the game
//    runs, as a user would); with Repair or PreDownload set, that errand is done on page 1 first.
//  - a tip ("Panel_MainUITips") is printed and confirmed with "Button_Ensure".
//  - a click goes to the centre of the widget's rectangle through Viewport::click(); when hit-
//    testing finds another widget on top, the click is not sent and the covering widget is named.
//  - the game has started when its record (the demo game's DemoGameArgs.jsonl in the game
//    folder) gains a line. Then the drive ends the launcher (SIGTERM, the orderly exit) with
//    success; the time since the drive began is printed.
//  - any failure (no main window, a button that changes nothing after eight clicks, the time
//    limit) ends the launcher with a reason and a non-zero result.
//
// Threads: main thread only (it is a Tickable of the launcher's frame loop).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/app/Tickable.h"

class UZelanGameInstance;
namespace eng::ui {
class Widget;
class Viewport;
}  // namespace eng::ui

struct FDemoDriveOptions {
  std::FILE* Out = stdout;     // where the report goes
  std::string ScreenshotPath;  // empty: no screenshot
  double TimeLimitSeconds = 600;
  // Before the start: repair the installed game from the window (the menu's "Btn_Repair", its
  // tips confirmed), or pre-download the next version ("Btn_PreDownload", then
  // "Button_EnsurePreDownload", until the subsystem reports it complete).
  bool Repair = false;
  bool PreDownload = false;
};

class FDemoDrive : public eng::Tickable {
 public:
  FDemoDrive(UZelanGameInstance& GameInstance, FDemoDriveOptions Options);
  void tick(float DeltaSeconds) override;

  // 0 once the game ran; 1 with Reason() after a failure; -1 while driving.
  int Result() const { return Result_; }
  const std::string& Reason() const { return Reason_; }

 private:
  using Clock = std::chrono::steady_clock;
  double Seconds() const;
  void Finish(int Result, const std::string& Reason);
  // Clicks `W` through hit-testing; false (and a line naming the cover) when it is covered.
  bool Click(eng::ui::Viewport& Viewport, eng::ui::Widget& W);
  eng::ui::Widget* FindByName(eng::ui::Viewport& Viewport, const char* Name) const;
  void ShowProgress();
  int GameRecordLines() const;

  UZelanGameInstance& GameInstance_;
  FDemoDriveOptions Options_;
  Clock::time_point Start_ = Clock::now();
  int Result_ = -1;
  std::string Reason_;
  int LastPage_ = -1;
  double LastClickAt_ = -100;
  int ClicksOnPage_ = 0;  // clicks since the page last changed
  // The errand before the start.
  enum class EErrand {
    None,            // nothing (left) to do before the start
    Repair,          // the repair is to be asked for
    Repairing,       // asked for; done when page 1 shows again with no check running
    PreDownload,     // the pre-download is to be asked for
    PreDownloading,  // asked for; done when the subsystem has it complete
  };
  EErrand Errand_ = EErrand::None;
  // Runs the errand on page 1; true while it keeps the drive from starting the game.
  bool RunErrand(eng::ui::Viewport& Viewport);
  std::string LastTip_;
  int InitialGameRuns_ = -1;
  bool Screenshot_ = false;
  bool ProgressLine_ = false;
  double LineAt_ = -1;  // when the progress line was last written
  double SpeedSampleAt_ = 0;
  int64_t SpeedSampleBytes_ = 0;
  double BytesPerSecond_ = 0;
};
