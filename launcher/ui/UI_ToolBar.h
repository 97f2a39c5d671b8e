// UUI_ToolBar: the title bar of the borderless launcher window: drag the window, minimise it,
// close it.
//
// Dragging: a left press on the bar first asks the UI host to let the window manager move the
// window (the desktop's own move, which works everywhere, also where a program may not place
// its windows); when the host cannot, the bar moves the window itself: from the press on, every
// tick moves the main window by the cursor's travel since the last tick, for as long as the left
// button is held or the cursor stays on the bar, and the drag ends on the first tick with the
// button up and the cursor outside.
//
// Threads: main thread only. The main window's tree owns the bar; it lives as long as the
// window.
#pragma once

#include <memory>

#include "engine/ui/WindowSystem.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class CanvasPanel;
}

class UUI_ToolBar : public UUI_Base {
 public:
  UUI_ToolBar();

  // Content event: the settings panel saved a language; the bar shows the current one again.
  virtual void ResetCurrentLanguage() {}
  // Asks the main window to close (the close choice of the main window decides what happens).
  void Close() override;
  // Moves the launcher's main window by (dx, dy) pixels, keeping its size and z-order.
  static void MoveMainWindow(float Dx, float Dy);

  bool IsDragging() const { return bDragging; }

  bool onMouseButtonDown(const eng::ui::PointerEvent& Event) override;
  bool onMouseButtonUp(const eng::ui::PointerEvent& Event) override;
  bool onMouseMove(const eng::ui::PointerEvent& Event) override;

 protected:
  void nativeConstruct() override;
  void nativeTick(float DeltaSeconds) override;
  // Bound to the game instance's OnApplySettingsEvent; the bar has nothing to refresh.
  void OnApplySettings() {}
  // Minimises the active window.
  void RequestMinimize();

  std::shared_ptr<eng::ui::CanvasPanel> Group_LanguageChange;  // content's language area

 private:
  bool bDragging = false;
  eng::ui::CursorPoint LastCursorPos;
};
