/*
 * Paints the background over the whole geometry, then the fill on top; 0.25 of a 200 wide bar
 * covers 50.
 */
#include "engine/ui/ProgressBar.h"

#include <algorithm>

#include "engine/ui/Painter.h"

namespace eng::ui {

void ProgressBar::paint(Painter& p) const {
  const Rect& g = geometry();
  p.fillRect(g, background_);
  float f = std::clamp(percent_, 0.f, 1.f);
  if (f > 0.f) p.fillRect(Rect{g.x, g.y, g.w * f, g.h}, fill_);
}

}  // namespace eng::ui
