// q is the root with the minus sign of A q^2 + (B c + D) q + (C c^2 + E c + F)
// = 0, D and F being fixed.
#ifndef VORLANE_ISOTHERM_MCCAMMONISOTHERM_H
#define VORLANE_ISOTHERM_MCCAMMONISOTHERM_H

#include "isotherm/IsothermABC.h"

class McCammonIsotherm : public IsothermABC {
 public:
  ~McCammonIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  bool EveryKey() const override { return true; }
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  using IsothermABC::Compute;
  void Compute(ObservationGroup* obs) override;
  const char* TypeWord() const override { return "McCammonIsotherm"; }
  bool HasDisklessForm() const override { return false; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_A = 0.0;
  double m_B = 0.0;
  double m_C = 0.0;
  double m_D = -0.2;
  double m_E = 0.0;
  double m_F = 1.3534;
};

#endif
