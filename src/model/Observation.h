// One measured value the model should reproduce: its weight, the recipe that
// locates the model's computed counterpart in an output file, and the
// computed value of the last extraction.
#ifndef VORLANE_MODEL_OBSERVATION_H
#define VORLANE_MODEL_OBSERVATION_H

#include <cstdio>
#include <string>

class Observation {
 public:
  // A null group name gives "none"; the computed value starts at 0.0.
  Observation(const char* name, double measuredVal, double weight, const char* fileName,
              const char* keyword, int line, int column, char token, bool outputFlag,
              const char* groupName);
  // Copies name, measured value, weight and group name; the recipe is left
  // for the caller to set through Reconfigure. The output flag is cleared.
  explicit Observation(const Observation* source);
  // No name, no recipe, blank token.
  Observation();
  ~Observation();

  void Destroy();

  // Replaces the recipe, the output flag and the group (null gives "none").
  void Reconfigure(const char* fileName, const char* keyword, int line, int column, char token,
                   bool outputFlag, const char* groupName);

  const char* GetName() const { return m_Name.c_str(); }
  const char* GetKeyword() const { return m_Keyword.c_str(); }
  const char* GetFileName() const { return m_FileName.c_str(); }
  const char* GetGroup() const { return m_Group.c_str(); }
  int GetLine() const { return m_Line; }
  int GetColumn() const { return m_Column; }
  char GetToken() const { return m_Token; }
  bool GetOutputFlag() const { return m_bPrint; }
  double GetWeight() const { return m_Weight; }

  void SetComputedVal(double value) { m_ComputedVal = value; }

  // transformed: BoxCox(w*v); else weighted: w*v; else v.
  double GetMeasuredVal(bool transformed, bool weighted) const;
  double GetComputedVal(bool transformed, bool weighted) const;
  // Measured minus computed, each formed as above with the same flags.
  double CalcResidual(bool transformed, bool weighted) const;

  // Record formats: mode 1 "%E  ", mode 2 "%.6lf  ", mode 3 the name, any
  // other mode a detail line.
  void Write(FILE* file, int mode) const;
  void WriteSim(FILE* file, int mode) const;

 private:
  bool m_bNamed = false;
  bool m_bDestroyed = false;
  std::string m_Name;
  double m_MeasuredVal = 0.0;
  double m_ComputedVal = 0.0;
  double m_Weight = 0.0;
  std::string m_Keyword;
  std::string m_FileName;
  std::string m_Group;
  int m_Line = 0;
  int m_Column = 0;
  char m_Token = ' ';
  bool m_bPrint = false;
};

// The observation's weight.
double GetObsWeight(Observation* obs);

#endif
