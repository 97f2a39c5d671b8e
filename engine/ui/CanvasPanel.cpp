/*
 * Places each child from its slot's anchors, offsets and alignment, one axis at a time. Arranging
 * walks slots_ as stored, while arrangedChildren() hands the children out by zOrder, so zOrder
 * changes that list and not the positions. The static casts rely on makeSlot() creating
 * CanvasPanelSlot objects.
 */
#include "engine/ui/CanvasPanel.h"

#include <algorithm>

namespace eng::ui {

CanvasPanelSlot* CanvasPanel::addChildAt(std::shared_ptr<Widget> child, Rect r) {
  CanvasPanelSlot* s = addChildToCanvas(std::move(child));
  if (s) {
    s->setPosition({r.x, r.y});
    s->setSize({r.w, r.h});
  }
  return s;
}

Vec2 CanvasPanel::desiredSize() const {
  // The extent of the point-anchored children, as a designer canvas would report it.
  Vec2 d;
  for (auto& base : slots_) {
    auto* s = static_cast<CanvasPanelSlot*>(base.get());
    if (s->content()->visibility() == Visibility::Collapsed) continue;
    Vec2 size = s->autoSize ? s->content()->desiredSize() : s->size();
    d.x = std::max(d.x, s->offsets.left + size.x);
    d.y = std::max(d.y, s->offsets.top + size.y);
  }
  return d;
}

void CanvasPanel::arrangedChildren(std::vector<Widget*>& out) const {
  std::vector<const CanvasPanelSlot*> order;
  for (auto& s : slots_) order.push_back(static_cast<const CanvasPanelSlot*>(s.get()));
  std::stable_sort(
      order.begin(), order.end(),
      [](const CanvasPanelSlot* a, const CanvasPanelSlot* b) { return a->zOrder < b->zOrder; });
  for (auto* s : order) out.push_back(s->content());
}

namespace {
// One axis: returns {start, length} of the child.
std::pair<float, float> placeAxis(float pStart, float pLen, float aMin, float aMax, float off0,
                                  float off1, float desired, bool autoSize, float align) {
  if (aMin == aMax) {
    float len = autoSize ? desired : off1;
    // Anchor 0.5 in a parent 200 long that starts at 0, with off0 10, length 40 and align 0.5,
    // gives 100 + 10 - 20 = 90.
    return {pStart + aMin * pLen + off0 - align * len, len};
  }
  float start = pStart + aMin * pLen + off0;
  float end = pStart + aMax * pLen - off1;
  // Offsets wider than the anchored span give length 0, not a negative one: a span of 100 with
  // offsets 70 and 50 has start 70 and end 50.
  return {start, std::max(0.f, end - start)};
}
}  // namespace

void CanvasPanel::arrangeChildren(const Rect& r) {
  for (auto& base : slots_) {
    auto* s = static_cast<CanvasPanelSlot*>(base.get());
    Vec2 desired = s->autoSize ? s->content()->desiredSize() : Vec2{};
    auto [x, w] = placeAxis(r.x, r.w, s->anchors.min.x, s->anchors.max.x, s->offsets.left,
                            s->offsets.right, desired.x, s->autoSize, s->alignment.x);
    auto [y, h] = placeAxis(r.y, r.h, s->anchors.min.y, s->anchors.max.y, s->offsets.top,
                            s->offsets.bottom, desired.y, s->autoSize, s->alignment.y);
    s->content()->arrange(Rect{x, y, w, h});
  }
}

}  // namespace eng::ui
