// Combinatorial parameters: a decision variable that takes one value out of a
// fixed list of integers, reals or texts. Its search space is the position in
// the list, so its bounds are 0 and n - 1.
//
// The constructors parse the rest of a BeginCombinatorialParams line after the
// kind word: initial value, TAB, n, TAB, then n values separated by single
// TABs. A malformed text ends the run.
#ifndef VORLANE_PARAMETERS_COMBOPARAM_H
#define VORLANE_PARAMETERS_COMBOPARAM_H

#include <cstdio>
#include <string>
#include <vector>

#include "parameters/ParameterABC.h"

// Value of ComboStrParam that stands for the empty value text.
constexpr const char* COMBO_NULL_VALUE = "VOR_NULL";

class ComboIntParam : public ParameterABC {
 public:
  ComboIntParam();
  ComboIntParam(const char* name, const char* text);
  ~ComboIntParam() override;
  ComboIntParam(const ComboIntParam&) = delete;
  ComboIntParam& operator=(const ComboIntParam&) = delete;

  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetLwrBnd() const override { return 0.0; }
  double GetUprBnd() const override { return m_NumVals - 1; }
  void SetLwrBnd(double) override {}
  void SetUprBnd(double) override {}
  double GetEstVal() const override { return m_CurIdx; }
  // Index = x + 0.5 truncated toward zero; out-of-range indices are ignored.
  // Always returns 0.
  double SetEstVal(double value) override;
  void SetThreshVal(double, double, double) override {}
  const char* GetName() const override { return m_Name.c_str(); }
  double GetTransformedVal() const override;
  double ConvertOutVal(double value) const override { return value; }
  double ConvertInVal(double value) const override { return value; }
  const char* GetType() const override { return "combinatorial integer"; }

  int GetCurrentIndex() const { return m_CurIdx; }
  int GetNumValues() const { return m_NumVals; }

 private:
  std::string m_Name;
  int m_CurIdx = -1;
  int m_NumVals = 0;
  int m_InitIdx = -1;
  std::vector<int> m_Vals;
};

class ComboDblParam : public ParameterABC {
 public:
  ComboDblParam();
  ComboDblParam(const char* name, const char* text);
  ~ComboDblParam() override;
  ComboDblParam(const ComboDblParam&) = delete;
  ComboDblParam& operator=(const ComboDblParam&) = delete;

  void Destroy() override;
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetLwrBnd() const override { return 0.0; }
  double GetUprBnd() const override { return m_NumVals - 1; }
  void SetLwrBnd(double) override {}
  void SetUprBnd(double) override {}
  double GetEstVal() const override { return m_CurIdx; }
  double SetEstVal(double value) override;
  void SetThreshVal(double, double, double) override {}
  const char* GetName() const override { return m_Name.c_str(); }
  double GetTransformedVal() const override;
  double ConvertOutVal(double value) const override { return value; }
  double ConvertInVal(double value) const override { return value; }
  const char* GetType() const override { return "combinatorial double"; }

  int GetCurrentIndex() const { return m_CurIdx; }
  int GetNumValues() const { return m_NumVals; }

 private:
  std::string m_Name;
  int m_CurIdx = -1;
  int m_NumVals = 0;
  int m_InitIdx = -1;
  std::vector<double> m_Vals;
};

class ComboStrParam : public ParameterABC {
 public:
  ComboStrParam();
  ComboStrParam(const char* name, const char* text);
  ~ComboStrParam() override;
  ComboStrParam(const ComboStrParam&) = delete;
  ComboStrParam& operator=(const ComboStrParam&) = delete;

  void Destroy() override;
  // The current value; an empty text for "VOR_NULL".
  void GetValAsStr(char* text) const override;
  void Write(FILE* file, int mode) const override;
  double GetLwrBnd() const override { return 0.0; }
  double GetUprBnd() const override { return m_NumVals - 1; }
  void SetLwrBnd(double) override {}
  void SetUprBnd(double) override {}
  double GetEstVal() const override { return m_CurIdx; }
  double SetEstVal(double value) override;
  void SetThreshVal(double, double, double) override {}
  const char* GetName() const override { return m_Name.c_str(); }
  // The current value read as a number (0 when it is not one).
  double GetTransformedVal() const override;
  double ConvertOutVal(double value) const override { return value; }
  double ConvertInVal(double value) const override { return value; }
  const char* GetType() const override { return "combinatorial string"; }

  int GetCurrentIndex() const { return m_CurIdx; }
  int GetNumValues() const { return m_NumVals; }

 private:
  std::string m_Name;
  int m_CurIdx = -1;
  int m_NumVals = 0;
  int m_InitIdx = -1;
  std::vector<std::string> m_Vals;
};

#endif
