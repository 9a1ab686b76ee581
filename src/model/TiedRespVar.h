// Response variables derived from other response variables of the same group
// by a fixed relationship, recomputed from their sources whenever asked:
// linear in one source, bilinear in two, or a weighted sum of any number.
#ifndef VORLANE_MODEL_TIEDRESPVAR_H
#define VORLANE_MODEL_TIEDRESPVAR_H

#include <cstdio>
#include <string>
#include <vector>

#include "model/RespVarABC.h"

// C1 * x + C0. The text holds C1 then C0.
class TiedRespVarLin1 : public RespVarABC {
 public:
  TiedRespVarLin1();
  TiedRespVarLin1(const char* name, RespVarABC* x, const char* text);
  ~TiedRespVarLin1() override;
  TiedRespVarLin1(const TiedRespVarLin1&) = delete;
  TiedRespVarLin1& operator=(const TiedRespVarLin1&) = delete;

  void Destroy() override;
  void Write(FILE* file, int mode) override;
  double GetInitialVal() const override;
  double GetCurrentVal() const override;
  // The value follows the source; nothing is stored.
  double SetCurrentVal(double value) override;
  const char* GetName() const override { return m_Name.c_str(); }

 private:
  std::string m_Name;
  RespVarABC* m_pX = nullptr;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

// C3 * x * y + C1 * x + C2 * y + C0. The text holds C3, C2, C1, C0.
class TiedRespVarLin2 : public RespVarABC {
 public:
  TiedRespVarLin2();
  TiedRespVarLin2(const char* name, RespVarABC* x, RespVarABC* y, const char* text);
  ~TiedRespVarLin2() override;
  TiedRespVarLin2(const TiedRespVarLin2&) = delete;
  TiedRespVarLin2& operator=(const TiedRespVarLin2&) = delete;

  void Destroy() override;
  void Write(FILE* file, int mode) override;
  double GetInitialVal() const override;
  double GetCurrentVal() const override;
  double SetCurrentVal(double value) override;
  const char* GetName() const override { return m_Name.c_str(); }

 private:
  double Value(double x, double y) const;

  std::string m_Name;
  RespVarABC* m_pX = nullptr;
  RespVarABC* m_pY = nullptr;
  double m_C3 = 0.0;
  double m_C2 = 0.0;
  double m_C1 = 0.0;
  double m_C0 = 0.0;
};

// Sum of weight_i * x_i in source order (0 without sources). The text holds
// one weight per source.
class TiedRespVarWsum : public RespVarABC {
 public:
  TiedRespVarWsum();
  TiedRespVarWsum(const char* name, RespVarABC** sources, int n, const char* text);
  ~TiedRespVarWsum() override;
  TiedRespVarWsum(const TiedRespVarWsum&) = delete;
  TiedRespVarWsum& operator=(const TiedRespVarWsum&) = delete;

  void Destroy() override;
  void Write(FILE* file, int mode) override;
  double GetInitialVal() const override;
  double GetCurrentVal() const override;
  double SetCurrentVal(double value) override;
  const char* GetName() const override { return m_Name.c_str(); }

 private:
  std::string m_Name;
  std::vector<RespVarABC*> m_pSources;  // not owned
  std::vector<double> m_Weights;
  int m_NumSources = 0;
};

#endif
