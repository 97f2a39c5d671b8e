// Image: draws a brush, a texture (or a plain tint colour without one). The brush keeps its
// texture alive. Main thread only.
#pragma once

#include <memory>

#include "engine/ui/Texture2D.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

struct SlateBrush {
  std::shared_ptr<Texture2D> texture;
  Vec2 imageSize{32.f, 32.f};  // desired size
  Color tint{255, 255, 255, 255};
};

class Image : public Widget {
 public:
  static constexpr const char* kStaticKind = "Image";
  using Widget::Widget;
  const char* kind() const override { return kStaticKind; }

  // With `matchSize` the brush's size becomes the texture's; otherwise it stays.
  void setBrushFromTexture(std::shared_ptr<Texture2D> texture, bool matchSize = false);
  void setBrush(SlateBrush b) { brush_ = std::move(b); }
  const SlateBrush& brush() const { return brush_; }
  void setColorAndOpacity(Color c) { brush_.tint = c; }

  Vec2 desiredSize() const override { return brush_.imageSize; }
  void paint(Painter& p) const override;

 private:
  SlateBrush brush_;
};

}  // namespace eng::ui
