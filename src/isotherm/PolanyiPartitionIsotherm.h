// q = Q0 10^(-a L^b) + Kp c with L = log10(Sw / c).
#ifndef VORLANE_ISOTHERM_POLANYIPARTITIONISOTHERM_H
#define VORLANE_ISOTHERM_POLANYIPARTITIONISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm with five parameters, of which Tokens exposes four; as in any use of log10(Sw / c), c
// must be positive, and c = Sw gives L = 0, where a positive b leaves q = Q0 + Kp c.
class PolanyiPartitionIsotherm : public IsothermABC {
 public:
  ~PolanyiPartitionIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  std::vector<std::pair<const char*, double*>> Tokens() override;
  const char* TypeWord() const override { return "Polanyi-PartitionIsotherm"; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_Kp = 0.0;
  double m_Sw = 0.0;
  double m_Q0 = 0.0;
  double m_a = 0.0;
  double m_b = 0.0;
};

#endif
