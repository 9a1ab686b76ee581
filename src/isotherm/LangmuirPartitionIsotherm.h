// q = Q0 b c / (1 + b c) + Kp c.
#ifndef VORLANE_ISOTHERM_LANGMUIRPARTITIONISOTHERM_H
#define VORLANE_ISOTHERM_LANGMUIRPARTITIONISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm whose slope tends to Kp, not to 0, as c grows with b positive; it supplies the formula,
// slope and name tables to IsothermABC and keeps just three plain numbers as state of its own.
class LangmuirPartitionIsotherm : public IsothermABC {
 public:
  ~LangmuirPartitionIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "Langmuir-PartitionIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Kp = 0.0;
  double m_Q0 = 0.0;
  double m_b = 0.0;
};

#endif
