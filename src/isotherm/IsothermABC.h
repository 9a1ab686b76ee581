// The sorption isotherms of the built-in models: the sorbed amount q as a
// function of the aqueous concentration c, over the concentration rows read
// from "IsothermIn.txt".
#ifndef VORLANE_ISOTHERM_ISOTHERMABC_H
#define VORLANE_ISOTHERM_ISOTHERMABC_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class ParameterGroup;
class ObservationGroup;

// One input key of a kind's section: the parameter it sets, or the lumped
// value (1 or 2) it stores when target is null.
struct IsoKey {
  const char* key;
  double* target;
  int lumped;
};

class IsothermABC {
 public:
  virtual ~IsothermABC() = default;
  IsothermABC() = default;
  IsothermABC(const IsothermABC&) = delete;
  IsothermABC& operator=(const IsothermABC&) = delete;

  // Frees the concentration and sorbed-amount arrays.
  virtual void Destroy();
  // Reads the kind's section and the concentration rows from the
  // comment-free text; false (after saying why) when it cannot.
  virtual bool Initialize(char* text) = 0;
  virtual double q(double c) = 0;
  virtual double dqdc(double c) = 0;
  // q at every row, then "IsothermOut.txt" written anew.
  virtual void Compute();
  // The row count through n, and the concentration array itself.
  virtual double* GetPtrToC(int* n);
  virtual const char* GetPtrToOutFile();
  // Takes the kind's values from the parameter group; false, changing
  // nothing, when the group is null or lacks one of them.
  virtual bool Initialize(ParameterGroup* params) = 0;
  // q at every row, handed to observations 0 .. n-1 by position.
  virtual void Compute(ObservationGroup* obs);

  // The type word that selects the kind ("LangmuirIsotherm", ...).
  virtual const char* TypeWord() const = 0;
  // False for the kinds whose values no parameter group sets.
  virtual bool HasDisklessForm() const { return true; }
  // The names of the parameters that carry the kind's values in memory,
  // each with the value it sets.
  virtual std::vector<std::pair<const char*, double*>> Tokens() { return {}; }

 protected:
  // The type line and parameter lines of the output block.
  virtual void WriteParams(FILE* file) const = 0;

  // Reads the marker check, the kind's section through keys (with everyKey
  // every key is tried on every line, else the first match takes the line)
  // and the concentration rows; lumped values land in lumped[0] and
  // lumped[1], seen tells whether a lumped key occurred.
  bool ReadInput(const char* text, const std::vector<IsoKey>& keys, bool everyKey, double* lumped,
                 bool* seen);
  // Sets each target from the parameter of that name; false, changing
  // nothing, when the group is null or lacks a name.
  static bool SetFromGroup(ParameterGroup* params,
                           const std::vector<std::pair<const char*, double*>>& tokens);

 private:
  int m_NumC = 0;
  std::vector<double> m_C;
  std::vector<double> m_Q;
  std::string m_OutFile;
};

#endif
