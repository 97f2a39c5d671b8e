// WindowFit: the scale at which a fixed-size window fits a screen.
//
// A window whose layout has a fixed size (in the screen's logical pixels, that is after the
// desktop's scale factor) is drawn at a lower scale of its own when it would not fit the
// screen's available area (the screen without panels and docks): the layout keeps its size and
// positions, only the drawing and the pointer are scaled. Pure functions; any thread.
#pragma once

#include "engine/ui/Geometry.h"

namespace eng::ui {

// 1 when `content` fits `available`; else the largest scale (rounded down to 1/100) at which it
// fits, never below `minimum`. An empty available area gives 1.
float fitScale(Vec2 content, Vec2 available, float minimum = 0.25f);

// The top-left corner that centres `size` in `available` (clamped to its top-left corner).
Vec2 centredOrigin(Vec2 size, const Rect& available);

}  // namespace eng::ui
