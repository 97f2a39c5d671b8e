/*
 * Measures and arranges the single child: padding is added to the child's desired size when
 * measuring, and taken off the given rectangle before alignment when arranging.
 */
#include "engine/ui/ContentWidget.h"

#include <algorithm>

namespace eng::ui {

Rect inset(const Rect& r, const Margin& m) {
  return Rect{r.x + m.left, r.y + m.top, std::max(0.f, r.w - m.left - m.right),
              std::max(0.f, r.h - m.top - m.bottom)};
}

Rect alignInside(const Rect& area, Vec2 desired, HAlign h, VAlign v) {
  Rect out = area;
  if (h != HAlign::Fill) {
    // A child larger than the area is cut to it, so it never starts before the area. With width
    // 100 and desired 40, x moves by 30 when centred and by 60 when right-aligned.
    out.w = std::min(desired.x, area.w);
    if (h == HAlign::Center) out.x = area.x + (area.w - out.w) / 2.f;
    if (h == HAlign::Right) out.x = area.x + area.w - out.w;
  }
  if (v != VAlign::Fill) {
    out.h = std::min(desired.y, area.h);
    if (v == VAlign::Center) out.y = area.y + (area.h - out.h) / 2.f;
    if (v == VAlign::Bottom) out.y = area.y + area.h - out.h;
  }
  return out;
}

ContentSlot* ContentWidget::setContent(std::shared_ptr<Widget> child) {
  // The old child goes first, since maxChildren() allows just one.
  clearChildren();
  return static_cast<ContentSlot*>(addChild(std::move(child)));
}

Vec2 ContentWidget::desiredSize() const {
  Widget* c = getContent();
  if (!c || c->visibility() == Visibility::Collapsed) return {};
  Vec2 d = c->desiredSize();
  const Margin& m = contentSlot()->padding;
  return {d.x + m.left + m.right, d.y + m.top + m.bottom};
}

void ContentWidget::arrangeChildren(const Rect& r) {
  Widget* c = getContent();
  if (!c) return;
  const ContentSlot* s = contentSlot();
  c->arrange(alignInside(inset(r, s->padding), c->desiredSize(), s->hAlign, s->vAlign));
}

}  // namespace eng::ui
