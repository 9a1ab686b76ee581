// Special parameters: named values written into the model input files that
// follow the search itself (the best objective so far, or a constraint's
// response at the best point) rather than being decision variables.
#ifndef VORLANE_PARAMETERS_SPECIALPARAM_H
#define VORLANE_PARAMETERS_SPECIALPARAM_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The section of the special parameters, one per line.
constexpr const char* kBeginSpecialParams = "BeginSpecialParams";
constexpr const char* kEndSpecialParams = "EndSpecialParams";

class ConstraintABC;

class SpecialParam {
 public:
  SpecialParam();
  SpecialParam(const char* name, const char* type, const char* limit, const char* constraint,
               double initial);
  ~SpecialParam();
  SpecialParam(const SpecialParam&) = delete;
  SpecialParam& operator=(const SpecialParam&) = delete;

  void Destroy();
  // Updates the estimate when enabled ("BestCost" or "BestConstraint").
  void SetEstVal(double bestCost, double constraintValue);
  double GetEstVal() const { return m_EstVal; }
  // The constraint a "BestConstraint" parameter follows; null for other types.
  ConstraintABC* GetConstraint() const;
  // Writes the value text into the caller's buffer of 320 characters.
  void GetValAsStr(char* text) const;
  void Write(FILE* file, int mode) const;
  const char* GetName() const { return m_Name.c_str(); }
  const char* GetType() const { return m_Type.c_str(); }
  void Enable() { m_bEnabled = true; }

 private:
  std::string m_Name;
  std::string m_Type;
  std::string m_Limit;
  std::string m_Constraint;
  double m_EstVal = -1.0;
  bool m_bEnabled = false;
  bool m_Destroyed = false;
};

using SpecialParamList = std::vector<std::unique_ptr<SpecialParam>>;

// The constraint of the running model's objective that bears the name (null
// for none). The objectives live above the parameters, so the look-up is
// handed down at start-up; without one, no constraint is found.
using ConstraintLookup = ConstraintABC* (*)(const char* name);
void SetConstraintLookup(ConstraintLookup lookup);

// Reads the BeginSpecialParams section into list, in line order. Every input
// error ends the run.
void ReadSpecialParams(const char* fileName, SpecialParamList& list);
// values[i]: the response of special parameter i's constraint, else 0.
void GetSpecialConstraints(const SpecialParamList& list, double* values);
void ConfigureSpecialParams(const SpecialParamList& list, double bestCost, const double* values);
void EnableSpecialParams(const SpecialParamList& list);

#endif  // VORLANE_PARAMETERS_SPECIALPARAM_H
