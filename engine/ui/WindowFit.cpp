/*
 * Computes one scale shared by both axes, and a centring offset that is not negative.
 */
#include "engine/ui/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

// 1920x1080 in 1366x768 gives min(0.7115, 0.7111), rounded down to 0.71. When `minimum` wins, the
// content can still exceed the area.
float fitScale(Vec2 content, Vec2 available, float minimum) {
  if (content.x <= 0.f || content.y <= 0.f || available.x <= 0.f || available.y <= 0.f) return 1.f;
  if (content.x <= available.x && content.y <= available.y) return 1.f;
  const float scale = std::min(available.x / content.x, available.y / content.y);
  // Rounded down so the rounded window size never exceeds the area.
  return std::max(minimum, std::floor(scale * 100.f) / 100.f);
}

Vec2 centredOrigin(Vec2 size, const Rect& available) {
  return Vec2{available.x + std::max(0.f, std::floor((available.w - size.x) / 2.f)),
              available.y + std::max(0.f, std::floor((available.h - size.y) / 2.f))};
}

}  // namespace eng::ui
