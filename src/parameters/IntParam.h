// An integer parameter with bounds and an on/off threshold; no transformation
// and no value format.
#ifndef VORLANE_PARAMETERS_INTPARAM_H
#define VORLANE_PARAMETERS_INTPARAM_H

#include <string>

#include "parameters/ParameterABC.h"

// Nearest integer, halves away from zero (2.5 -> 3, -1.7 -> -2); values
// beyond the 32-bit range saturate and NaN gives the smallest integer.
int RoundToInt(double value);

class IntParam : public ParameterABC {
 public:
  IntParam();
  IntParam(const char* name, int initialValue, int lwrBnd, int uprBnd);
  ~IntParam() override;
  IntParam(const IntParam&) = delete;
  IntParam& operator=(const IntParam&) = delete;

  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetLwrBnd() const override { return m_LwrBnd; }
  double GetUprBnd() const override { return m_UprBnd; }
  // Bounds and thresholds are truncated toward zero.
  void SetLwrBnd(double value) override;
  void SetUprBnd(double value) override;
  double GetEstVal() const override { return m_EstVal; }
  // Rounds to the nearest integer before clamping.
  double SetEstVal(double value) override;
  void SetThreshVal(double lower, double upper, double off) override;
  const char* GetName() const override { return m_Name.c_str(); }
  double GetTransformedVal() const override { return m_EstVal; }
  double ConvertOutVal(double value) const override { return value; }
  double ConvertInVal(double value) const override { return value; }
  const char* GetType() const override { return "integer"; }

 private:
  std::string m_Name;
  int m_InitVal = 0;
  int m_LwrBnd = 0;
  int m_UprBnd = 0;
  int m_EstVal = 0;
  int m_ThreshLwr = 0;
  int m_ThreshUpr = 0;
  int m_ThreshOff = 0;
  bool m_Destroyed = false;
};

#endif
