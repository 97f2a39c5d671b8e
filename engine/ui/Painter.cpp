/*
 * Sizes a line of text with the installed measurer, or by estimate without one.
 */
#include "engine/ui/Painter.h"

namespace eng::ui {

namespace {
const TextMeasurer* gMeasurer = nullptr;
}

void setTextMeasurer(const TextMeasurer* measurer) {
  gMeasurer = measurer;
}

Vec2 measureText(std::string_view utf8, float fontSize) {
  if (gMeasurer) return gMeasurer->measure(utf8, fontSize);
  std::size_t codePoints = 0;
  for (unsigned char c : utf8) {
    // Skips UTF-8 continuation bytes (10xxxxxx): "é" has two bytes but counts once, giving 6 x
    // 12.5 at size 10.
    if ((c & 0xC0) != 0x80) ++codePoints;
  }
  return Vec2{0.6f * fontSize * static_cast<float>(codePoints), 1.25f * fontSize};
}

}  // namespace eng::ui
