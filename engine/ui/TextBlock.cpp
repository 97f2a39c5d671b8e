/*
 * Measures and draws the string that text_ yields at that moment, centred vertically in the
 * widget's geometry.
 */
#include "engine/ui/TextBlock.h"

#include "engine/ui/Painter.h"

namespace eng::ui {

Vec2 TextBlock::desiredSize() const {
  return measureText(text_.toString(), fontSize_);
}

void TextBlock::paint(Painter& p) const {
  p.drawText(geometry(), text_.toString(), color_, fontSize_, justification_, VAlign::Center);
}

}  // namespace eng::ui
