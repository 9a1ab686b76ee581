// q = Kf c^(1/n) + Kp c.
#ifndef VORLANE_ISOTHERM_FREUNDLICHPARTITIONISOTHERM_H
#define VORLANE_ISOTHERM_FREUNDLICHPARTITIONISOTHERM_H

#include "isotherm/IsothermABC.h"

// Holds the values of a power term and a linear term and supplies their keys, tokens and formulas
// to IsothermABC, which does the reading and the output.
class FreundlichPartitionIsotherm : public IsothermABC {
 public:
  ~FreundlichPartitionIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "Freundlich-PartitionIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  // Slope of the linear term; with Kp at 0 the formula reduces to plain Freundlich.
  double m_Kp = 0.0;
  double m_Kf = 0.0;
  double m_n1 = 0.0;
};

#endif
