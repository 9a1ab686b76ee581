// Client side of the outside SuperMUSE tasker: a batch of candidate
// parameter sets goes out as task lines and argument lines in files, the
// tasker runs them into "Task%d" folders and answers with a success or an
// error file, and the model then gathers each task's outputs.
#ifndef VORLANE_MODEL_SUPERMUSE_H
#define VORLANE_MODEL_SUPERMUSE_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/KeywordTable.h"

class ModelABC;
class ParameterGroup;

// Texts of the settings hold at most this many characters.
constexpr int SMUSE_TEXT_MAX = 999;
// The tasker host when the input names none: a neutral name, replaced by the
// AllocatorServer or VorlaneTaskerHostName key.
constexpr const char* SMUSE_DEFAULT_HOST = "localhost";
// The environment-variable file the tasker's installation writes, opened
// under this very name in the working folder.
constexpr const char* SMUSE_ENV_FILE = "\\iemSetCmdEnvironment.bat";

// The settings of the BeginSuperMUSE section, with their defaults. A text
// is the second word of its line (at most SMUSE_TEXT_MAX characters); a line
// that holds only its key leaves the setting as it was.
struct SuperMUSESettings {
  std::string m_Host = SMUSE_DEFAULT_HOST;
  std::string m_TaskFile = "SMuseTaskFile.txt";
  std::string m_TempFile = "SMuseTempFile.txt";
  std::string m_SuccessFile = "SMuseSuccessFile.txt";
  std::string m_ErrorFile = "SMuseErrorFile.txt";
  std::string m_ScriptFile = "SMuseScriptFile.txt";
  std::string m_ArgsFile = "SMuseArgumentsFile.txt";
  std::string m_ClientDir = "Simulations";
  std::string m_ServerDir = "FRAMESv2/Simulations";
  int m_MaxJobTime = 120;  // minutes

  // Lines are told by their beginning, in this order.
  static KeywordTable Keywords(SuperMUSESettings* s);
  static const SectionMarkers& Sections();
};

class SuperMUSE : public SuperMUSESettings {
 public:
  // Reads BeginSuperMUSE from the open input file.
  SuperMUSE(FILE* input, ModelABC* model);
  ~SuperMUSE();
  SuperMUSE(const SuperMUSE&) = delete;
  SuperMUSE& operator=(const SuperMUSE&) = delete;
  void Destroy();

  void WriteTask(ParameterGroup* group);
  void FinishTaskFile();
  // Polls once a second; true when the tasker reported success.
  bool WaitForTasker();
  // The objective of task i, gathered from folder "Task<i>".
  double GatherResult(int i);
  void WriteSetup(FILE* file) const;

  void EnvVarCleanup();
  // False when the file cannot be opened.
  bool LoadEnvVars(const char* path);
  // Lower-cases text and replaces each loaded variable pattern by its value;
  // a result longer than SMUSE_TEXT_MAX characters ends the run.
  void ReplaceEnvVars(std::string& text) const;
  void UnloadEnvVars();

  const std::string& GetTaskFile() const { return m_TaskFile; }
  const std::string& GetTempFile() const { return m_TempFile; }
  const std::string& GetSuccessFile() const { return m_SuccessFile; }
  const std::string& GetErrorFile() const { return m_ErrorFile; }
  const std::string& GetScriptFile() const { return m_ScriptFile; }
  const std::string& GetArgsFile() const { return m_ArgsFile; }
  int GetTaskCounter() const { return m_TaskCounter; }

 private:
  struct EnvVar {
    std::string pattern;  // "%name%"
    std::string value;
  };

  int m_TaskCounter = 0;
  ModelABC* m_pModel;
  std::vector<EnvVar> m_EnvVars;
  bool m_bDestroyed = false;
};

// Task farming is on (the SuperMUSE keyword) until a failed batch turns it off.
void EnableSuperMUSE();
void DisableSuperMUSE();
bool IsSuperMUSE();
SuperMUSE* GetSuperMusePtr();
// Creates the one SuperMUSE object from the model's open input file.
void InitSuperMUSE(FILE* input, ModelABC* model);
void CleanSuperMUSE();
void WriteSuperMuseSetupToFile(FILE* file);
// DestroySuperMUSE (core/Exception.h) frees the object at exit.

// One batch through the tasker: every candidate (n values each) is written
// into the model's parameter group and sent as a task; on success each
// candidate is written again and its objective gathered into results. False
// when the tasker failed (the run then goes on without SuperMUSE and the
// caller evaluates the batch itself).
bool SuperMuseBatch(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                    std::vector<double>& results);

#endif
