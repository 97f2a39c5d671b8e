// What the launcher's shell asks of its main window widget.
//
// The main window's native class (a user widget) implements this interface; the shell never
// names that class and finds the window as the first live user widget that implements it, so a
// launcher without a main window (headless tests, a failed widget creation) simply has none.
//
// A game start is asynchronous: it first waits for a check-mode version check. When the start
// ends in a tip instead of a running game (an update was found, the game could not be started),
// the main window tells the game instance through NotifyGameStartEndedInTip(), and a start that
// was a restart request of the game brings the hidden window back so the user sees the tip.
//
// Threads: main thread only. Ownership: the viewport owns the widget; callers hold it only for
// the duration of a call.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/WidgetClass.h"

class IZelanMainWindow {
 public:
  virtual ~IZelanMainWindow() = default;
  // Requests a game start as the start button does.
  virtual void StartGame() = 0;
  // Shows the game logo of the current language.
  virtual void UpdateGameLogo() = 0;
  // Shows a notice of the program to the user as a tip (an unwritable folder, settings that
  // could not be saved: engine/ui/UserNotices.h). A window without tips logs it instead.
  virtual void ShowUserNotice(const std::string& Text) {
    ZL_LOG(LogTemp, Warning, "Notice for the user (no tips in this window): %s", Text);
  }
  // The close of the window (its own close button, the desktop's close request): asks or closes
  // as the user chose.
  virtual void RequestCloseLauncher() = 0;
};

// The first live user widget that is a main window, or null.
inline std::shared_ptr<IZelanMainWindow> FindZelanMainWindow() {
  return eng::ui::findFirstLiveWidget<IZelanMainWindow>();
}
