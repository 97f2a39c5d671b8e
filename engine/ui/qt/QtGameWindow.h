// QtGameWindow: the QWidget of one top-level window. It paints the host's viewport with
// QtPainter and feeds mouse, wheel-less pointer and keyboard events into the viewport's
// hit-testing; a left press that no widget handles inside the host's drag widget starts a system
// move of the window. Closing it (Alt+F4, the window manager) sends WM_CLOSE to the window's
// procedure. A window that would not fit its screen is drawn at a content scale below 1
// (setContentSize): the viewport keeps its layout size, the painting is scaled down and the
// pointer positions are scaled up into layout coordinates. Main thread only.
#pragma once

#include <QWidget>

#include "engine/ui/WindowSystem.h"

namespace eng::ui {
class UiHost;
}

namespace eng::ui::qt {

class QtWindowSystem;

class QtGameWindow : public QWidget {
 public:
  QtGameWindow(QtWindowSystem& ws, UiHost& host, WindowHandle handle, int width, int height);

  WindowHandle handle() const { return handle_; }
  // Fixes the widget to the layout size times `scale` (1 draws the layout as it is).
  void setContentSize(int width, int height, float scale);
  float contentScale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QtWindowSystem& ws_;
  UiHost& host_;
  WindowHandle handle_;
  float scale_ = 1.f;
};

}  // namespace eng::ui::qt
