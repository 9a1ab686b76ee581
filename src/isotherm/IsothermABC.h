// The sorption isotherms of the built-in models: the sorbed amount q as a
// function of the aqueous concentration c, over the concentration rows read
// from "IsothermIn.txt".
#ifndef VORLANE_ISOTHERM_ISOTHERMABC_H
#define VORLANE_ISOTHERM_ISOTHERMABC_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/KeywordTable.h"

class ParameterGroup;
class ObservationGroup;

// One input key of a kind's section and the value it sets.
struct IsoKey {
  enum Kind {
    kValue,       // a parameter of the kind: whatever value the search gives it
    kLumped,      // a product such as b*Q0, from which the kind's Q0 follows
    kSolubility,  // Sw: above 0, since the Polanyi kinds take log10(Sw / c)
  };
  const char* key;
  double* target;
  Kind kind = kValue;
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
  // The keys of the kind's section in the order they are tested, over the
  // kind's values.
  virtual std::vector<IsoKey> Keys() = 0;
  // True for the kinds that try every key on every line (one line can set
  // several values); otherwise the first key found takes the line.
  virtual bool EveryKey() const { return false; }
  // The markers of the kind's section, and its keys as the section's table.
  SectionMarkers Sections() const;
  KeywordTable Keywords();
  // False for the kinds whose values no parameter group sets.
  virtual bool HasDisklessForm() const { return true; }
  // The names of the parameters that carry the kind's values in memory,
  // each with the value it sets.
  virtual std::vector<std::pair<const char*, double*>> Tokens() { return {}; }

 protected:
  // The type line and parameter lines of the output block.
  virtual void WriteParams(FILE* file) const = 0;

  // Reads the marker check, the kind's section through its keys and the
  // concentration rows; false, after saying why, when a marker is missing or
  // a value or row is refused.
  bool ReadInput(const char* text);
  // The lumped values (0 when not given) and whether a lumped key occurred.
  double* LumpedSlot(int k) { return &m_Lumped[k]; }
  double Lumped(int k) const { return m_Lumped[k]; }
  bool LumpedSeen() const { return m_LumpedSeen; }
  // Sets each target from the parameter of that name; false, changing
  // nothing, when the group is null or lacks a name.
  static bool SetFromGroup(ParameterGroup* params,
                           const std::vector<std::pair<const char*, double*>>& tokens);

 private:
  int m_NumC = 0;
  std::vector<double> m_C;
  std::vector<double> m_Q;
  std::string m_OutFile;
  double m_Lumped[2] = {0.0, 0.0};
  bool m_LumpedSeen = false;
};

#endif
