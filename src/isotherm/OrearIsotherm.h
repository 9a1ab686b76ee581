// q = a c - b / c.
#ifndef VORLANE_ISOTHERM_OREARISOTHERM_H
#define VORLANE_ISOTHERM_OREARISOTHERM_H

#include "isotherm/IsothermABC.h"

// Isotherm in two parameters that takes its values from text alone: HasDisklessForm returns false,
// and EveryKey returns true. The using declaration keeps the base class's other Compute overloads
// visible beside the override.
class OrearIsotherm : public IsothermABC {
 public:
  ~OrearIsotherm() override { Destroy(); }
  bool Initialize(char* text) override;
  std::vector<IsoKey> Keys() override;
  bool EveryKey() const override { return true; }
  double q(double c) override;
  double dqdc(double c) override;
  bool Initialize(ParameterGroup* params) override;
  using IsothermABC::Compute;
  void Compute(ObservationGroup* obs) override;
  const char* TypeWord() const override { return "OrearIsotherm"; }
  bool HasDisklessForm() const override { return false; }

 protected:
  void WriteParams(FILE* file) const override;

 private:
  double m_a = 0.0;
  double m_b = 0.0;
};

#endif
