// q = Q0 b c / (1 + (b c)^n)^(1/n).
#ifndef VORLANE_ISOTHERM_TOTHISOTHERM_H
#define VORLANE_ISOTHERM_TOTHISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm whose formula divides by n, so n has to be set to a nonzero value before q or dqdc is
// used; Keys and Tokens give the addresses through which that happens.
class TothIsotherm : public IsothermABC {
 public:
  ~TothIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "TothIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_n = 0.0;
  double m_Q0 = 0.0;
  double m_b = 0.0;
};

#endif
