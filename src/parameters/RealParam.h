// A continuous parameter with bounds, an on/off threshold, a value format and
// three transformation stages (input file, search, output).
#ifndef VORLANE_PARAMETERS_REALPARAM_H
#define VORLANE_PARAMETERS_REALPARAM_H

#include <string>

#include "parameters/ParameterABC.h"

enum TRANSFORM_STAGE { TX_IN = 0, TX_VOR = 1, TX_OUT = 2, NUM_STAGES = 3 };

// Transformation codes.
constexpr int TX_NONE = 0;
constexpr int TX_LOG10 = 1;
constexpr int TX_LN = 2;

class RealParam : public ParameterABC {
 public:
  RealParam();
  // The three numbers are in the input-file space; the texts as read.
  RealParam(const char* name, double initialValue, double lwrBnd, double uprBnd, const char* txIn,
            const char* txVor, const char* txOut, const char* format);
  ~RealParam() override;
  RealParam(const RealParam&) = delete;
  RealParam& operator=(const RealParam&) = delete;

  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetLwrBnd() const override { return m_LwrBnd; }
  double GetUprBnd() const override { return m_UprBnd; }
  void SetLwrBnd(double value) override { m_LwrBnd = value; }
  void SetUprBnd(double value) override { m_UprBnd = value; }
  double GetEstVal() const override { return m_EstVal; }
  double SetEstVal(double value) override;
  void SetThreshVal(double lower, double upper, double off) override;
  const char* GetName() const override { return m_Name.c_str(); }
  double GetTransformedVal() const override;
  double ConvertOutVal(double value) const override;
  // The inverse of ConvertOutVal; a non-positive real value taken into a log
  // search space counts as 1e-10, as in ConvertModelVal.
  double ConvertOutValBack(double value) const override;
  double ConvertInVal(double value) const override;
  const char* GetType() const override { return "real"; }
  // A value as the model reads it, into the search space (log10 and ln of at
  // least 1e-10).
  double ConvertModelVal(double value) const;

  // Unknown keywords log a warning and leave the stage untransformed.
  void SetTransformation(TRANSFORM_STAGE stage, const char* keyword);
  int GetTransformation(TRANSFORM_STAGE stage) const { return m_Transformation[stage]; }
  const char* GetFormat() const { return m_Format.c_str(); }
  double GetInitVal() const { return m_InitVal; }

 private:
  std::string m_Name;
  std::string m_Format;
  double m_InitVal = 0.0;
  double m_LwrBnd = 0.0;
  double m_UprBnd = 0.0;
  double m_EstVal = 0.0;
  double m_ThreshLwr = 0.0;
  double m_ThreshUpr = 0.0;
  double m_ThreshOff = 0.0;
  int m_Transformation[NUM_STAGES] = {TX_NONE, TX_NONE, TX_NONE};
  bool m_Destroyed = false;
};

#endif
