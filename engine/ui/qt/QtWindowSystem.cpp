/*
 * Carries out the window system's native hooks with Qt objects and reports what the desktop does
 * back to the base class. nativeCreate() files a widget under its handle, and the later window
 * hooks look it up there and do nothing for an unknown handle. In the other direction, moves and
 * resizes correct the recorded rectangle, while activation, tray clicks and menu choices are
 * passed to the base class's handlers.
 */
#include "engine/ui/qt/QtWindowSystem.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "engine/ui/Texture2D.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/qt/QtGameWindow.h"

namespace eng::ui::qt {

namespace {
QIcon iconOf(const std::shared_ptr<Texture2D>& t) {
  // The null icon tells nativeTrayIcon() to look for another picture.
  if (!t || t->isEmpty()) return QIcon();
  QImage img(t->bgra().data(), t->width(), t->height(), t->width() * 4, QImage::Format_ARGB32);
  return QIcon(QPixmap::fromImage(img.copy()));
}
}  // namespace

QtWindowSystem::QtWindowSystem(UiHost& host) : host_(host) {}

QtWindowSystem::~QtWindowSystem() {
  // Tray icons and the menu go first because their slots call into this object. The map holds the
  // widgets as raw pointers, so they are deleted by hand.
  trays_.clear();
  menu_.reset();
  for (auto& [h, w] : widgets_) delete w;
  widgets_.clear();
}

QWidget* QtWindowSystem::widget(WindowHandle h) const {
  auto it = widgets_.find(h);
  return it == widgets_.end() ? nullptr : it->second;
}

CursorPoint QtWindowSystem::getCursorPos() const {
  QPoint p = QCursor::pos();
  return CursorPoint{p.x(), p.y()};
}

bool QtWindowSystem::isLeftMouseButtonDown() const {
  // Qt answers from the input events it has handled so far; it does not ask the device.
  return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

bool QtWindowSystem::isTrayAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtWindowSystem::widgetMoved(WindowHandle h, int x, int y) {
  if (WindowState* s = state(h)) {
    const int w = s->rect.right - s->rect.left;
    const int hh = s->rect.bottom - s->rect.top;
    // Right and bottom are absolute, so they have to move along: (10, 10, 110, 60) moved to (30,
    // 40) becomes (30, 40, 130, 90). Only the record changes; calling the widget here would echo
    // the desktop's move back to it.
    s->rect = WindowRect{x, y, x + w, y + hh};
  }
}

void QtWindowSystem::widgetResized(WindowHandle h, int width, int height) {
  if (WindowState* s = state(h)) {
    // The top-left corner stays, so a resize never changes the recorded position.
    s->rect.right = s->rect.left + width;
    s->rect.bottom = s->rect.top + height;
  }
}

void QtWindowSystem::widgetActivated(WindowHandle h, bool active) {
  // The base class hears of the change before the host's listeners do. Losing activation is not
  // broadcast to them.
  onWindowActivated(h, active);
  if (active) host_.OnWindowActivated.broadcast();
}

void QtWindowSystem::nativeCreate(WindowHandle h, const WindowState& s) {
  auto* w =
      new QtGameWindow(*this, host_, h, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top);
  w->setWindowTitle(QString::fromStdString(s.title));
  w->move(s.rect.left, s.rect.top);
  // Nothing here shows the widget; that is left to nativeShow().
  widgets_[h] = w;
}

void QtWindowSystem::nativeDestroy(WindowHandle h) {
  auto it = widgets_.find(h);
  if (it == widgets_.end()) return;
  delete it->second;
  widgets_.erase(it);
}

void QtWindowSystem::nativeShow(WindowHandle h, const WindowState& s, int cmd) {
  QWidget* w = widget(h);
  if (!w) return;
  // Restoring also raises the window and asks for the focus, while SW_SHOW only makes it visible.
  // Unknown commands change nothing.
  switch (cmd) {
    case win::SW_HIDE:
      w->hide();
      break;
    case win::SW_MINIMIZE:
    case win::SW_SHOWMINIMIZED:
      w->showMinimized();
      break;
    case win::SW_RESTORE:
    case win::SW_SHOWNORMAL:
      w->showNormal();
      w->raise();
      w->activateWindow();
      break;
    case win::SW_SHOW:
      w->show();
      break;
    default:
      break;
  }
}

void QtWindowSystem::nativeMove(WindowHandle h, const WindowState& s) {
  if (QWidget* w = widget(h)) w->move(s.rect.left, s.rect.top);
}

void QtWindowSystem::nativeForeground(WindowHandle h) {
  if (QWidget* w = widget(h)) {
    w->raise();
    // raise() changes the stacking and activateWindow() asks for the keyboard focus, which the
    // window manager may refuse.
    w->activateWindow();
  }
}

bool QtWindowSystem::nativeTrayIcon(uint32_t message, const NotifyIconData& d) {
  // Deleting an id that has no icon also counts as success.
  if (message == win::NIM_DELETE) {
    trays_.erase(d.uID);
    return true;
  }
  // Any message other than a delete creates the icon on first sight of its id and changes it
  // afterwards. The click handler is connected only at creation; connecting on each change would
  // report one click several times.
  auto& icon = trays_[d.uID];
  if (!icon) {
    icon = std::make_unique<QSystemTrayIcon>();
    // Copied because the handler runs long after d has gone out of reach.
    const uint32_t id = d.uID;
    QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                     [this, id](QSystemTrayIcon::ActivationReason r) {
                       switch (r) {
                         case QSystemTrayIcon::Trigger:
                         case QSystemTrayIcon::DoubleClick:
                           onTrayActivated(id, TrayClick::Left);
                           break;
                         case QSystemTrayIcon::Context:
                           onTrayActivated(id, TrayClick::Right);
                           break;
                         default:
                           break;
                       }
                     });
  }
  // The flags say which fields of d count, so an update of the tip alone keeps the present
  // picture. The picture is the given one, else the window's icon, else a plain square.
  if (d.uFlags & win::NIF_ICON) {
    QIcon qi = iconOf(d.hIcon);
    if (qi.isNull()) {
      if (QWidget* w = widget(d.hWnd)) qi = w->windowIcon();
    }
    if (qi.isNull()) {
      // A tray entry needs some picture; a plain square until the program gives its icon.
      QPixmap plain(16, 16);
      plain.fill(QColor(64, 156, 255));
      qi = QIcon(plain);
    }
    icon->setIcon(qi);
  }
  if (d.uFlags & win::NIF_TIP) icon->setToolTip(QString::fromStdString(d.szTip));
  // Comes after the picture and the tip so that a new entry appears complete.
  icon->show();
  return true;
}

bool QtWindowSystem::nativeTrackPopupMenu(MenuHandle menu, const MenuState& m, int x, int y) {
  // popup() returns at once, so the menu has to live in a member until the user chooses. Opening
  // another menu deletes the previous one.
  menu_ = std::make_unique<QMenu>();
  for (const MenuItem& item : m.items) {
    QAction* a = menu_->addAction(QString::fromStdString(item.text));
    // The action captures the handle and the id by value, as m need not exist any more when the
    // user clicks.
    const uint32_t id = item.id;
    QObject::connect(a, &QAction::triggered, [this, menu, id] { onMenuItemChosen(menu, id); });
  }
  menu_->popup(QPoint(x, y));
  // True means the menu was opened; the choice arrives later through onMenuItemChosen().
  return true;
}

}  // namespace eng::ui::qt
