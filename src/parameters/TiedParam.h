// Tied parameters: named values computed from other parameters by a fixed
// formula. They are not decision variables; their names are replaced in the
// templates by their value texts like a parameter's.
#ifndef VORLANE_PARAMETERS_TIEDPARAM_H
#define VORLANE_PARAMETERS_TIEDPARAM_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/TextSize.h"
#include "parameters/ParameterGroup.h"  // META_PARAMETER

// The section of the tied parameters, one per line.
constexpr const char* kBeginTiedParams = "BeginTiedParams";
constexpr const char* kEndTiedParams = "EndTiedParams";

class ParameterABC;

// Value of a reference: a parameter's model-space value (type 1), a tied
// parameter's value (type 2), 0 for none.
double GetMetaVal(const META_PARAMETER* meta);
// Name of the referenced object; null for none.
const char* GetMetaName(const META_PARAMETER* meta);

class TiedParamABC {
 public:
  virtual ~TiedParamABC() = default;
  virtual void Destroy() = 0;
  // Writes the value text into the caller's buffer of TEXT_SIZE characters.
  virtual void GetValAsStr(char* text) const = 0;
  virtual void Write(FILE* file, int mode) const = 0;
  // Computed afresh from the references at every call.
  virtual double GetEstVal() const = 0;
  virtual const char* GetName() const = 0;
};

// Name and value format shared by every kind ("free" or a fixed-format descriptor).
struct TiedTexts {
  std::string name;
  std::string format;
  bool destroyed = false;
};

class TiedParamLin1 : public TiedParamABC {
 public:
  TiedParamLin1();
  TiedParamLin1(const char* name, const META_PARAMETER* x, const char* text);
  ~TiedParamLin1() override;
  TiedParamLin1(const TiedParamLin1&) = delete;
  TiedParamLin1& operator=(const TiedParamLin1&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X{nullptr, 0};
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

class TiedParamLin2 : public TiedParamABC {
 public:
  TiedParamLin2();
  TiedParamLin2(const char* name, const META_PARAMETER* x1, const META_PARAMETER* x2,
                const char* text);
  ~TiedParamLin2() override;
  TiedParamLin2(const TiedParamLin2&) = delete;
  TiedParamLin2& operator=(const TiedParamLin2&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X1{nullptr, 0};
  META_PARAMETER m_X2{nullptr, 0};
  double m_C3 = 0.0;
  double m_C2 = 0.0;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

class TiedParamExp : public TiedParamABC {
 public:
  TiedParamExp();
  TiedParamExp(const char* name, const META_PARAMETER* x, const char* text);
  ~TiedParamExp() override;
  TiedParamExp(const TiedParamExp&) = delete;
  TiedParamExp& operator=(const TiedParamExp&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X{nullptr, 0};
  double m_Base = 0.0;
  double m_C2 = 0.0;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

class TiedParamLog : public TiedParamABC {
 public:
  TiedParamLog();
  TiedParamLog(const char* name, const META_PARAMETER* x, const char* text);
  ~TiedParamLog() override;
  TiedParamLog(const TiedParamLog&) = delete;
  TiedParamLog& operator=(const TiedParamLog&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X{nullptr, 0};
  double m_Base = 0.0;
  double m_C3 = 0.0;
  double m_C2 = 0.0;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

// Planar distance between (X1, Y1) and (X2, Y2).
class TiedDistXY : public TiedParamABC {
 public:
  TiedDistXY();
  // text (the format) may be null.
  TiedDistXY(const char* name, const META_PARAMETER* x1, const META_PARAMETER* y1,
             const META_PARAMETER* x2, const META_PARAMETER* y2, const char* text);
  ~TiedDistXY() override;
  TiedDistXY(const TiedDistXY&) = delete;
  TiedDistXY& operator=(const TiedDistXY&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X1{nullptr, 0};
  META_PARAMETER m_Y1{nullptr, 0};
  META_PARAMETER m_X2{nullptr, 0};
  META_PARAMETER m_Y2{nullptr, 0};
};

class TiedParamSimpleRatio : public TiedParamABC {
 public:
  TiedParamSimpleRatio();
  TiedParamSimpleRatio(const char* name, const META_PARAMETER* p1, const META_PARAMETER* p2,
                       const char* text);
  ~TiedParamSimpleRatio() override;
  TiedParamSimpleRatio(const TiedParamSimpleRatio&) = delete;
  TiedParamSimpleRatio& operator=(const TiedParamSimpleRatio&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_P1{nullptr, 0};
  META_PARAMETER m_P2{nullptr, 0};
  double m_C3 = 0.0;
  double m_C2 = 0.0;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

// Ratio of two trilinear polynomials in X, Y and Z.
class TiedParamComplexRatio : public TiedParamABC {
 public:
  TiedParamComplexRatio();
  TiedParamComplexRatio(const char* name, const META_PARAMETER* x, const META_PARAMETER* y,
                        const META_PARAMETER* z, const char* text);
  ~TiedParamComplexRatio() override;
  TiedParamComplexRatio(const TiedParamComplexRatio&) = delete;
  TiedParamComplexRatio& operator=(const TiedParamComplexRatio&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

  static constexpr int NUM_COEFFS = 16;

 private:
  TiedTexts m_Texts;
  META_PARAMETER m_X{nullptr, 0};
  META_PARAMETER m_Y{nullptr, 0};
  META_PARAMETER m_Z{nullptr, 0};
  // A to H (numerator), then I to P (denominator).
  double m_Coeffs[NUM_COEFFS] = {};
};

class TiedParamConstant : public TiedParamABC {
 public:
  TiedParamConstant();
  // text: the value and an optional format.
  TiedParamConstant(const char* name, const char* text);
  ~TiedParamConstant() override;
  TiedParamConstant(const TiedParamConstant&) = delete;
  TiedParamConstant& operator=(const TiedParamConstant&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override { return m_Value; }
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  double m_Value = 0.0;
};

// Weighted sum of n references.
class TiedParamWsum : public TiedParamABC {
 public:
  TiedParamWsum();
  TiedParamWsum(const char* name, const META_PARAMETER* refs, int n, const char* text);
  ~TiedParamWsum() override;
  TiedParamWsum(const TiedParamWsum&) = delete;
  TiedParamWsum& operator=(const TiedParamWsum&) = delete;
  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetEstVal() const override;
  const char* GetName() const override { return m_Texts.name.c_str(); }

 private:
  TiedTexts m_Texts;
  std::vector<META_PARAMETER> m_Refs;
  std::vector<double> m_Weights;
};

// Reads the BeginTiedParams section of the input file into tied, in line
// order. References are resolved through group->GetMetaParam, which sees the
// entries of tied already built, so a line may refer to earlier lines only.
// Every input error ends the run.
void ReadTiedParams(const char* fileName, const ParameterGroup* group,
                    std::vector<std::unique_ptr<TiedParamABC>>& tied);

#endif  // VORLANE_PARAMETERS_TIEDPARAM_H
