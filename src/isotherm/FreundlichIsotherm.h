// q = Kf c^(1/n); the exponent 1/n is stored as given.
#ifndef VORLANE_ISOTHERM_FREUNDLICHISOTHERM_H
#define VORLANE_ISOTHERM_FREUNDLICHISOTHERM_H

#include "isotherm/IsothermABC.h"

// Holds the two Freundlich values and supplies their keys, tokens and formulas to the shared
// reading and output code of IsothermABC.
class FreundlichIsotherm : public IsothermABC {
 public:
  ~FreundlichIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "FreundlichIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Kf = 0.0;
  // The exponent itself, not n: for n = 2 the text gives 0.5.
  double m_n1 = 0.0;
};

#endif
