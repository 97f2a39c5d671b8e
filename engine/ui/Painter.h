// Drawing seam between the widget model and a window backend.
//
// Widgets describe themselves with these few calls; the Qt backend implements them with QPainter,
// tests may record them. A painter is used on the main thread during one paint pass only.
// Text is UTF-8. The text measurer gives the layout the size of a text line: the Qt backend
// installs one with real font metrics; without one a fixed-width estimate is used, so headless
// layouts are deterministic.
#pragma once

#include <string_view>

#include "engine/ui/Geometry.h"

namespace eng::ui {

class Texture2D;

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void fillRect(const Rect& r, Color c) = 0;
  virtual void drawRect(const Rect& r, Color c, float thickness) = 0;
  virtual void drawLine(Vec2 a, Vec2 b, Color c, float thickness) = 0;
  virtual void drawText(const Rect& r, std::string_view utf8, Color c, float fontSize, HAlign h,
                        VAlign v) = 0;
  virtual void drawImage(const Rect& r, const Texture2D& texture, Color tint) = 0;
  // Clips further drawing to `r` intersected with the current clip, until popClip().
  virtual void pushClip(const Rect& r) = 0;
  virtual void popClip() = 0;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width and height of one line of `utf8` at `fontSize` pixels.
  virtual Vec2 measure(std::string_view utf8, float fontSize) const = 0;
};

// Installs the process-wide measurer (not owned; nullptr restores the estimate). Main thread.
void setTextMeasurer(const TextMeasurer* measurer);
// Size of one line of text with the installed measurer, or the estimate: 0.6 x fontSize per
// character (code point) and 1.25 x fontSize high.
Vec2 measureText(std::string_view utf8, float fontSize);

}  // namespace eng::ui
