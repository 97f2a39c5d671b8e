// ContentWidget: a panel with at most one child (button, check box, size box, user widget root).
//
// The child is placed inside the widget's rectangle minus the slot's padding, by the slot's
// alignment. Main thread only; ownership as in Widget.h.
#pragma once

#include <memory>

#include "engine/ui/Widget.h"

namespace eng::ui {

class ContentSlot : public PanelSlot {
 public:
  Margin padding;
  HAlign hAlign = HAlign::Fill;
  VAlign vAlign = VAlign::Fill;
};

class ContentWidget : public PanelWidget {
 public:
  static constexpr const char* kStaticKind = "ContentWidget";
  using PanelWidget::PanelWidget;
  const char* kind() const override { return kStaticKind; }

  // Replaces the child; returns its slot (nullptr for a null child).
  ContentSlot* setContent(std::shared_ptr<Widget> child);
  Widget* getContent() const { return getChildAt(0); }
  ContentSlot* contentSlot() const { return static_cast<ContentSlot*>(slotAt(0)); }

  Vec2 desiredSize() const override;

 protected:
  std::unique_ptr<PanelSlot> makeSlot() override { return std::make_unique<ContentSlot>(); }
  std::size_t maxChildren() const override { return 1; }
  void arrangeChildren(const Rect& r) override;
};

// Places a child of desired size `desired` inside `area` by the alignments.
Rect alignInside(const Rect& area, Vec2 desired, HAlign h, VAlign v);
// `r` shrunk by the margin (never below zero size).
Rect inset(const Rect& r, const Margin& m);

}  // namespace eng::ui
