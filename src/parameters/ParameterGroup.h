// The owner of every parameter of a run: reads the parameter sections, holds
// the decision vector the algorithms read and write (search space), looks
// parameters up, takes insensitive ones out of the search, writes them into
// reports and substitutes their value texts into the model's templates.
#ifndef VORLANE_PARAMETERS_PARAMETERGROUP_H
#define VORLANE_PARAMETERS_PARAMETERGROUP_H

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parameters/ParameterABC.h"

// The sections of the decision variables, one parameter per line, every
// number checked where it is read.
constexpr const char* kBeginParams = "BeginParams";
constexpr const char* kEndParams = "EndParams";
constexpr const char* kBeginIntegerParams = "BeginIntegerParams";
constexpr const char* kEndIntegerParams = "EndIntegerParams";
constexpr const char* kBeginCombinatorialParams = "BeginCombinatorialParams";
constexpr const char* kEndCombinatorialParams = "EndCombinatorialParams";

class TiedParamABC;
class GeomParamABC;
class SpecialParam;
class DatabaseABC;
class FilePipe;
class FilePair;

// Reference to a regular parameter (type 1) or a tied parameter (type 2);
// type 0 with a null pointer for none.
struct META_PARAMETER {
  void* pParam;
  int type;
};

class ParameterGroup {
 public:
  // Reads every parameter section of the input file; fatal errors end the run.
  // Initial values given as "extract" are read from the model input files of
  // the given file pairs (none: they cannot be extracted).
  explicit ParameterGroup(FilePair* filePairs = nullptr);
  ~ParameterGroup();
  ParameterGroup(const ParameterGroup&) = delete;
  ParameterGroup& operator=(const ParameterGroup&) = delete;

  void Destroy();

  int GetNumParams() const { return m_NumParams; }
  int GetNumTiedParams() const { return m_NumTied; }
  int GetNumGeomParams() const { return m_NumGeom; }
  int GetNumSpecialParams() const { return m_NumSpecial; }
  int GetNumExcludedParams() const { return m_NumExcluded; }

  // Decision vector in the search space.
  void ReadParams(double* values) const;
  // Returns the sum of the bound violations.
  double WriteParams(const double* values);

  // No range check: callers keep 0 <= i < GetNumParams().
  ParameterABC* GetParamPtr(int i) const { return m_pList[i].get(); }
  // First decision-vector parameter of that exact name, else null.
  ParameterABC* GetParamPtr(const char* name) const;
  TiedParamABC* GetTiedParamPtr(const char* name) const;
  META_PARAMETER GetMetaParam(const char* name) const;

  // Ends the run at the first parameter whose upper bound is below its lower.
  void CheckBounds() const;
  // Fixes the named parameter at its mid-range and takes it out of the
  // decision vector; an unknown name changes nothing.
  void ExcludeParam(const char* name);
  void Write(FILE* file, int mode) const;

  // Template substitution: one pass over the pipe's text, so a value text
  // already written is never searched for further names.
  void SubIntoFile(FilePipe* pipe) const;
  void SubIntoDbase(DatabaseABC* chain) const;
  void WriteDatabaseParameter(DatabaseABC* chain, const char* name, const char* text) const;
  void WriteSuperMuseArgs(FILE* file) const;
  // Writes every model input file once, with "0.00" for each name found.
  void CheckTemplateFiles(FilePair* list) const;
  // Ends the run when a name is a substring of another.
  void CheckMnemonics() const;

  // Special parameters (read after the objective is built).
  void InitSpecialParams(const char* fileName);
  void GetSpecialConstraints(double* values) const;
  void ConfigureSpecialParams(double bestCost, const double* values);
  void EnableSpecialParams();
  // Repairs the shape parameters before a model run; false on failure.
  bool FixGeometry();

  // True when a BeginParams line asked for an extracted initial value.
  bool m_bExtracted = false;

 private:
  FilePair* m_pFilePairs = nullptr;  // owned by the model
  void InitFromFile(const char* fileName);
  int CountParams(const char* fileName) const;
  void GetParameterNames(const char* fileName);
  int GetNextEmptyParamIdx();
  void InitRealParams(const char* fileName);
  void InitIntParams(const char* fileName);
  void InitComboParams(const char* fileName);
  void InitTiedParams(const char* fileName);
  void InitGeomParams(const char* fileName);
  bool ExtractInitialValue(const char* name, bool fixed, double* value) const;

  // Every (name, value text) pair in substitution order: decision vector,
  // excluded, tied, geometric, special.
  std::vector<std::pair<std::string, std::string>> GetSubstitutions(bool withSpecial) const;
  // Names checked for templates and overlaps: decision vector, tied, geometric.
  std::vector<std::string> GetCheckedNames() const;

  std::vector<std::unique_ptr<ParameterABC>> m_pList;
  std::vector<std::unique_ptr<ParameterABC>> m_pExcl;
  // Derived parameters in input order; tied ones are filled while their
  // section is read, so GetMetaParam sees only the lines above.
  std::vector<std::unique_ptr<TiedParamABC>> m_pTied;
  std::vector<std::unique_ptr<GeomParamABC>> m_pGeom;
  std::vector<std::unique_ptr<SpecialParam>> m_pSpecial;
  int m_NumParams = 0;
  std::vector<std::string> m_ParamNameList;
  int m_NumTied = 0;
  int m_NumGeom = 0;
  int m_NumSpecial = 0;
  int m_NumExcluded = 0;
  bool m_Destroyed = false;
};

// Length of the longest line of an open file (line feed included); rewinds.
int GetMaxLineSize(FILE* file);

// Reads the current value of name from a model input file by comparing it
// line by line with its template; names lists every parameter name (count of
// them in numNames) so that neighbouring names can be walked past. The flag
// fixed has no effect.
bool ExtractParameter(const char* name, const char* templateFile, const char* modelInputFile,
                      bool fixed, double* value, const char* const* names, int numNames);

// One pass over text: at each position the first listed name that starts
// there is replaced by its value text and the scan goes on behind the name.
std::string SubstituteNames(const std::string& text,
                            const std::vector<std::pair<std::string, std::string>>& subs);

#endif
