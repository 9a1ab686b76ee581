// q = Q01 b1 c / (1 + b1 c) + Q02 b2 c / (1 + b2 c).
#ifndef VORLANE_ISOTHERM_DUALLANGMUIRISOTHERM_H
#define VORLANE_ISOTHERM_DUALLANGMUIRISOTHERM_H

#include "isotherm/IsothermABC.h"

// Holds the two pairs of a Langmuir sum and supplies their keys, tokens and formulas to
// IsothermABC, which does the reading and the output.
class DualLangmuirIsotherm : public IsothermABC {
 public:
  ~DualLangmuirIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  // All four values are listed, so an in-memory evaluation needs a parameter for each of them.
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "DualLangmuirIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Q01 = 0.0;
  double m_b1 = 0.0;
  double m_Q02 = 0.0;
  double m_b2 = 0.0;
};

#endif
