// Plain geometry and colour values of the widget model.
//
// Coordinates are window pixels as floats, x to the right and y downwards, origin at the window's
// top-left corner. Values only; no threads, no ownership.
#pragma once

#include <cstdint>

namespace eng::ui {

struct Vec2 {
  float x = 0.f;
  float y = 0.f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Rect {
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;

  // Half-open: the right and bottom edges belong to the next rectangle.
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Distances from the four edges (padding of a slot, offsets of a canvas slot).
struct Margin {
  float left = 0.f;
  float top = 0.f;
  float right = 0.f;
  float bottom = 0.f;
};

// Canvas anchors as fractions of the parent's size: equal min and max anchor a point, different
// ones stretch the child between them.
struct Anchors {
  Vec2 min;
  Vec2 max;
};

// 8-bit straight-alpha colour.
struct Color {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;
  uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

enum class HAlign {
  Fill,    // the child takes the slot's whole width
  Left,    // desired width, at the left edge
  Center,  // desired width, centred
  Right,   // desired width, at the right edge
};

enum class VAlign {
  Fill,    // the child takes the slot's whole height
  Top,     // desired height, at the top edge
  Center,  // desired height, centred
  Bottom,  // desired height, at the bottom edge
};

}  // namespace eng::ui
