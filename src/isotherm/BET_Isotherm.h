// q = Q0 b c / ((Sw - c) (1 + (b - 1) c / Sw)).
#ifndef VORLANE_ISOTHERM_BETISOTHERM_H
#define VORLANE_ISOTHERM_BETISOTHERM_H

#include "isotherm/IsothermABC.h"

// Holds the three BET values and plugs their keys, tokens and formulas into the reading and output
// code of IsothermABC.
class BET_Isotherm : public IsothermABC {
 public:
  ~BET_Isotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "BET_Isotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  // Tokens() does not list it, so it keeps the value read from the text through every in-memory
  // evaluation.
  double m_Sw = 0.0;
  double m_Q0 = 0.0;
  double m_b = 0.0;
};

#endif
