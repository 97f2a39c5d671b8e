// The repaint decision: equal paint passes give equal fingerprints, any visible change differs.
#include "engine/ui/PaintFingerprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/ui/Texture2D.h"

namespace eng::ui {
namespace {

// Runs a paint pass against a fingerprint that stands in as the Painter, and returns the value it
// has gathered from the calls. The test repeats one small launcher-like picture with a single
// argument changed each time, and then swaps two calls, to show which differences alter the value.
uint64_t fingerprintOf(const std::function<void(Painter&)>& pass) {
  PaintFingerprint f;
  pass(f);
  return f.value();
}

TEST(PaintFingerprint, EqualPassesMatchAndEveryVisibleChangeDiffers) {
  // Both textures have the same size and the same 16 bytes (2 x 2 pixels of 4), yet they must give
  // different values, so the texture object counts and not just its pixels.
  const Texture2D logo(2, 2, std::vector<uint8_t>(16, 255));
  const Texture2D other(2, 2, std::vector<uint8_t>(16, 255));
  auto face = [&](std::string_view label, Color c, float progress, const Texture2D& image) {
    return [=, &image](Painter& p) {
      p.fillRect(Rect{0, 0, 1344, 642}, Color{10, 10, 10, 255});
      p.drawText(Rect{20, 20, 200, 30}, label, c, 14.f, HAlign::Left, VAlign::Center);
      // Progress reaches the painter only as this width: 0.5 gives 650 and 0.51 gives 663.
      p.fillRect(Rect{20, 600, 1300 * progress, 8}, c);
      p.drawImage(Rect{1200, 10, 64, 64}, image, Color{});
    };
  };
  const uint64_t base = fingerprintOf(face("Start", Color{}, 0.5f, logo));
  EXPECT_EQ(base, fingerprintOf(face("Start", Color{}, 0.5f, logo)));
  EXPECT_NE(base, fingerprintOf(face("Update", Color{}, 0.5f, logo)));
  EXPECT_NE(base, fingerprintOf(face("Start", Color{1, 2, 3, 255}, 0.5f, logo)));
  EXPECT_NE(base, fingerprintOf(face("Start", Color{}, 0.51f, logo)));
  EXPECT_NE(base, fingerprintOf(face("Start", Color{}, 0.5f, other)));
  // The same calls in another order paint something else (z-order).
  const uint64_t ab = fingerprintOf([](Painter& p) {
    // The two squares overlap from 5 to 10 on both axes, where the later call wins.
    p.fillRect(Rect{0, 0, 10, 10}, Color{255, 0, 0, 255});
    p.fillRect(Rect{5, 5, 10, 10}, Color{0, 255, 0, 255});
  });
  const uint64_t ba = fingerprintOf([](Painter& p) {
    p.fillRect(Rect{5, 5, 10, 10}, Color{0, 255, 0, 255});
    p.fillRect(Rect{0, 0, 10, 10}, Color{255, 0, 0, 255});
  });
  EXPECT_NE(ab, ba);
}

}  // namespace
}  // namespace eng::ui
