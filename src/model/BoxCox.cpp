/*
 * Applies the Box-Cox transform and its matching Jacobian unweighting, both steered by two
 * process-wide settings.
 */
#include "model/BoxCox.h"

#include <cmath>

#include "core/Exception.h"

bool gBoxCoxFlag = false;
double gBoxCoxParam = 1.0;

double BoxCox(double x) {
  if (!gBoxCoxFlag) return x;
  if (x <= 0.0) {
    LogError(ERR_BAD_ARGS, "Couldn't perform Box-Cox transformation, data is non-positive!");
    return x;
  }
  if (gBoxCoxParam == 0.0) return std::log(x);
  // Lambda 0.5 and x = 9 give (3 - 1) / 0.5 = 4.
  return (std::pow(x, gBoxCoxParam) - 1.0) / gBoxCoxParam;
}

double UnWeightJacobian(double j, double w) {
  if (!gBoxCoxFlag) return j / w;
  if (gBoxCoxParam == 0.0) return j;
  return j / std::pow(w, gBoxCoxParam);
}
