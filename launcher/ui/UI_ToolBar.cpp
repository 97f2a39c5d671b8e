/*
 * Turns mouse presses, ticks and button clicks on the bar into moves, minimising and close
 * requests for the launcher window. A left press either hands the move to the host or records the
 * cursor position and sets bDragging; from then on nativeTick shifts the window through
 * MoveMainWindow, so mouse-move events play no part in the drag. bDragging and LastCursorPos are
 * the state that press, release and tick share.
 */
#include "launcher/ui/UI_ToolBar.h"

#include "engine/ui/CanvasPanel.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/UI_MainUI.h"

UUI_ToolBar::UUI_ToolBar() {
  bindWidgetOptional(Group_LanguageChange, "Group_LanguageChange");
}

void UUI_ToolBar::nativeConstruct() {
  UUI_Base::nativeConstruct();
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) {
    Instance->OnApplySettingsEvent.addWeak(shared_from_this(), [this] { OnApplySettings(); });
  }
}

bool UUI_ToolBar::onMouseButtonDown(const eng::ui::PointerEvent& Event) {
  const bool bHandled = UUI_Base::onMouseButtonDown(Event);
  if (Event.button != eng::ui::MouseButton::Left) return bHandled;
  // The desktop's own move where the host offers it; the press is then taken, so the host does
  // not start a second one.
  if (eng::ui::UiHost* Host = eng::ui::UiHost::get(); Host && Host->beginWindowDrag()) {
    return true;
  }
  // Set together: the first tick measures travel from this position, so a stale one would make the
  // window jump.
  if (eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get()) {
    bDragging = true;
    LastCursorPos = Windows->getCursorPos();
  }
  return bHandled;
}

bool UUI_ToolBar::onMouseButtonUp(const eng::ui::PointerEvent& Event) {
  bDragging = false;
  return UUI_Base::onMouseButtonUp(Event);
}

bool UUI_ToolBar::onMouseMove(const eng::ui::PointerEvent& Event) {
  return UUI_Base::onMouseMove(Event);
}

void UUI_ToolBar::nativeTick(float DeltaSeconds) {
  UUI_Base::nativeTick(DeltaSeconds);
  if (!bDragging || !getGameInstance()) return;
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  const eng::ui::WindowHandle Window = UZelanGameInstance::GetGameWindow();
  if (!Windows) return;
  const eng::ui::CursorPoint Cursor = Windows->getCursorPos();
  // The bar's rectangle on the screen: its place in the window moved by the window's origin.
  eng::ui::WindowRect Frame;
  // Stays false when the window's rectangle can't be read; the drag then lasts only while the
  // button is down.
  bool bOnBar = false;
  if (Window && Windows->getWindowRect(Window, Frame)) {
    const eng::ui::Rect Bar = geometry();
    // A bar at (0, 0) sized 800 x 40 in a window at (100, 50) covers screen x 100 to 900 and y 50
    // to 90, so a cursor at (500, 70) is on it.
    bOnBar = eng::ui::Rect{Bar.x + Frame.left, Bar.y + Frame.top, Bar.w, Bar.h}.contains(
        eng::ui::Vec2{float(Cursor.x), float(Cursor.y)});
  }
  // The button state is asked for here as well, so a drag can end without onMouseButtonUp having
  // run.
  if (bOnBar || Windows->isLeftMouseButtonDown()) {
    MoveMainWindow(float(Cursor.x - LastCursorPos.x), float(Cursor.y - LastCursorPos.y));
    // Without this step the same travel would be applied again on the next tick.
    LastCursorPos = Cursor;
  } else {
    bDragging = false;
  }
}

void UUI_ToolBar::MoveMainWindow(float Dx, float Dy) {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  const eng::ui::WindowHandle Window = UZelanGameInstance::GetGameWindow();
  if (!Windows || !Window) return;
  eng::ui::WindowRect Frame;
  if (!Windows->getWindowRect(Window, Frame)) return;
  Windows->setWindowPos(Window, static_cast<int>(Frame.left + Dx),
                        static_cast<int>(Frame.top + Dy));
}

void UUI_ToolBar::RequestMinimize() {
  eng::ui::WindowSystem* Windows = eng::ui::WindowSystem::get();
  if (!Windows) return;
  if (const eng::ui::WindowHandle Active = Windows->getActiveWindow()) {
    Windows->showWindow(Active, eng::ui::win::SW_MINIMIZE);
  }
}

// Forwards the request without calling UUI_Base::Close, so the bar itself stays if the main window
// doesn't close.
void UUI_ToolBar::Close() {
  if (auto MainUI = eng::ui::findFirstLiveWidget<UUI_MainUI>()) MainUI->RequestCloseLauncher();
}
