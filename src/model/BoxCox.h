// The process-wide Box-Cox transform-both-sides settings and the two free
// functions built on them. Only the WSSE constructor writes the settings.
#ifndef VORLANE_MODEL_BOXCOX_H
#define VORLANE_MODEL_BOXCOX_H

// On: weighted measured and computed values are transformed before their
// residuals are formed. Initially off.
extern bool gBoxCoxFlag;
// The Box-Cox lambda; initially 1.0.
extern double gBoxCoxParam;

// With the option off x itself; otherwise ln x for lambda 0 and
// (x^lambda - 1) / lambda else. A value of zero or below is logged (error 1)
// and returned unchanged.
double BoxCox(double x);

// Removes the weight w from a Jacobian entry j: j / w with the option off, j
// for lambda 0, j / w^lambda otherwise.
double UnWeightJacobian(double j, double w);

#endif
