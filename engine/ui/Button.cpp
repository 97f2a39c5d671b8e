/*
 * Turns left-button and hover events into state flags and broadcasts, and picks the fill colour
 * from those flags. A click needs a press that this button took first, then a release inside its
 * rectangle.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <memory>

#include "engine/ui/Painter.h"

namespace eng::ui {

Vec2 Button::desiredSize() const {
  Vec2 d = ContentWidget::desiredSize();
  return {std::max(d.x, 16.f), std::max(d.y, 16.f)};
}

void Button::paint(Painter& p) const {
  // Disabled wins over pressed, and pressed over hovered.
  Color c = !isEnabledInTree() ? style_.disabled
            : pressed_         ? style_.pressed
            : hovered_         ? style_.hovered
                               : style_.normal;
  p.fillRect(geometry(), c);
}

bool Button::onMouseButtonDown(const PointerEvent& e) {
  if (e.button != MouseButton::Left) return false;
  pressed_ = true;
  OnPressed.broadcast();
  return true;
}

bool Button::onMouseButtonUp(const PointerEvent& e) {
  if (e.button != MouseButton::Left || !pressed_) return false;
  // A handler may destroy the button (a panel that closes itself).
  auto keep = shared_from_this();
  pressed_ = false;
  // Worked out before OnReleased runs, so a handler that moves, hides or disables the button does
  // not cancel this click.
  const bool inside = geometry().contains(e.position) && isEnabledInTree() && isVisibleInTree();
  OnReleased.broadcast();
  if (inside) OnClicked.broadcast();
  return true;
}

void Button::onMouseEnter(const PointerEvent&) {
  hovered_ = true;
  OnHovered.broadcast();
}

void Button::onMouseLeave() {
  hovered_ = false;
  OnUnhovered.broadcast();
}

}  // namespace eng::ui
