/*
 * Draws a fixed square at the left edge, centred vertically, and lays the content out to its
 * right. A left press arms the widget through pressed_; the release toggles it only when armed,
 * still inside the rectangle, enabled and visible. The new state is stored before the broadcast,
 * so a handler that reads the box sees it.
 */
#include "engine/ui/CheckBox.h"

#include <algorithm>
#include <memory>

#include "engine/ui/Painter.h"

namespace eng::ui {

namespace {
constexpr float kBox = 16.f;
}

Vec2 CheckBox::desiredSize() const {
  Vec2 d = ContentWidget::desiredSize();
  // The gap of 6 counts only when the content has width: content 40 wide gives 62, none gives 16.
  return {d.x + kBox + (d.x > 0.f ? 6.f : 0.f), std::max(d.y, kBox)};
}

void CheckBox::paint(Painter& p) const {
  const Rect& g = geometry();
  Rect box{g.x, g.y + (g.h - kBox) / 2.f, kBox, kBox};
  Color frame = isEnabledInTree() ? Color{220, 220, 220, 255} : Color{120, 120, 120, 255};
  p.drawRect(box, frame, 1.5f);
  if (state_ == CheckBoxState::Checked) {
    p.drawLine({box.x + 3.f, box.y + 8.f}, {box.x + 7.f, box.y + 12.f}, frame, 2.f);
    p.drawLine({box.x + 7.f, box.y + 12.f}, {box.x + 13.f, box.y + 4.f}, frame, 2.f);
  } else if (state_ == CheckBoxState::Undetermined) {
    p.fillRect(Rect{box.x + 4.f, box.y + 7.f, 8.f, 2.f}, frame);
  }
}

void CheckBox::arrangeChildren(const Rect& r) {
  // The content sits to the right of the box.
  Widget* c = getContent();
  if (!c) return;
  Rect area{r.x + kBox + 6.f, r.y, std::max(0.f, r.w - kBox - 6.f), r.h};
  const ContentSlot* s = contentSlot();
  c->arrange(alignInside(inset(area, s->padding), c->desiredSize(), s->hAlign, s->vAlign));
}

bool CheckBox::onMouseButtonDown(const PointerEvent& e) {
  if (e.button != MouseButton::Left) return false;
  pressed_ = true;
  return true;
}

bool CheckBox::onMouseButtonUp(const PointerEvent& e) {
  if (e.button != MouseButton::Left || !pressed_) return false;
  pressed_ = false;
  if (!geometry().contains(e.position) || !isEnabledInTree() || !isVisibleInTree()) return true;
  // Keeps the box alive until the broadcast returns, as a handler may drop the last other
  // reference.
  auto keep = shared_from_this();
  state_ = state_ == CheckBoxState::Checked ? CheckBoxState::Unchecked : CheckBoxState::Checked;
  OnCheckStateChanged.broadcast(state_ == CheckBoxState::Checked);
  return true;
}

}  // namespace eng::ui
