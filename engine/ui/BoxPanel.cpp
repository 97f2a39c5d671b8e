/*
 * Measures and places children in a row or column, with one code path for both directions.
 * desiredSize() adds up lengths along the axis and takes the largest across it; arrangeChildren()
 * makes one pass to total the fixed space and fill weights, and a second to place each child.
 */
#include "engine/ui/BoxPanel.h"

#include <algorithm>

#include "engine/ui/ContentWidget.h"

namespace eng::ui {

Vec2 BoxPanel::desiredSize() const {
  Vec2 d;
  for (auto& base : slots_) {
    auto* s = static_cast<BoxSlot*>(base.get());
    if (s->content()->visibility() == Visibility::Collapsed) continue;
    Vec2 c = s->content()->desiredSize();
    // Fill slots count with their child's desired size here; fillValue matters only when
    // arranging.
    float w = c.x + s->padding.left + s->padding.right;
    float h = c.y + s->padding.top + s->padding.bottom;
    if (vertical_) {
      d.x = std::max(d.x, w);
      d.y += h;
    } else {
      d.x += w;
      d.y = std::max(d.y, h);
    }
  }
  return d;
}

void BoxPanel::arrangeChildren(const Rect& r) {
  const float total = vertical_ ? r.h : r.w;
  float fixed = 0.f;
  float fillSum = 0.f;
  for (auto& base : slots_) {
    auto* s = static_cast<BoxSlot*>(base.get());
    if (s->content()->visibility() == Visibility::Collapsed) continue;
    const Margin& m = s->padding;
    fixed += vertical_ ? m.top + m.bottom : m.left + m.right;
    if (s->sizeRule == SizeRule::Fill) {
      fillSum += std::max(0.f, s->fillValue);
    } else {
      Vec2 c = s->content()->desiredSize();
      fixed += vertical_ ? c.y : c.x;
    }
  }
  // Clamped at zero: when the fixed parts overflow the box, Fill slots get no length.
  const float spare = std::max(0.f, total - fixed);
  float pos = vertical_ ? r.y : r.x;
  for (auto& base : slots_) {
    auto* s = static_cast<BoxSlot*>(base.get());
    Widget* c = s->content();
    if (c->visibility() == Visibility::Collapsed) {
      // A collapsed child gets an empty rectangle at the current position, replacing its earlier
      // one.
      c->arrange(Rect{vertical_ ? r.x : pos, vertical_ ? pos : r.y, 0.f, 0.f});
      continue;
    }
    const Margin& m = s->padding;
    Vec2 desired = c->desiredSize();
    // With 100 total, 40 fixed and fill values 1 and 2, the spare 60 splits into 20 and 40.
    float len = s->sizeRule == SizeRule::Fill
                    ? (fillSum > 0.f ? spare * std::max(0.f, s->fillValue) / fillSum : 0.f)
                    : (vertical_ ? desired.y : desired.x);
    Rect cell;
    if (vertical_) {
      pos += m.top;
      cell = Rect{r.x + m.left, pos, std::max(0.f, r.w - m.left - m.right), len};
      pos += len + m.bottom;
      c->arrange(alignInside(cell, desired, s->hAlign, VAlign::Fill));
    } else {
      pos += m.left;
      cell = Rect{pos, r.y + m.top, len, std::max(0.f, r.h - m.top - m.bottom)};
      pos += len + m.right;
      c->arrange(alignInside(cell, desired, HAlign::Fill, s->vAlign));
    }
  }
}

}  // namespace eng::ui
