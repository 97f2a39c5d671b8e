/*
 * Each handler translates one Qt event, then passes it to the host's viewport (painting and input)
 * or to the window system (close, move, activation, minimise, map). Input handlers run the
 * viewport first and then request a repaint with update(), which Qt carries out later through
 * paintEvent. The scale set by setContentSize links the two directions: painting multiplies by it
 * and pointer input divides by it, so both must use the same value.
 */
#include "engine/ui/qt/QtGameWindow.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "engine/ui/UiHost.h"
#include "engine/ui/qt/QtPainter.h"
#include "engine/ui/qt/QtWindowSystem.h"

namespace eng::ui::qt {

namespace {
// At scale 0.5, a press at widget position (300, 120) becomes layout position (600, 240). The
// division relies on setContentSize keeping the scale above zero.
Vec2 eventPos(const QMouseEvent* e, float scale) {
  QPointF p = e->position() / scale;
  return Vec2{static_cast<float>(p.x()), static_cast<float>(p.y())};
}

// On false, `out` stays unwritten, so callers must return before reading it.
bool button(const QMouseEvent* e, MouseButton& out) {
  switch (e->button()) {
    case Qt::LeftButton:
      out = MouseButton::Left;
      return true;
    case Qt::RightButton:
      out = MouseButton::Right;
      return true;
    case Qt::MiddleButton:
      out = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}

// Letters and digits map to Unknown, which sends them down the text path in keyPressEvent.
Key keyOf(int k) {
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return Key::Enter;
    case Qt::Key_Escape:
      return Key::Escape;
    case Qt::Key_Tab:
      return Key::Tab;
    case Qt::Key_Backspace:
      return Key::Backspace;
    case Qt::Key_Delete:
      return Key::Delete;
    case Qt::Key_Left:
      return Key::Left;
    case Qt::Key_Right:
      return Key::Right;
    case Qt::Key_Up:
      return Key::Up;
    case Qt::Key_Down:
      return Key::Down;
    case Qt::Key_Home:
      return Key::Home;
    case Qt::Key_End:
      return Key::End;
    default:
      return Key::Unknown;
  }
}
}  // namespace

QtGameWindow::QtGameWindow(QtWindowSystem& ws, UiHost& host, WindowHandle handle, int width,
                           int height)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      ws_(ws),
      host_(host),
      handle_(handle) {
  setFixedSize(width, height);
  // Without tracking, Qt reports moves only while a button is held, and hover would not follow the
  // pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtGameWindow::setContentSize(int width, int height, float scale) {
  // Zero, negative and NaN scales all fail the comparison and become 1.
  scale_ = scale > 0.f ? scale : 1.f;
  // A 1344 x 642 layout at 0.75 gives 1008 x 482, as 481.5 rounds up. QtHost::openGameWindow
  // rounds the same way, which keeps both sizes equal.
  setFixedSize(static_cast<int>(std::lround(width * scale_)),
               static_cast<int>(std::lround(height * scale_)));
}

void QtGameWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Filled before scaling, so the rectangle is in widget units and reaches the edges.
  p.fillRect(rect(), QColor(18, 20, 24));
  if (scale_ != 1.f) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale_, scale_);
  }
  QtPainter painter(p);
  host_.viewport().paint(painter);
}

void QtGameWindow::mousePressEvent(QMouseEvent* e) {
  MouseButton b;
  if (!button(e, b)) return;
  Viewport& vp = host_.viewport();
  const Vec2 p = eventPos(e, scale_);
  const bool handled = vp.mouseDown(p, b);
  if (!handled && b == MouseButton::Left) {
    if (auto drag = host_.windowDragWidget()) {
      // The path is searched, not just its end, so an unhandled press on a child of the drag
      // widget also counts.
      auto path = vp.hitTestPath(p);
      if (std::find(path.begin(), path.end(), drag.get()) != path.end()) host_.beginWindowDrag();
    }
  }
  update();
}

void QtGameWindow::mouseReleaseEvent(QMouseEvent* e) {
  MouseButton b;
  if (!button(e, b)) return;
  host_.viewport().mouseUp(eventPos(e, scale_), b);
  update();
}

void QtGameWindow::mouseMoveEvent(QMouseEvent* e) {
  host_.viewport().mouseMove(eventPos(e, scale_));
  update();
}

void QtGameWindow::leaveEvent(QEvent*) {
  host_.viewport().mouseLeave();
  update();
}

void QtGameWindow::keyPressEvent(QKeyEvent* e) {
  Viewport& vp = host_.viewport();
  KeyEvent k{keyOf(e->key()), (e->modifiers() & Qt::ShiftModifier) != 0,
             (e->modifiers() & Qt::ControlModifier) != 0};
  bool handled = k.key != Key::Unknown && vp.keyDown(k);
  // Control combinations never arrive as typed text.
  if (!handled && !e->text().isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
    // The string_view points into this array, which must outlive the keyChar call.
    QByteArray utf8 = e->text().toUtf8();
    handled = vp.keyChar(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  }
  if (!handled) QWidget::keyPressEvent(e);
  update();
}

void QtGameWindow::closeEvent(QCloseEvent* e) {
  // The program decides through its window procedure; the widget itself stays.
  e->ignore();
  ws_.sendMessage(handle_, win::WM_CLOSE, 0, 0);
}

void QtGameWindow::moveEvent(QMoveEvent*) {
  ws_.widgetMoved(handle_, x(), y());
}

// Spontaneous show and hide events come from the window system (the desktop mapped or unmapped
// the window); the program's own showWindow() calls send non-spontaneous ones.
void QtGameWindow::showEvent(QShowEvent* e) {
  if (e->spontaneous()) ws_.onWindowMappedByDesktop(handle_, true);
  QWidget::showEvent(e);
}

void QtGameWindow::hideEvent(QHideEvent* e) {
  // The non-spontaneous case is left out because QtHost::requestRepaint stops painting a window
  // marked as unmapped by the desktop.
  if (e->spontaneous()) ws_.onWindowMappedByDesktop(handle_, false);
  QWidget::hideEvent(e);
}

void QtGameWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange) ws_.widgetActivated(handle_, isActiveWindow());
  if (e->type() == QEvent::WindowStateChange) {
    // Other state changes, such as maximising, also get here and may report an unchanged value.
    ws_.onWindowMinimizedByDesktop(handle_, isMinimized());
  }
  QWidget::changeEvent(e);
}

}  // namespace eng::ui::qt
