// SizeBox: one child with an optional fixed width and height (a value <= 0 means "not set").
// Main thread only.
#pragma once

#include "engine/ui/ContentWidget.h"

namespace eng::ui {

class SizeBox : public ContentWidget {
 public:
  static constexpr const char* kStaticKind = "SizeBox";
  using ContentWidget::ContentWidget;
  const char* kind() const override { return kStaticKind; }

  void setWidthOverride(float w) { width_ = w; }
  void setHeightOverride(float h) { height_ = h; }
  void clearWidthOverride() { width_ = 0.f; }
  void clearHeightOverride() { height_ = 0.f; }

  Vec2 desiredSize() const override {
    Vec2 d = ContentWidget::desiredSize();
    if (width_ > 0.f) d.x = width_;
    if (height_ > 0.f) d.y = height_;
    return d;
  }

 private:
  float width_ = 0.f;
  float height_ = 0.f;
};

}  // namespace eng::ui
