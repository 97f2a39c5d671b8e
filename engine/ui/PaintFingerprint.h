// A painter that draws nothing and folds every call into one 64-bit hash.
//
// The window backend paints the widget tree through it once per frame and asks the real window
// to repaint only when the hash changed, so an unchanged launcher face costs a tree walk instead
// of a full raster pass. Textures are identified by object and size. Main thread, one pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ui/Painter.h"

namespace eng::ui {

class PaintFingerprint final : public Painter {
 public:
  void fillRect(const Rect& r, Color c) override;
  void drawRect(const Rect& r, Color c, float thickness) override;
  void drawLine(Vec2 a, Vec2 b, Color c, float thickness) override;
  void drawText(const Rect& r, std::string_view utf8, Color c, float fontSize, HAlign h,
                VAlign v) override;
  void drawImage(const Rect& r, const Texture2D& texture, Color tint) override;
  void pushClip(const Rect& r) override;
  void popClip() override;

  uint64_t value() const { return hash_; }

 private:
  void mix(const void* data, std::size_t size);
  void mixTag(uint8_t tag) { mix(&tag, 1); }
  void mixRect(const Rect& r);
  void mixColor(Color c);

  uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace eng::ui
