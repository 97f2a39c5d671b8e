// BoxPanel: the common base of VerticalBox and HorizontalBox, which stack their children.
//
// Along the box's axis an Auto slot takes its child's desired size plus padding; Fill slots share
// the space that is left in proportion to their fill values. Across the axis each child is
// placed by its slot's alignment. Collapsed children take no space. Boxes are
// SelfHitTestInvisible by default. Main thread only.
#pragma once

#include <memory>

#include "engine/ui/Widget.h"

namespace eng::ui {

enum class SizeRule {
  Auto,  // the child's desired size
  Fill,  // a share of the space left over
};

class BoxSlot : public PanelSlot {
 public:
  Margin padding;
  SizeRule sizeRule = SizeRule::Auto;
  float fillValue = 1.f;
  HAlign hAlign = HAlign::Fill;
  VAlign vAlign = VAlign::Fill;
};

class BoxPanel : public PanelWidget {
 public:
  BoxPanel(std::string name, bool vertical) : PanelWidget(std::move(name)), vertical_(vertical) {
    setVisibility(Visibility::SelfHitTestInvisible);
  }

  BoxSlot* addChildToBox(std::shared_ptr<Widget> child) {
    return static_cast<BoxSlot*>(addChild(std::move(child)));
  }
  Vec2 desiredSize() const override;

 protected:
  std::unique_ptr<PanelSlot> makeSlot() override { return std::make_unique<BoxSlot>(); }
  void arrangeChildren(const Rect& r) override;

 private:
  bool vertical_;
};

}  // namespace eng::ui
