/*
 * Folds a stream of paint calls into one running hash. Each drawing or clip call mixes its own tag
 * first and then its arguments in a fixed order, so both the kind and the order of calls count.
 * The hash is not reset between passes, so comparing two passes takes a fresh object for each.
 */
#include "engine/ui/PaintFingerprint.h"

#include "engine/ui/Texture2D.h"

namespace eng::ui {

void PaintFingerprint::mix(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // 64-bit FNV-1a: xor the byte in first, then multiply, with unsigned wrap-around. Swapping the
    // two steps gives other values.
    hash_ ^= p[i];
    hash_ *= 1099511628211ull;
  }
}

void PaintFingerprint::mixRect(const Rect& r) {
  const float v[4] = {r.x, r.y, r.w, r.h};
  // Hashes the bits of the floats, so 0 and -0 differ here although they compare equal.
  mix(v, sizeof v);
}

void PaintFingerprint::mixColor(Color c) {
  const uint8_t v[4] = {c.r, c.g, c.b, c.a};
  mix(v, sizeof v);
}

void PaintFingerprint::fillRect(const Rect& r, Color c) {
  mixTag(1);
  mixRect(r);
  mixColor(c);
}

void PaintFingerprint::drawRect(const Rect& r, Color c, float thickness) {
  mixTag(2);
  mixRect(r);
  mixColor(c);
  mix(&thickness, sizeof thickness);
}

void PaintFingerprint::drawLine(Vec2 a, Vec2 b, Color c, float thickness) {
  mixTag(3);
  const float v[5] = {a.x, a.y, b.x, b.y, thickness};
  mix(v, sizeof v);
  mixColor(c);
}

void PaintFingerprint::drawText(const Rect& r, std::string_view utf8, Color c, float fontSize,
                                HAlign h, VAlign v) {
  mixTag(4);
  mixRect(r);
  const uint64_t n = utf8.size();
  // The length goes in before the bytes, so the end of the text cannot be confused with the fields
  // after it.
  mix(&n, sizeof n);
  mix(utf8.data(), utf8.size());
  mixColor(c);
  mix(&fontSize, sizeof fontSize);
  const int align[2] = {static_cast<int>(h), static_cast<int>(v)};
  mix(align, sizeof align);
}

void PaintFingerprint::drawImage(const Rect& r, const Texture2D& texture, Color tint) {
  mixTag(5);
  mixRect(r);
  const void* id = &texture;
  // Mixes the bytes of the pointer itself; no pixels are read.
  mix(&id, sizeof id);
  const int size[2] = {texture.width(), texture.height()};
  mix(size, sizeof size);
  mixColor(tint);
}

void PaintFingerprint::pushClip(const Rect& r) {
  mixTag(6);
  mixRect(r);
}

void PaintFingerprint::popClip() {
  mixTag(7);
}

}  // namespace eng::ui
