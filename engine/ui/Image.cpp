/*
 * Sets the image's brush and paints it over the widget's geometry.
 */
#include "engine/ui/Image.h"

#include "engine/ui/Painter.h"

namespace eng::ui {

void Image::setBrushFromTexture(std::shared_ptr<Texture2D> texture, bool matchSize) {
  if (matchSize && texture) {
    brush_.imageSize =
        Vec2{static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  }
  // Moved last, because the size above is read from the texture.
  brush_.texture = std::move(texture);
}

void Image::paint(Painter& p) const {
  if (brush_.texture && !brush_.texture->isEmpty()) {
    // A texture that is set but empty draws nothing; the plain fill is only for a brush without
    // one.
    p.drawImage(geometry(), *brush_.texture, brush_.tint);
  } else if (!brush_.texture) {
    p.fillRect(geometry(), brush_.tint);
  }
}

}  // namespace eng::ui
