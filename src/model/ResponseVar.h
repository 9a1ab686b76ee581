// A response variable located in a model output file by file name, keyword,
// line offset, column and field separator. Line and column may follow a
// parameter or tied parameter of the same name from run to run.
#ifndef VORLANE_MODEL_RESPONSEVAR_H
#define VORLANE_MODEL_RESPONSEVAR_H

#include <cstdio>
#include <string>

#include "model/RespVarABC.h"

class ParameterABC;
class TiedParamABC;

class ResponseVar : public RespVarABC {
 public:
  // No texts, blank token, output flag off.
  ResponseVar();
  ResponseVar(const char* name, const char* fileName, const char* keyword, int line, int column,
              char token, bool outputFlag);
  ~ResponseVar() override;
  ResponseVar(const ResponseVar&) = delete;
  ResponseVar& operator=(const ResponseVar&) = delete;

  void Destroy() override;

  const char* GetName() const override { return m_Name.c_str(); }
  const char* GetFileName() const { return m_FileName.c_str(); }
  const char* GetKeyword() const { return m_Keyword.c_str(); }
  char GetToken() const { return m_Token; }
  bool GetOutputFlag() const { return m_bPrint; }

  // Refreshed from the line (column) parameter first, then from the tied
  // parameter, which wins; the stored value keeps the result.
  int GetLine();
  int GetColumn();

  double GetInitialVal() const override { return m_InitialVal; }
  double GetCurrentVal() const override { return m_CurrentVal; }
  double SetCurrentVal(double value) override;
  void SetInitialVal(double value) { m_InitialVal = value; }

  // Non-owning references; null clears one.
  void SetLineParam(ParameterABC* param) { m_pLineParam = param; }
  void SetColumnParam(ParameterABC* param) { m_pColParam = param; }
  void SetLineTiedParam(TiedParamABC* param) { m_pLineTiedParam = param; }
  void SetColumnTiedParam(TiedParamABC* param) { m_pColTiedParam = param; }

  // Initial and current value (modes 1, 2), header (3) or the detail block.
  void Write(FILE* file, int mode) override;
  // Current value only (modes 1, 2), name (3) or a "name = value" line.
  void WriteSim(FILE* file, int mode);

 private:
  bool m_bNamed = false;
  bool m_bDestroyed = false;
  std::string m_Name;
  std::string m_FileName;
  std::string m_Keyword;
  int m_Line = 0;
  int m_Column = 0;
  char m_Token = ' ';
  bool m_bPrint = false;
  double m_InitialVal = 0.0;
  double m_CurrentVal = 0.0;
  ParameterABC* m_pLineParam = nullptr;
  ParameterABC* m_pColParam = nullptr;
  TiedParamABC* m_pLineTiedParam = nullptr;
  TiedParamABC* m_pColTiedParam = nullptr;
};

#endif
