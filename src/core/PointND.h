// A point in parameter space with the objective value there.
#ifndef VORLANE_CORE_POINTND_H
#define VORLANE_CORE_POINTND_H

#include <cstdint>

struct POINT_ND_STRUCT {
  int32_t dimension;
  double value;
  double* coordinates;
};

#endif
