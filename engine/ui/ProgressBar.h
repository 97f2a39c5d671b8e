// ProgressBar: a horizontal bar filled to a fraction (0..1, clamped when drawn). Main thread only.
#pragma once

#include "engine/ui/Widget.h"

namespace eng::ui {

class ProgressBar : public Widget {
 public:
  static constexpr const char* kStaticKind = "ProgressBar";
  using Widget::Widget;
  const char* kind() const override { return kStaticKind; }

  void setPercent(float p) { percent_ = p; }
  float getPercent() const { return percent_; }
  void setFillColorAndOpacity(Color c) { fill_ = c; }

  Vec2 desiredSize() const override { return {100.f, 12.f}; }
  void paint(Painter& p) const override;

 private:
  float percent_ = 0.f;
  Color fill_{64, 156, 255, 255};
  Color background_{30, 32, 36, 255};
};

}  // namespace eng::ui
