// A group of response variables read from one input section, with the value
// extractor that reads their output files once per extraction. The main
// group (BeginResponseVars, then BeginTiedRespVars) serves the constrained
// objectives; named groups ("Predictions", "Corrections") read their own
// optional section Begin<name> ... End<name>.
#ifndef VORLANE_MODEL_RESPONSEVARGROUP_H
#define VORLANE_MODEL_RESPONSEVARGROUP_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/KeywordTable.h"
#include "model/RespVarABC.h"
#include "model/ResponseVar.h"
#include "model/ValueExtractor.h"

class ParameterGroup;

class ResponseVarGroup {
 public:
  // The sections of response variables, one variable per line, numbers
  // checked where they are read: the main section, the tied section and the
  // named groups' sections (Begin<name> ... End<name>).
  static const SectionMarkers& Sections();
  static const SectionMarkers& TiedSections();
  static SectionMarkers NamedSections(const char* name);

  // The main group, from the file named by GetInFileName(). Line and column
  // words that name a parameter or tied parameter of params follow its value.
  explicit ResponseVarGroup(ParameterGroup* params = nullptr);
  // The optional section "Begin" + name ... "End" + name; absent gives an
  // empty group without a message. modelOutput false: the files are not the
  // model's, so they are not removed before model runs.
  explicit ResponseVarGroup(const char* name, ParameterGroup* params = nullptr,
                            bool modelOutput = true);
  ~ResponseVarGroup();
  ResponseVarGroup(const ResponseVarGroup&) = delete;
  ResponseVarGroup& operator=(const ResponseVarGroup&) = delete;

  void Destroy();

  // The main section (required) of the file.
  void InitFromFile(const char* path);
  // A named section (optional).
  void InitFromFile(const char* path, const char* beginMarker, const char* endMarker);
  // The tied section after the main one.
  void InitTiedRespVars(const char* path);

  // Reads every output file once and sets the current (InitializeVals: the
  // initial) value of every plain variable; a failure ends the run.
  void ExtractVals();
  void InitializeVals();

  int GetNumRespVars() const { return m_NumRespVars; }
  int GetNumTiedRespVars() const { return m_NumTiedRespVars; }
  // Plain variable of exactly that name, else the first tied one, else null.
  RespVarABC* GetRespVarPtr(const char* name);
  // Plain variable at index, else null (tied variables have no index).
  RespVarABC* GetRespVarPtr(int index);

  // Flagged plain variables only (record columns).
  void Write(FILE* file, int mode);
  // Every plain, then every tied variable.
  void WriteList(FILE* file, int mode);

 private:
  ParameterGroup* m_pParamGroup = nullptr;  // owned by the model
  // Replaces the plain variables by those of the section's data lines.
  void ReadLines(const std::vector<std::string>& lines);
  void ParseLine(const char* text);
  std::unique_ptr<RespVarABC> ParseTiedLine(const char* text);
  void Extract(bool initial);

  std::vector<std::unique_ptr<ResponseVar>> m_pRespVarList;
  int m_NumRespVars = 0;
  std::vector<std::unique_ptr<RespVarABC>> m_pTiedRespVarList;
  int m_NumTiedRespVars = 0;
  std::unique_ptr<ValueExtractor> m_pExtractor;
  bool m_bModelOutput = true;
};

#endif
