// WidgetSwitcher: shows one of its children, the active one; the others are neither drawn nor
// hit-tested. The index is kept as set: an index past the last child shows nothing (content may
// select a page it has not filled). Main thread only.
#pragma once

#include "engine/ui/Widget.h"

namespace eng::ui {

class WidgetSwitcher : public PanelWidget {
 public:
  static constexpr const char* kStaticKind = "WidgetSwitcher";
  using PanelWidget::PanelWidget;
  const char* kind() const override { return kStaticKind; }

  void setActiveWidgetIndex(int index) { active_ = index; }
  int getActiveWidgetIndex() const { return active_; }
  int getNumWidgets() const { return static_cast<int>(childrenCount()); }
  Widget* getActiveWidget() const { return active_ >= 0 ? getChildAt(active_) : nullptr; }
  void setActiveWidget(const Widget* w) {
    int i = childIndex(w);
    if (i >= 0) active_ = i;
  }

  Vec2 desiredSize() const override;
  void arrangedChildren(std::vector<Widget*>& out) const override;

 protected:
  void arrangeChildren(const Rect& r) override;

 private:
  int active_ = 0;
};

}  // namespace eng::ui
