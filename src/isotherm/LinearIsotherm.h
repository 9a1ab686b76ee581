// q = Kd c.
#ifndef VORLANE_ISOTHERM_LINEARISOTHERM_H
#define VORLANE_ISOTHERM_LINEARISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm with a single parameter and a constant slope, so dqdc ignores its argument; the lists
// from Keys and Tokens point at m_Kd and are valid while the object lives.
class LinearIsotherm : public IsothermABC {
 public:
  ~LinearIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "LinearIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Kd = 0.0;
};

#endif
