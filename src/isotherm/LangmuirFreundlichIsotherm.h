// q = Q0 X / (1 + X) with X = (b c)^(1/n).
#ifndef VORLANE_ISOTHERM_LANGMUIRFREUNDLICHISOTHERM_H
#define VORLANE_ISOTHERM_LANGMUIRFREUNDLICHISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm with three parameters that plugs its formula, slope and name tables into IsothermABC;
// the lists from Keys and Tokens point into the object and must not outlive it.
class LangmuirFreundlichIsotherm : public IsothermABC {
 public:
  ~LangmuirFreundlichIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "Langmuir-FreundlichIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  // Holds the exponent (1/n) itself, not n.
  double m_n1 = 0.0;
  double m_Q0 = 0.0;
  double m_b = 0.0;
};

#endif
