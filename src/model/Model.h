// The model of a run: an outside program run through the shell (or a built-in
// model), with the file pairs, run folder, parameter group, observation group
// and objective that it builds and owns.
#ifndef VORLANE_MODEL_MODEL_H
#define VORLANE_MODEL_MODEL_H

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/KeywordTable.h"
#include "core/ModelABC.h"
#include "core/TextSize.h"
#include "model/EvaluationRecord.h"
#include "model/ModelCommand.h"

class FilePair;
class FileList;
class DatabaseABC;
class DecisionModule;
class ParameterCorrection;
class ResponseVarGroup;

// The name-list sections of the model: the file pairs (required), the extra
// files and the extra folders copied into each run folder.
constexpr const char* kBeginFilePairs = "BeginFilePairs";
constexpr const char* kEndFilePairs = "EndFilePairs";
constexpr const char* kBeginExtraFiles = "BeginExtraFiles";
constexpr const char* kEndExtraFiles = "EndExtraFiles";
constexpr const char* kBeginExtraDirs = "BeginExtraDirs";
constexpr const char* kEndExtraDirs = "EndExtraDirs";

// The model's keywords of the whole input file, with their defaults. The
// actions only record what a line says: copying a script into the run
// folder, the task farm and the warm start are the model's to do after
// reading (see Model::ApplyKeywords).
struct ModelSettings {
  // ModelExecutable: a program file, or a built-in word ending in "()".
  std::string m_ModelExecutable;
  // ModelSubdir (or ModelSubDir): the text behind the keyword's 11
  // characters of the trimmed line, quotes removed; absent runs the model in
  // the working folder.
  bool m_bSubdirGiven = false;
  std::string m_Subdir;
  int m_ObjFuncId = OBJ_FUNC_WSSE;  // a word naming no objective keeps it
  int m_Precision = 6;
  int m_TelescopingStrategy = TS_NONE;
  bool m_bDiskless = false;
  bool m_bCheckSens = false;
  bool m_bSurrogate = false;
  bool m_bSuperMUSE = false;
  bool m_bWarmStart = false;
  bool m_bCaching = false;
  // PreserveBestModel: the script that saves the best run ("" for none).
  std::string m_PreserveBestScript;
  // PreserveModelOutput: yes, no, or the script that preserves each run.
  bool m_bPreserveModelOutput = false;
  std::string m_PreserveScript;
  // BoxCoxTransformation: a lambda, or "extract" (from an earlier report).
  bool m_bBoxCox = false;
  bool m_bBoxCoxExtract = false;
  double m_BoxCoxLambda = 1.0;

  static KeywordTable Keywords(ModelSettings* s);
};

class Model : public ModelABC, public ModelSettings {
 public:
  Model();
  ~Model() override;

  // ModelABC
  void Destroy() override;
  ObservationGroup* GetObsGroupPtr() override { return m_pObsGroup.get(); }
  ParameterGroup* GetParamGroupPtr() override { return m_pParamGroup.get(); }
  ObjectiveFunction* GetObjFuncPtr() override { return m_pObjFunc.get(); }
  double GetObjFuncVal() override { return m_CurObjFuncVal; }
  void SetObjFuncVal(double value) override { m_CurObjFuncVal = value; }
  int GetCounter() override { return m_Counter; }
  int GetObjFuncId() override { return m_ObjFuncId; }
  const char* GetObjFuncStr() override;
  const char* GetModelStr() override { return m_ExecCmd.c_str(); }
  double Execute() override;
  void Execute(double* values, int count) override;
  void SaveBest(int rank) override;
  void Write(double value) override;
  void WriteMetrics(FILE* file) override;
  void Bookkeep(bool final) override;
  int GetNumDigitsOfPrecision() override { return m_Precision; }
  int GetTelescopingStrategy() override { return m_TelescopingStrategy; }
  void PerformParameterCorrections() override;
  bool CheckWarmStart() override { return m_bWarmStart; }

  // One evaluation with a penalty added to the objective, and the standard
  // file-based evaluation behind Execute().
  double Execute(double penalty);
  double StdExecute(double penalty);
  void SetCounter(int count);
  // The record file was moved aside: the next record line starts a fresh
  // file, headed like the first one.
  void RecordMovedAside();
  // Evaluates the outputs of a run made elsewhere, in directory; returns the
  // objective.
  double GatherTask(char* directory);
  int GetNumCacheHits() const { return m_NumCacheHits; }

  void SetCmdToExecModel(const char* command);
  void AddFilePair(FilePair* pair);
  void AddDatabase(DatabaseABC* database);

  // Runs the run-preservation script, or copies the current folder into
  // "run<counter>", when preservation of every run is on.
  void PreserveModel(int rank, int trial, int counter, const char* category);

  FilePair* GetFilePairsPtr() { return m_pFilePairs.get(); }
  FileList* GetFileListPtr() { return m_pFileList.get(); }
  DatabaseABC* GetDatabasesPtr() { return m_pDbaseList; }
  const char* GetDirBaseName() const { return m_DirName; }
  const char* GetSaveCmd() const { return m_SaveCmd.c_str(); }
  const char* GetPreserveCmd() const { return m_PreserveCmd.c_str(); }
  bool IsInternalModel() const { return m_bInternalModel; }
  bool IsCheckSensitivities() const { return m_bCheckSens; }
  bool IsSurrogateApproach() const { return m_bSurrogate; }
  bool IsPreserveModelOutput() const { return m_bPreserveModelOutput; }
  bool IsPreserveBestModel() const { return m_bPreserveBest; }
  bool IsCaching() const { return m_bCaching; }
  bool IsDiskless() const { return m_bDiskless; }
  bool IsMultiObjProblem() const { return m_bMultiObjProblem; }
  bool IsBoxCoxOn() const { return m_bBoxCox; }
  double GetBoxCoxLambda() const { return m_BoxCoxLambda; }

 private:
  // Internal steps of one evaluation.
  bool CheckCache(double* value);
  double DisklessExecute();
  // The largest double, also as the current objective(s): what a stopped or
  // interrupted evaluation leaves for the caller to read.
  double StoppedValue();
  // Frees what the built-in models retained for their in-memory evaluations.
  static void ReleaseBuiltInModels();
  const char* GetObjFuncCategory(double* values, int count);
  void CheckGlobalSensitivity();
  void EnterModelFolder();
  void LeaveModelFolder();
  CommandEnd LaunchModel();
  // Removes the outputs that extraction reads, runs the model and reports a
  // signal that ended it; false when the user interrupted the run.
  bool RunModel();
  void RemoveStaleOutputs();
  // The record keeps an objective column unless the objectives are the
  // per-group columns of a multi-objective program.
  bool RecordHasObjColumn() const;
  // The objective's response variables whose values the record carries.
  ResponseVarGroup* RecordResponseVars();
  RecordLayout GetRecordLayout();
  // Keeps what callers read after an evaluation, for a later cache hit.
  void KeepForCache(double value);

  // Construction steps of the run folder, the model command and the scripts.
  void InitRunFolder();
  void InitModelCommand();
  void ReadFilePairs(FILE* file);
  void InitExtraFiles(FILE* file);
  void InitExtraDirs(FILE* file);
  // What the keywords ask for beyond their settings, in the order they are
  // listed: the scripts, the task farm, the warm start, an extracted lambda.
  void ApplyKeywords(FILE* file);
  void InitPreserveBest();
  void InitPreserveOutput();
  void InitDatabases();
  // Parameter values into the databases; text exports of the read lines.
  void WriteDatabases();
  void ReadDatabases();
  double ExtractBoxCoxValue();

  std::unique_ptr<ObservationGroup> m_pObsGroup;
  std::unique_ptr<ObjectiveFunction> m_pObjFunc;
  std::unique_ptr<ParameterGroup> m_pParamGroup;
  std::unique_ptr<DecisionModule> m_pDecision;
  std::unique_ptr<ParameterCorrection> m_pParamCorr;
  DatabaseABC* m_pDbaseList = nullptr;
  std::unique_ptr<FilePair> m_pFilePairs;  // the head owns the rest of the list
  int m_Counter = 0;
  int m_NumCacheHits = 0;
  std::string m_ExecCmd;
  std::string m_SaveCmd;      // empty unless PreserveBestModel is given
  std::string m_PreserveCmd;  // empty unless a preservation script is given
  std::string m_ProgramPath;  // the model program as the input file names it
  // Normalised paths of the files the model reads or was given, never
  // removed before a run; filled at the first run.
  std::vector<std::string> m_KeptFiles;
  // The output names whose removal before a run has been logged once.
  std::set<std::string> m_RemovalsLogged;
  char m_DirName[TEXT_SIZE] = ".";
  std::unique_ptr<FileList> m_pFileList;

  bool m_bInternalModel = false;
  bool m_bPreserveBest = false;
  // Off once the in-memory form did not fit the parameter or observation group.
  bool m_bDisklessOff = false;
  bool m_bMultiObjProblem = false;
  bool m_bFirstRecord = true;
  // A header is appended before the next record line: the record layout
  // changed (parameters left the search) after the first header.
  bool m_bHeaderDue = false;

  double m_CurObjFuncVal = 0.0;
  std::vector<double> m_CurMultiObjF;  // empty until the first such evaluation
  // Room for the objective's per-group values, kept between evaluations.
  std::vector<double> m_MultiObjScratch;

  // What a cache hit restores: the values of every evaluation of this
  // process, by the parameter words of its record line.
  struct CachedValues {
    double objective = 0.0;
    std::vector<double> observations;
    std::vector<double> responses;
  };
  std::map<std::string, CachedValues> m_CachedValues;

  bool m_bDestroyed = false;
};

#endif
