// Telescoping bounds: a window around the best value that shrinks from the
// whole range to one hundredth of it as a search spends its budget, and the
// shapes of that shrinking. Pure functions.
#ifndef VORLANE_PARAMETERS_TELESCOPEBOUNDS_H
#define VORLANE_PARAMETERS_TELESCOPEBOUNDS_H

// Window width, as a fraction of the range, for the fraction x of the budget
// spent; each gives 1 at x = 0 and 0.01 at x = 1.
double flin(double x);  // linear
double fpvx(double x);  // convex-power
double fdcv(double x);  // delayed-concave
double fcve(double x);  // concave
double fvex(double x);  // convex

typedef double (*TelescopeShape)(double x);

// The value moved into the window around best (unchanged when strictly inside
// it, or when the bounds are equal).
double telescope_parameter(TelescopeShape shape, double lwr, double upr, double best,
                           double fraction, double value);
// Stores the window in *lo and *hi.
void revise_bounds(double* lo, double* hi, TelescopeShape shape, double lwr, double upr,
                   double best, double fraction);

#endif
