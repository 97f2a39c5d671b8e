// Plain widget-geometry values used by the launcher's geometry helpers.
//
// FGeometry carries a widget's accumulated render transform: a 2x2 matrix applied to row vectors
// followed by a translation, so a local point (x, y) lands at the absolute point
// (x*M00 + y*M10 + Tx, x*M01 + y*M11 + Ty). Plain values; copy them freely between threads.
#pragma once

struct FVector2D {
  double X = 0.0;
  double Y = 0.0;
};

struct FGeometry {
  double M00 = 1.0;
  double M01 = 0.0;
  double M10 = 0.0;
  double M11 = 1.0;
  double Tx = 0.0;
  double Ty = 0.0;
};
