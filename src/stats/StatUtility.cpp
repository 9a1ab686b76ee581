// Distribution functions of the statistics.
#include "stats/StatUtility.h"

#include <cmath>

#include "core/MatrixRoutines.h"

namespace {

double NormCDF(double x) { return (2.0 - MyErfc(x / 1.4142135623730951)) / 2.0; }

// The distribution function jumps slightly where the complementary error function changes
// formula, so some probabilities are never matched to 1e-10; the bisection then stops once
// the bracket no longer shrinks instead of looping forever.
constexpr int MAX_BISECTIONS = 200;

}  // namespace

double StdNormInvCDF(double p) {
  if (std::isnan(p)) return p;
  if (p < 0.0) p = 0.0;
  if (p > 1.0) p = 1.0;
  if (p == 0.5) return 0.0;

  const double a = (p > 0.5) ? p : 1.0 - p;

  double prev = 0.0;
  double cur = 0.0;
  double cdf = 0.5;
  double trial = 1.0;
  while (a > cdf) {
    prev = cur;
    cur = trial;
    cdf = NormCDF(cur);
    trial *= 2.0;
    if (fabs(cdf - a) < 1e-10) break;
  }

  double x = cur;
  if (fabs(cdf - a) > 1e-10) {
    double lo = prev;
    double hi = cur;
    for (int i = 0; i < MAX_BISECTIONS; i++) {
      x = 0.5 * (lo + hi);
      if (x == lo || x == hi) break;
      cdf = NormCDF(x);
      if (fabs(cdf - a) <= 1e-10) break;
      if (a < cdf) {
        hi = x;
      } else {
        lo = x;
      }
    }
  }
  return (p < 0.5) ? -x : x;
}
