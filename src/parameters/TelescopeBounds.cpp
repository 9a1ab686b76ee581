/*
 * Computes a window around the best value whose width follows a shape function of the budget
 * spent, and either returns that window or squeezes a value into it.
 */
#include "parameters/TelescopeBounds.h"

#include <cmath>

namespace {

constexpr double HALF_PI = 1.5707963267948966;

// Window [lo, hi] of the given width around best, slid back inside the bounds.
void Window(TelescopeShape shape, double lwr, double upr, double best, double fraction, double* lo,
            double* hi) {
  double x = fraction;
  if (x < 0.0) x = 0.0;
  if (x > 1.0) x = 1.0;
  // With flin, bounds 0 and 10 and fraction 0.5 the width is 5.05; around best = 1 the window
  // -1.525 to 3.525 slides to 0 to 5.05.
  const double w = shape(x) * (upr - lwr);
  *lo = best - w / 2.0;
  *hi = best + w / 2.0;
  if (*lo < lwr) {
    *hi += lwr - *lo;
    *lo = lwr;
  }
  if (*hi > upr) {
    *lo -= *hi - upr;
    *hi = upr;
  }
}

}  // namespace

double flin(double x) { return 1.0 - 0.99 * x; }

double fpvx(double x) { return pow(10.0, -2.0 * x); }

double fdcv(double x) {
  if (x <= 0.2) return 1.0;
  return 0.99 * sin((1.0 - x) * HALF_PI / 0.8) + 0.01;
}

double fcve(double x) { return 0.99 * sin((1.0 - x) * HALF_PI) + 0.01; }

double fvex(double x) { return 0.99 * sin((4.0 - x) * HALF_PI) + 1.0; }

double telescope_parameter(TelescopeShape shape, double lwr, double upr, double best,
                           double fraction, double value) {
  const double range = upr - lwr;
  // A fixed parameter has no window to move the value into.
  if (range == 0.0) return value;
  double lo = 0.0;
  double hi = 0.0;
  Window(shape, lwr, upr, best, fraction, &lo, &hi);
  if (lo < value && value < hi) return value;
  // Maps the value's relative place in the full range onto the window: 8 in 0 to 10 becomes 4.04
  // in 0 to 5.05.
  return lo + (value - lwr) / range * (hi - lo);
}

void revise_bounds(double* lo, double* hi, TelescopeShape shape, double lwr, double upr,
                   double best, double fraction) {
  Window(shape, lwr, upr, best, fraction, lo, hi);
}
