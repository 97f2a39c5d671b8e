// CanvasPanel: children placed freely by anchors, offsets, alignment and z-order.
//
// A slot with point anchors (min == max on an axis) takes its position from offsets.left/top and
// its size from offsets.right/bottom (or the child's desired size with autoSize); stretched
// anchors keep offsets.left/right (top/bottom) as distances from the anchor lines. The alignment
// is the pivot of the child in fractions of its size. Children paint and hit-test in z-order
// (higher on top), equal z-orders in the order they were added. A canvas is
// SelfHitTestInvisible by default. Main thread only.
#pragma once

#include <memory>

#include "engine/ui/Widget.h"

namespace eng::ui {

class CanvasPanelSlot : public PanelSlot {
 public:
  Anchors anchors;  // default: top-left point
  Margin offsets;   // point anchors: x, y, width, height
  Vec2 alignment;   // pivot, 0..1 of the child's size
  bool autoSize = false;
  int zOrder = 0;

  void setPosition(Vec2 p) {
    offsets.left = p.x;
    offsets.top = p.y;
  }
  void setSize(Vec2 s) {
    offsets.right = s.x;
    offsets.bottom = s.y;
  }
  Vec2 position() const { return {offsets.left, offsets.top}; }
  Vec2 size() const { return {offsets.right, offsets.bottom}; }
};

class CanvasPanel : public PanelWidget {
 public:
  static constexpr const char* kStaticKind = "CanvasPanel";
  // Panels take no hits themselves by default; their children do.
  explicit CanvasPanel(std::string name = {}) : PanelWidget(std::move(name)) {
    setVisibility(Visibility::SelfHitTestInvisible);
  }
  const char* kind() const override { return kStaticKind; }

  CanvasPanelSlot* addChildToCanvas(std::shared_ptr<Widget> child) {
    return static_cast<CanvasPanelSlot*>(addChild(std::move(child)));
  }
  // Convenience: a child at a fixed position and size.
  CanvasPanelSlot* addChildAt(std::shared_ptr<Widget> child, Rect r);

  Vec2 desiredSize() const override;
  void arrangedChildren(std::vector<Widget*>& out) const override;

 protected:
  std::unique_ptr<PanelSlot> makeSlot() override { return std::make_unique<CanvasPanelSlot>(); }
  void arrangeChildren(const Rect& r) override;
};

}  // namespace eng::ui
