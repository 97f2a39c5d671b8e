// QtPainter: the widget model's Painter on a QPainter, and the text measurer with real font
// metrics. Used inside one paint event on the main thread.
#pragma once

#include <string>
#include <unordered_map>

#include <QFont>
#include <QPainter>

#include "engine/ui/Painter.h"

namespace eng::ui::qt {

class QtPainter : public Painter {
 public:
  explicit QtPainter(QPainter& p) : p_(p) {}
  void fillRect(const Rect& r, Color c) override;
  void drawRect(const Rect& r, Color c, float thickness) override;
  void drawLine(Vec2 a, Vec2 b, Color c, float thickness) override;
  void drawText(const Rect& r, std::string_view utf8, Color c, float fontSize, HAlign h,
                VAlign v) override;
  void drawImage(const Rect& r, const Texture2D& texture, Color tint) override;
  void pushClip(const Rect& r) override;
  void popClip() override;

 private:
  QPainter& p_;
};

// Font metrics are costly and the layout asks for the same texts every frame, so results are
// kept per (text, size); the cache is emptied when it grows past a few thousand entries.
class QtTextMeasurer : public TextMeasurer {
 public:
  Vec2 measure(std::string_view utf8, float fontSize) const override;

 private:
  mutable std::unordered_map<std::string, Vec2> cache_;
};

// The font of every text of the widget model at `pixelSize`.
QFont uiFont(float pixelSize);

}  // namespace eng::ui::qt
