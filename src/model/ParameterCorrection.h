// A user program that adjusts a candidate parameter set before the model
// runs: the candidate is written through templates into the program's input
// files, the program runs through the shell, and the corrected values are read
// back as the response variables of the "Corrections" group, each moving the
// parameter of the same name.
#ifndef VORLANE_MODEL_PARAMETERCORRECTION_H
#define VORLANE_MODEL_PARAMETERCORRECTION_H

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KeywordTable.h"

class FilePair;
class ParameterGroup;
class ResponseVarGroup;

// What the BeginParameterCorrection section gives: the command of its
// program (a later Executable line replaces it) and the template pairs, in
// order. Its lines are told by their beginning.
struct ParameterCorrectionSettings {
  // Several processes share the working folder, so each one corrects inside
  // its own run folder; set before the section is read.
  bool m_bInRunFolder = false;
  std::string m_ExecCmd;  // empty: the program's output files are read as they are
  std::vector<std::pair<std::string, std::string>> m_Templates;

  static KeywordTable Keywords(ParameterCorrectionSettings* s);
  static const SectionMarkers& Sections();
};

class ParameterCorrection : public ParameterCorrectionSettings {
 public:
  // Reads BeginParameterCorrection ... EndParameterCorrection of the input
  // file and the optional BeginCorrections section; the group is not owned.
  explicit ParameterCorrection(ParameterGroup* group);
  ~ParameterCorrection();
  ParameterCorrection(const ParameterCorrection&) = delete;
  ParameterCorrection& operator=(const ParameterCorrection&) = delete;

  void Destroy();

  void SetExecCmd(const char* cmd);
  // Appends the pair (owned from now on) at the end of the list.
  void AddFilePair(FilePair* pair);

  // Writes the templates, runs the program, reads the corrections and moves
  // every parameter whose value differs from its correction.
  void Execute();

  // Equal within an absolute 1e-6 or a relative 1e-4.
  static bool NearlyEqual(double a, double b);

  void WriteMetrics(FILE* file) const;

  int GetNumCorrections() const { return m_NumCorrections; }
  const std::string& GetExecCmd() const { return m_ExecCmd; }
  ResponseVarGroup* GetCorrections() { return m_pCorrections.get(); }

 private:
  ParameterGroup* m_pParamGroup;
  std::unique_ptr<ResponseVarGroup> m_pCorrections;
  std::unique_ptr<FilePair> m_pFilePairs;  // head owns the rest
  int m_NumCorrections = 0;
  bool m_bDestroyed = false;
};

#endif
