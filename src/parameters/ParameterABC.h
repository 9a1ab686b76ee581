// The abstract decision variable: every parameter the group holds and every
// algorithm changes is reached through this interface.
#ifndef VORLANE_PARAMETERS_PARAMETERABC_H
#define VORLANE_PARAMETERS_PARAMETERABC_H

#include <cstdio>
#include <string>

#include "core/TextSize.h"

// Write modes shared by every Write(FILE*, int) of parameters and groups.
constexpr int WRITE_SCI = 1;     // values in scientific notation
constexpr int WRITE_DEC = 2;     // values in fixed notation
constexpr int WRITE_BNR = 3;     // column headers
constexpr int WRITE_TX_BNR = 4;  // name only
constexpr int WRITE_DBG = 5;     // detail block
constexpr int WRITE_OPT = 6;     // one line of the optimal set: name and value

// The end of a bound warning: the serial deliverable names the parameter
// (" (para = name)"), the parallel one does not.
inline std::string BoundWarningNote(const std::string& name) {
#if defined(VORLANE_SERIAL) && VORLANE_SERIAL
  return " (para = " + name + ")";
#else
  (void)name;
  return "";
#endif
}

class ParameterABC {
 public:
  virtual ~ParameterABC() = default;
  // Frees what the parameter owns; safe to call more than once.
  virtual void Destroy() = 0;
  // The text that replaces the name in model input files (text holds
  // TEXT_SIZE characters).
  virtual void GetValAsStr(char* text) const = 0;
  virtual void Write(FILE* file, int mode) const = 0;
  // Bounds and estimate in the search space.
  virtual double GetLwrBnd() const = 0;
  virtual double GetUprBnd() const = 0;
  virtual void SetLwrBnd(double value) = 0;
  virtual void SetUprBnd(double value) = 0;
  virtual double GetEstVal() const = 0;
  // Returns how far the value lay outside the bounds (0 when inside).
  virtual double SetEstVal(double value) = 0;
  virtual void SetThreshVal(double lower, double upper, double off) = 0;
  virtual const char* GetName() const = 0;
  // The value the model receives.
  virtual double GetTransformedVal() const = 0;
  // Search space to output space.
  virtual double ConvertOutVal(double value) const = 0;
  // Output space back to the search space (a recorded value resumed); kinds
  // without transformations keep the value.
  virtual double ConvertOutValBack(double value) const { return value; }
  // Input-file space to search space.
  virtual double ConvertInVal(double value) const = 0;
  // "real", "integer" or one of the combinatorial kind words.
  virtual const char* GetType() const = 0;
};

#endif
