// q = Q0 10^(-a L^b) with L = log10(Sw / c).
#ifndef VORLANE_ISOTHERM_POLANYIISOTHERM_H
#define VORLANE_ISOTHERM_POLANYIISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm defined relative to Sw: for c above Sw the logarithm turns negative, and its power is
// not a number unless b is an integer; IsothermABC gets the formula and name tables from here.
class PolanyiIsotherm : public IsothermABC {
 public:
  ~PolanyiIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "PolanyiIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Sw = 0.0;
  double m_a = 0.0;
  double m_Q0 = 0.0;
  double m_b = 0.0;
};

#endif
