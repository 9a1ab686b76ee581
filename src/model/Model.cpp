#include "model/Model.h"

#include <mpi.h>
#include <unistd.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/Precision.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "model/EvaluationRecord.h"
#include "model/FilePair.h"
#include "model/ModelCommand.h"
#include "model/ObjectiveFunction.h"
#include "model/ObservationGroup.h"
#include "model/ParameterCorrection.h"
#include "model/RespVarABC.h"
#include "model/ResponseVarGroup.h"
#include "model/SAWE.h"
#include "model/SuperMUSE.h"
#include "model/UserObjFunc.h"
#include "model/WSSE.h"
#include "parameters/ParameterGroup.h"

namespace {
// Texts read from the input file are cut at 319 characters.
constexpr int kWordSize = 320;
// Length of "ModelSubdir": the run folder's name is what follows it.
constexpr size_t kSubdirKeyLen = 11;
constexpr const char* kBoxCoxHeading = "Estimated Optimal Box-Cox Transformation";

// Name of the input file and of the model-output redirection file, fixed at
// the start of construction.
std::string m_InFile;
std::string m_ExeOut;

[[noreturn]] void NotAvailable(const char* what) {
  char msg[ERR_MSG_SIZE];
  std::snprintf(msg, sizeof(msg), "%s is not available in this build", what);
  LogError(ERR_BAD_ARGS, msg);
  ExitProgram(1);
}

// Finds the keyword's line from the top of the file; false when there is none.
bool FindKeywordLine(FILE* file, const char* keyword) {
  std::rewind(file);
  return CheckToken(file, keyword);
}

// The lower-cased second word of the keyword's line ("" when it has none);
// false when no line holds the keyword.
bool ReadKeywordValue(FILE* file, const char* keyword, char* value) {
  value[0] = '\0';
  if (!FindKeywordLine(file, keyword)) return false;
  char first[kWordSize];
  std::sscanf(GetCurDataLine(), "%319s %319s", first, value);
  MyStrLwr(value);
  return true;
}

bool ReadYesNo(FILE* file, const char* keyword) {
  char value[kWordSize];
  if (!ReadKeywordValue(file, keyword, value)) return false;
  return std::strncmp(value, "yes", 3) == 0;
}

// The name that follows the first word of the current line (it may hold
// blanks), with one pair of enclosing double quotes removed.
std::string ReadNameAfterKeyword() {
  std::string line = GetCurDataLine();
  char word[kWordSize];
  int pos = ExtractString(line.c_str(), word);
  pos = ValidateExtraction(pos, 0, 2, "Model()");
  char name[kWordSize];
  ExtractFileName(line.c_str() + pos, name);
  return Unquote(name);
}

// How the shell starts a program or script of the user: a program that the
// run folder holds a copy of is run there by its own name, and a name without
// a folder part is taken from the current folder rather than searched for.
std::string ProgramWord(const std::string& name) {
  if (RunFolderInUse()) return ShellQuote("./" + FileNamePart(name));
  if (HasFolderPart(name)) return ShellQuote(name);
  return ShellQuote("./" + name);
}

void CopyIntoRunFolder(const std::string& file) {
  if (!RunFolderInUse()) return;
  if (access(file.c_str(), F_OK) != 0) return;  // reported by the caller's existence test
  if (!CopyFileInto(file, GetExeDirName())) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "Unable to copy |%s| into the run folder |%s|", file.c_str(),
                  GetExeDirName());
    LogError(ERR_FILE_IO, msg);
  }
}

[[noreturn]] void MissingFile(const char* format, const std::string& name) {
  char msg[ERR_MSG_SIZE];
  std::snprintf(msg, sizeof(msg), format, name.c_str());
  LogError(ERR_FILE_IO, msg);
  ExitProgram(1);
}

std::vector<std::pair<std::string, BuiltInModelFn>>& BuiltInModels() {
  static std::vector<std::pair<std::string, BuiltInModelFn>> models;
  return models;
}

BuiltInModelFn FindBuiltInModel(const std::string& word) {
  for (const auto& entry : BuiltInModels()) {
    if (entry.first == word) return entry.second;
  }
  return nullptr;
}
}  // namespace

/******************************************************************************
Construction
******************************************************************************/
Model::Model() {
  // 1. Registered first, so that a fatal exit during construction releases
  // what was built so far (the copies in the run folder included).
  RegisterModelPtr(this);
  RememberWorkingFolder();
  m_InFile = GetInFileName();
  m_ExeOut = GetVorExeOut();

  // 2.
  m_pFileList = new FileList("Vorlane");
  MemCheck(m_pFileList, __LINE__, "Model.cpp");

  // 3.
  FILE* file = std::fopen(m_InFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("Model::CTOR", m_InFile.c_str());

  // 4. Required keywords, before anything is created.
  FindToken(file, "BeginFilePairs", m_InFile.c_str());
  FindToken(file, "EndFilePairs", m_InFile.c_str());
  std::rewind(file);
  FindToken(file, "ModelExecutable", m_InFile.c_str());

  // 5.-7.
  InitRunFolder(file);
  // Processes sharing the working folder overwrite each other's model input
  // and output files between writing and reading them, so their results are
  // wrong without any error. Every process meets this at the same point.
  if ((NumProcesses() > 1) && !RunFolderInUse()) {
    std::fclose(file);
    FatalAllF(ERR_BAD_ARGS,
              "Several processes run without ModelSubdir: every process would run the model on "
              "the same files in the working folder. Give ModelSubdir in %s so that each process "
              "runs in a folder of its own",
              m_InFile.c_str());
  }
  InitModelCommand(file);
  ReadFilePairs(file);
  InitExtraFiles(file);
  InitExtraDirs(file);
  ReadModelKeywords(file);

  // 8.
  std::fclose(file);
  if (GetSuperMusePtr() != nullptr) CleanSuperMUSE();

  // 9. Database converters.
  file = std::fopen(m_InFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("Model::CTOR", m_InFile.c_str());
  bool converters = CheckToken(file, "BeginTypeConversion");
  std::fclose(file);
  if (converters) NotAvailable("Database conversion (BeginTypeConversion)");

  // 10.
  m_pParamGroup = new ParameterGroup(m_pFilePairs);
  MemCheck(m_pParamGroup, __LINE__, "Model.cpp");
  m_pParamGroup->CheckBounds();

  // 11.
  if (m_ObjFuncId == OBJ_FUNC_WSSE || m_ObjFuncId == OBJ_FUNC_SAWE) {
    m_pObsGroup = new ObservationGroup();
    MemCheck(m_pObsGroup, __LINE__, "Model.cpp");
  }

  // 12.
  switch (m_ObjFuncId) {
    case OBJ_FUNC_WSSE:
      m_pObjFunc = new WSSE(m_pObsGroup, m_bBoxCox, m_BoxCoxLambda);
      break;
    case OBJ_FUNC_SAWE:
      m_pObjFunc = new SAWE(m_pObsGroup);
      break;
    case OBJ_FUNC_USER:
      m_pObjFunc = new UserObjFunc(m_ExeOut.c_str());
      break;
    case OBJ_FUNC_PATO:
      NotAvailable("The pump-and-treat objective (ObjectiveFunction pato)");
    case OBJ_FUNC_GCOP:
    default:
      NotAvailable("The general constrained objective (ObjectiveFunction gcop)");
  }
  MemCheck(m_pObjFunc, __LINE__, "Model.cpp");
  m_bMultiObjProblem = (m_pObjFunc->CalcMultiObjFunc(nullptr, -1) > 1);

  // 13. Special parameters find the objective's constraints by name, so the
  // objective exists first.
  m_pParamGroup->InitSpecialParams(m_InFile.c_str());
  m_pParamGroup->CheckTemplateFiles(m_pFilePairs);
  m_pParamGroup->CheckMnemonics();

  // 14.
  if (m_bSurrogate) NotAvailable("The surrogate approach (SurrogateApproach)");

  // 15.
  CheckGlobalSensitivity();

  // 16.
  file = std::fopen(m_InFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("Model::CTOR", m_InFile.c_str());
  bool correction = CheckToken(file, "BeginParameterCorrection");
  std::fclose(file);
  if (correction) {
    m_pParamCorr = new ParameterCorrection(m_pParamGroup);
    MemCheck(m_pParamCorr, __LINE__, "Model.cpp");
  }

  // 17.
  IncCtorCount();
}

void Model::InitRunFolder(FILE* file) {
  if (!FindKeywordLine(file, "ModelSubdir") && !FindKeywordLine(file, "ModelSubDir")) return;

  std::vector<char> line(GetCurDataLine(), GetCurDataLine() + std::strlen(GetCurDataLine()) + 1);
  MyTrim(line.data());
  if (std::strlen(line.data()) <= kSubdirKeyLen) {
    LogError(ERR_PARSE, "Bad ModelSubdir");
    ExitProgram(1);
  }
  char* name = line.data() + kSubdirKeyLen;
  MyTrim(name);
  size_t len = std::strlen(name);
  if (len > 0 && name[0] == '"') name[0] = ' ';
  if (len > 0 && name[len - 1] == '"') name[len - 1] = ' ';
  MyTrim(name);
  std::snprintf(m_DirName, sizeof(m_DirName), "%s", name);
  std::snprintf(GetExeDirName(), PROG_NAME_SIZE, "%s", m_DirName);

  if (!RunFolderInUse()) return;

  // The folder is entered and left by name from the working folder, so it
  // has to lie directly inside it.
  if (HasFolderPart(m_DirName)) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg),
                  "Bad ModelSubdir |%s|: the run folder name must not hold a path separator",
                  m_DirName);
    LogError(ERR_PARSE, msg);
    ExitProgram(1);
  }

  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  std::snprintf(GetExeDirName(), PROG_NAME_SIZE, "%s%d", m_DirName, rank);
  if (!MakeFolder(GetExeDirName())) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "Unable to create the run folder |%s|", GetExeDirName());
    LogError(ERR_FILE_IO, msg);
    ExitProgram(1);
  }

  // A fatal error during an evaluation ends the run inside the run folder;
  // the error report still belongs in the working folder. A path too long
  // for the name buffer keeps the plain name.
  char report[ERR_MSG_SIZE + 64];
  const int reportLen =
      std::snprintf(report, sizeof(report), "%s/VorErrors%d.txt", GetWorkingFolder(), rank);
  if (reportLen > 0 && reportLen < ERR_MSG_SIZE) SetErrorFile(report);
}

void Model::InitModelCommand(FILE* file) {
  std::rewind(file);
  FindToken(file, "ModelExecutable", m_InFile.c_str());
  const std::string name = ReadNameAfterKeyword();

  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "()") == 0) {
    m_bInternalModel = true;
    m_ExecCmd = name;
    if (FindBuiltInModel(name) != nullptr) return;
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "The built-in model %s", name.c_str());
    NotAvailable(msg);
  }

  if (HasFolderPart(name)) m_pFileList->Insert(FileNamePart(name).c_str());
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) MissingFile("Model executable (|%s|) not found", name);

  m_ExecCmd = ProgramWord(name) + " > " + ShellQuote(m_ExeOut) + " 2>&1";
}

void Model::ReadFilePairs(FILE* file) {
  std::rewind(file);
  FindToken(file, "BeginFilePairs", m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line.find("EndFilePairs") != std::string::npos) break;
    if (line.find(';') == std::string::npos && line.find('\t') == std::string::npos) {
      LogError(ERR_FILE_IO, "Model::CTOR(): missing separator (;) in file pair.");
    }
    char tpl[kWordSize];
    char inp[kWordSize];
    int pos = ExtractFileName(line.c_str(), tpl);
    ExtractFileName(line.c_str() + pos, inp);

    std::string input = inp;
    if (RunFolderInUse()) input = std::string(GetExeDirName()) + "/" + input;

    FilePair* pair = new FilePair(tpl, input.c_str());
    MemCheck(pair, __LINE__, "Model.cpp");
    if (m_pFilePairs == nullptr)
      m_pFilePairs = pair;
    else
      m_pFilePairs->InsertPair(pair);
  }
}

void Model::InitExtraFiles(FILE* file) {
  if (!FindKeywordLine(file, "BeginExtraFiles")) return;
  FindToken(file, "EndExtraFiles", m_InFile.c_str());
  std::rewind(file);
  FindToken(file, "BeginExtraFiles", m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line.find("EndExtraFiles") != std::string::npos) break;
    char name[kWordSize];
    ExtractFileName(line.c_str(), name);
    m_pFileList->Insert(name);
    CopyIntoRunFolder(Unquote(name));
  }
}

void Model::InitExtraDirs(FILE* file) {
  if (!FindKeywordLine(file, "BeginExtraDirs")) return;
  FindToken(file, "EndExtraDirs", m_InFile.c_str());
  std::rewind(file);
  FindToken(file, "BeginExtraDirs", m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line == "EndExtraDirs") break;
    char name[kWordSize];
    ExtractFileName(line.c_str(), name);
    if (!RunFolderInUse()) continue;
    const std::string dir = Unquote(name);
    if (!CopyDirInto(dir, GetExeDirName())) {
      char msg[ERR_MSG_SIZE];
      std::snprintf(msg, sizeof(msg), "Unable to copy the folder |%s| into the run folder |%s|",
                    dir.c_str(), GetExeDirName());
      LogError(ERR_FILE_IO, msg);
    }
  }
}

void Model::InitPreserveBest(FILE* file) {
  if (!FindKeywordLine(file, "PreserveBestModel")) return;
  const std::string name = ReadNameAfterKeyword();
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) {
    MissingFile("File for saving best solution (|%s|) not found", name);
  }
  m_SaveCmd = ProgramWord(name) + " > VorSaveOut.txt 2>&1";
  m_bPreserveBest = true;
}

void Model::InitPreserveOutput(FILE* file) {
  char value[kWordSize];
  if (!ReadKeywordValue(file, "PreserveModelOutput", value)) return;
  MyTrim(value);
  if (std::strcmp(value, "yes") == 0) {
    m_bPreserveModelOutput = true;
    return;
  }
  if (std::strcmp(value, "no") == 0) {
    m_bPreserveModelOutput = false;
    return;
  }
  // Any other value names the user's preservation script, read with its case.
  const std::string name = ReadNameAfterKeyword();
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) {
    MissingFile("File for preserving model output (|%s|) not found", name);
  }
  m_PreserveCmd = ProgramWord(name);
  m_bPreserveModelOutput = true;
}

void Model::ReadModelKeywords(FILE* file) {
  char value[kWordSize];

  m_bDiskless = ReadYesNo(file, "DisklessModel");

  InitPreserveBest(file);

  if (ReadKeywordValue(file, "ObjectiveFunction", value)) {
    if (std::strstr(value, "user") != nullptr)
      m_ObjFuncId = OBJ_FUNC_USER;
    else if (std::strstr(value, "sawe") != nullptr)
      m_ObjFuncId = OBJ_FUNC_SAWE;
    else if (std::strstr(value, "wsse") != nullptr)
      m_ObjFuncId = OBJ_FUNC_WSSE;
    else if (std::strstr(value, "pato") != nullptr)
      m_ObjFuncId = OBJ_FUNC_PATO;
    else if (std::strstr(value, "gcop") != nullptr)
      m_ObjFuncId = OBJ_FUNC_GCOP;
  }

  m_bCheckSens = ReadYesNo(file, "CheckSensitivities");
  m_bSurrogate = ReadYesNo(file, "SurrogateApproach");
  if (ReadYesNo(file, "SuperMUSE")) {
    // The section is read from the keyword line on.
    EnableSuperMUSE();
    InitSuperMUSE(file, this);
  }

  InitPreserveOutput(file);

  if (ReadYesNo(file, "VorlaneWarmStart")) {
    std::printf("Warm Start has been activated\n");
    std::printf("Vorlane will resume a pervious search.\n");
    m_bWarmStart = true;
    RestoreRandomSeed();
  }

  m_bCaching = ReadYesNo(file, "VorlaneCaching");

  if (FindKeywordLine(file, "NumDigitsOfPrecision")) {
    char first[kWordSize];
    int digits = m_Precision;
    if (std::sscanf(GetCurDataLine(), "%319s %d", first, &digits) == 2) m_Precision = digits;
    if (m_Precision < 1 || m_Precision > 32) {
      LogError(ERR_FILE_IO, "Invalid precision setting - defaulting to 6 digits.");
      m_Precision = 6;
    }
  }

  if (ReadKeywordValue(file, "TelescopingStrategy", value)) {
    if (std::strcmp(value, "convex-power") == 0)
      m_TelescopingStrategy = TS_PVX;
    else if (std::strcmp(value, "convex") == 0)
      m_TelescopingStrategy = TS_VEX;
    else if (std::strcmp(value, "linear") == 0)
      m_TelescopingStrategy = TS_LIN;
    else if (std::strcmp(value, "concave") == 0)
      m_TelescopingStrategy = TS_CVE;
    else if (std::strcmp(value, "delayed-concave") == 0)
      m_TelescopingStrategy = TS_DCV;
    else
      m_TelescopingStrategy = TS_NONE;
  }

  if (ReadKeywordValue(file, "BoxCoxTransformation", value)) {
    m_bBoxCox = true;
    if (std::strcmp(value, "extract") == 0)
      m_BoxCoxLambda = ExtractBoxCoxValue();
    else
      m_BoxCoxLambda = std::atof(value);
  }
}

double Model::ExtractBoxCoxValue() {
  const char* report = "VorOutput0.txt";
  FILE* file = std::fopen(report, "r");
  if (file != nullptr) {
    int size = GetMaxLineSizeInFile(report);
    std::vector<char> line(static_cast<size_t>(size > 0 ? size : 1) + 1, '\0');
    const size_t headLen = std::strlen(kBoxCoxHeading);
    while (std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr) {
      if (std::strncmp(line.data(), kBoxCoxHeading, headLen) != 0) continue;
      double lambda = 0.0;
      bool found = (std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr) &&
                   (std::sscanf(line.data(), "Lambda : %lf", &lambda) == 1);
      std::fclose(file);
      // A heading without a readable lambda counts as no heading.
      if (found) return lambda;
      file = nullptr;
      break;
    }
    if (file != nullptr) std::fclose(file);
  }
  LogError(ERR_FILE_IO, "Unable to extract Box-Cox transformation value. Defaulting to 1.00.");
  return 1.0;
}

/******************************************************************************
Release
******************************************************************************/
Model::~Model() { Destroy(); }

void Model::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;

  delete m_pObsGroup;
  m_pObsGroup = nullptr;
  delete m_pParamGroup;
  m_pParamGroup = nullptr;
  delete m_pParamCorr;
  m_pParamCorr = nullptr;
  delete m_pObjFunc;
  m_pObjFunc = nullptr;
  delete m_pFilePairs;
  m_pFilePairs = nullptr;
  m_pDbaseList = nullptr;  // never built in this build
  m_ExecCmd.clear();
  m_SaveCmd.clear();
  m_PreserveCmd.clear();
  m_CurMultiObjF.clear();
  m_bPreserveBest = false;
  m_pDecision = nullptr;  // never built in this build

  if (m_pFileList != nullptr) {
    if (RunFolderInUse()) {
      // The run folder name is relative to the working folder; a fatal exit
      // may come from inside the run folder.
      if (chdir(GetWorkingFolder()) == 0) m_pFileList->Cleanup(GetExeDirName());
    }
    delete m_pFileList;
    m_pFileList = nullptr;
  }

  IncDtorCount();
}

/******************************************************************************
Accessors and setters
******************************************************************************/
const char* Model::GetObjFuncStr() {
  return (m_pObjFunc != nullptr) ? m_pObjFunc->GetObjFuncStr() : "";
}

void Model::SetCmdToExecModel(const char* command) {
  m_ExecCmd = (command != nullptr) ? command : "";
}

void Model::AddFilePair(FilePair* pair) {
  if (m_pFilePairs == nullptr)
    m_pFilePairs = pair;
  else
    m_pFilePairs->InsertPair(pair);
}

void Model::AddDatabase(DatabaseABC* /*database*/) { NotAvailable("Database conversion"); }

void Model::SetCounter(int count) {
  m_Counter = count;
  if (count == 0) m_bFirstRecord = true;
}

void Model::PerformParameterCorrections() {
  if (m_pParamCorr != nullptr) m_pParamCorr->Execute();
}

/******************************************************************************
User scripts
******************************************************************************/
void Model::SaveBest(int rank) {
  if (!m_bPreserveBest) return;
  // An empty name (a quoted "" after ModelSubdir) names no run folder either.
  const bool inFolder = (m_DirName[0] != '.' && m_DirName[0] != '\0');
  if (inFolder) {
    char folder[MODEL_DIR_SIZE + 16];
    std::snprintf(folder, sizeof(folder), "%s%d", m_DirName, rank);
    if (!EnterRunFolder(folder)) {
      char msg[ERR_MSG_SIZE];
      std::snprintf(msg, sizeof(msg), "Unable to enter the run folder |%s| to save the best model",
                    folder);
      LogError(ERR_FILE_IO, msg);
      return;
    }
  }
  RunShellCommand(m_SaveCmd);
  if (inFolder) LeaveRunFolder();
}

void Model::PreserveModel(int rank, int trial, int counter, const char* category) {
  if (!m_bPreserveModelOutput) return;
  if (!m_PreserveCmd.empty()) {
    char args[128];
    std::snprintf(args, sizeof(args), " %d %d %d ", rank, trial, counter);
    RunShellCommand(m_PreserveCmd + args + ShellQuote(category != nullptr ? category : "") +
                    " > VorPreserveModelOut.txt 2>&1");
    return;
  }
  char folder[64];
  std::snprintf(folder, sizeof(folder), "run%d", counter);
  if (!MakeFolder(folder)) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "Unable to create the folder |%s| to preserve the run", folder);
    LogError(ERR_FILE_IO, msg);
    return;
  }
  CopyCurrentFilesInto(folder);
  m_pFileList->Cleanup(folder);
}

/******************************************************************************
One evaluation
******************************************************************************/
namespace {
// Returned by an evaluation that the stop file prevented.
constexpr double kLargestDouble = DBL_MAX;
// A recorded parameter value this close to the current one is the same value.
constexpr double kCacheTolerance = 1e-10;
// Objective and observation differences up to this size show no sensitivity.
constexpr double kInsensitive = 1e-10;

// Built-in words whose model keeps its state in memory after the first run.
bool IsDisklessWord(const std::string& word) {
  return word == "Isotherm()" || word == "McCammon()" || word == "Kinniburgh()";
}

// Program types whose evaluations are labelled "best" or "other".
bool LabelsBest(int type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 20:
    case 21:
    case 27:
    case 28:
    case 35:
    case 36:
    case 40:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void RecordFailure(const char* message) {
  LogError(ERR_FILE_IO, message);
  ExitProgram(1);
}
}  // namespace

double Model::Execute() {
  double value;
  if (m_bDiskless && IsDisklessWord(m_ExecCmd) && m_Counter > 0) {
    value = DisklessExecute();
  } else if (m_bSurrogate) {
    // Refused at construction; kept so that no road bypasses the refusal.
    NotAvailable("The surrogate approach (SurrogateApproach)");
  } else {
    value = StdExecute(0.0);
  }
  WriteIterationResiduals();
  return value;
}

void RegisterBuiltInModel(const char* word, BuiltInModelFn run) {
  BuiltInModels().emplace_back(word, run);
}

double Model::Execute(double penalty) { return StdExecute(penalty); }

void Model::EnterModelFolder() {
  if (!RunFolderInUse()) return;
  if (!EnterRunFolder(GetExeDirName())) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "Unable to enter the run folder |%s|", GetExeDirName());
    LogError(ERR_FILE_IO, msg);
    ExitProgram(1);
  }
}

void Model::LeaveModelFolder() {
  if (RunFolderInUse()) LeaveRunFolder();
}

void Model::LaunchModel() {
  if (m_bInternalModel) {
    // Construction refuses a word without a registered model. The model
    // reports its outcome through its output file, which is extracted next.
    FindBuiltInModel(m_ExecCmd)();
    return;
  }
  RunShellCommand(m_ExecCmd);
}

double Model::StdExecute(double penalty) {
  // 1.
  if (IsQuit()) return kLargestDouble;
  // 2., 3.
  const int rank = ProcessNumber();
  m_Counter++;

  // 4.
  if (m_pParamGroup != nullptr && !m_pParamGroup->FixGeometry()) {
    LogError(ERR_MODEL_EXE, "Could not correct model topology");
  }
  // 5.
  for (FilePair* pair = m_pFilePairs; pair != nullptr; pair = pair->GetNext()) {
    m_pParamGroup->SubIntoFile(pair->GetPipe());
  }
  // 6. (7. database converters are refused at construction in this build.)
  EnterModelFolder();

  // 8.
  double f = 0.0;
  if (m_bCaching && CheckCache(&f)) {
    m_NumCacheHits++;
    LeaveModelFolder();
    Write(f);
    m_CurObjFuncVal = f;
    return f;
  }

  // 9.-12.
  LaunchModel();
  if (m_pObsGroup != nullptr) m_pObsGroup->ExtractVals();
  f = m_pObjFunc->CalcObjFunc();

  // 13. A zero penalty leaves the value alone (also an infinite one).
  if (penalty != 0.0) f += penalty * MyMax(1.0, f);

  // 14., 15. The category reaches nothing but the preservation script, and
  // its best-objective test reads every record, so it is decided only for it.
  if (m_bPreserveModelOutput) {
    const char* category = GetObjFuncCategory(&f, 1);
    PreserveModel(rank, GetTrialNumber(), m_Counter, category);
  }

  // 16.-18.
  LeaveModelFolder();
  Write(f);
  m_CurObjFuncVal = f;
  return f;
}

void Model::Execute(double* values, int count) {
  // 1., 2.
  for (int i = 0; i < count; i++) values[i] = kLargestDouble;
  if (IsQuit()) return;

  // 3.-6.
  const int rank = ProcessNumber();
  m_Counter++;
  for (FilePair* pair = m_pFilePairs; pair != nullptr; pair = pair->GetNext()) {
    m_pParamGroup->SubIntoFile(pair->GetPipe());
  }
  EnterModelFolder();

  // 7.-10. The objective may fill more entries than the caller asked for
  // (one per observation group), so it fills a buffer of its own size.
  LaunchModel();
  if (m_pObsGroup != nullptr) m_pObsGroup->ExtractVals();
  const int produced = m_pObjFunc->CalcMultiObjFunc(nullptr, -1);
  const size_t size = static_cast<size_t>((produced > count) ? produced : count);
  if (m_MultiObjScratch.size() < size) m_MultiObjScratch.resize(size);
  for (int i = 0; i < count; i++) m_MultiObjScratch[static_cast<size_t>(i)] = kLargestDouble;
  m_pObjFunc->CalcMultiObjFunc(m_MultiObjScratch.data(), count);
  for (int i = 0; i < count; i++) values[i] = m_MultiObjScratch[static_cast<size_t>(i)];

  // 11.-13.
  LeaveModelFolder();
  if (m_bPreserveModelOutput) {
    const char* category = GetObjFuncCategory(values, count);
    EnterModelFolder();
    PreserveModel(rank, GetTrialNumber(), m_Counter, category);
    LeaveModelFolder();
  }

  // 14.
  const double first = (count > 0) ? values[0] : kLargestDouble;
  m_CurObjFuncVal = first;
  if (m_CurMultiObjF.empty() && count > 0) m_CurMultiObjF.assign(static_cast<size_t>(count), 0.0);
  for (size_t i = 0; i < m_CurMultiObjF.size() && i < static_cast<size_t>(count); i++) {
    m_CurMultiObjF[i] = values[i];
  }

  // 15.
  Write(first);
}

double Model::DisklessExecute() {
  // Construction refuses every built-in word in this build, so no first
  // file-based run can have kept an isotherm in memory.
  NotAvailable("Disk-less evaluation (DisklessModel)");
}

const char* Model::GetObjFuncCategory(double* values, int count) {
  const int type = GetProgramType();
  if (LabelsBest(type)) {
    if (m_Counter <= 1) return "best";
    const int np = (m_pParamGroup != nullptr) ? m_pParamGroup->GetNumParams() : 0;
    return (values[0] < GetBestObjFunc(np)) ? "best" : "other";
  }
  if (type == 29 || type == 41) {
    return (values[0] < GetObjFuncThreshold()) ? "behavioral" : "non-behavioral";
  }
  if (type == 37 || type == 38 || type == 39) {
    if (m_Counter <= 1 || IsNonDominated(values, count)) return "non-dominated";
    return "dominated";
  }
  return "other";
}

bool Model::CheckCache(double* value) {
  if (m_pParamGroup == nullptr) return false;
  // Before the first record line of a run that is not resumed, the records
  // on disk are an earlier run's, about to be replaced: they may come from
  // another model or other observations.
  if (m_bFirstRecord && !m_bWarmStart) return false;
  double recorded = 0.0;
  std::string key;
  if (!FindRecordedSet(m_pParamGroup, kCacheTolerance, &recorded, &key)) return false;

  // The record holds the objective and the marked observations only; what
  // callers read afterwards (every observation, the response variables) comes
  // from the values kept when that set was evaluated.
  ResponseVarGroup* responses =
      (m_pObjFunc != nullptr) ? m_pObjFunc->GetResponseVarGroup() : nullptr;
  const auto kept = m_CachedValues.find(key);
  if (kept == m_CachedValues.end()) {
    if (m_pObsGroup != nullptr || responses != nullptr) return false;
    *value = recorded;
    return true;
  }
  const CachedValues& values = kept->second;
  if (m_pObsGroup != nullptr) {
    if (static_cast<int>(values.observations.size()) != m_pObsGroup->GetNumObs()) return false;
    m_pObsGroup->WriteObservations(values.observations.data());
  }
  if (responses != nullptr) {
    for (size_t i = 0; i < values.responses.size(); i++) {
      RespVarABC* var = responses->GetRespVarPtr(static_cast<int>(i));
      if (var != nullptr) var->SetCurrentVal(values.responses[i]);
    }
  }
  *value = values.objective;
  return true;
}

void Model::KeepForCache(double value) {
  std::string key = RecordKey(m_pParamGroup);
  if (m_CachedValues.count(key) != 0) return;
  CachedValues values;
  values.objective = value;
  if (m_pObsGroup != nullptr) {
    values.observations.resize(static_cast<size_t>(m_pObsGroup->GetNumObs()));
    m_pObsGroup->ReadObservations(values.observations.data());
  }
  ResponseVarGroup* responses =
      (m_pObjFunc != nullptr) ? m_pObjFunc->GetResponseVarGroup() : nullptr;
  if (responses != nullptr) {
    for (int i = 0; i < responses->GetNumRespVars(); i++) {
      values.responses.push_back(responses->GetRespVarPtr(i)->GetCurrentVal());
    }
  }
  m_CachedValues.emplace(std::move(key), std::move(values));
}

/******************************************************************************
The evaluation record
******************************************************************************/
ResponseVarGroup* Model::RecordResponseVars() {
  return (m_pObjFunc != nullptr) ? m_pObjFunc->GetResponseVarGroup() : nullptr;
}

bool Model::RecordHasObjColumn() const { return !(m_bMultiObjProblem && AlgIsMultiObjective()); }

RecordLayout Model::GetRecordLayout() {
  RecordLayout layout;
  layout.objectiveColumn = RecordHasObjColumn();
  layout.observations = m_pObsGroup;
  layout.responses = RecordResponseVars();
  layout.params = m_pParamGroup;
  if (m_pObsGroup != nullptr && AlgIsMultiObjective()) {
    // One entry per group, whatever the last vector evaluation held.
    const size_t numGroups = static_cast<size_t>(m_pObsGroup->GetNumGroups());
    if (m_CurMultiObjF.size() < numGroups) m_CurMultiObjF.resize(numGroups, 0.0);
    layout.groupObjectives = m_CurMultiObjF.data();
  }
  return layout;
}

void Model::Write(double value) {
  char name[64];
  std::snprintf(name, sizeof(name), "VorModel%d.txt", ProcessNumber());
  const RecordLayout layout = GetRecordLayout();

  if (m_bFirstRecord) {
    if (!m_bWarmStart && access(name, F_OK) == 0) {
      if (std::remove(name) != 0) RecordFailure("Write(): Couldn't delete VorModel.txt file");
      m_CachedValues.clear();
    }
    m_bFirstRecord = false;
    m_bHeaderDue = true;
  }

  FILE* file = OpenRecordForAppend(name);
  if (file == nullptr) RecordFailure("Write(): Couldn't open VorModel.txt file");
  if (m_bHeaderDue) {
    WriteRecordHeader(file, layout);
    m_bHeaderDue = false;
  }
  WriteRecordLine(file, m_Counter, value, layout);
  std::fclose(file);
  if (m_bCaching) KeepForCache(value);
}

/******************************************************************************
Metrics, bookkeeping, gathered tasks
******************************************************************************/
void Model::WriteMetrics(FILE* file) {
  // The surrogate approach is refused at construction, so its metrics never
  // apply here.
  static const char* const kStrategies[] = {"none",   "delayed-concave", "concave",
                                            "linear", "convex",          "convex-power"};
  std::fprintf(file, "Total Evals             : %d\n", m_Counter);
  const int s =
      (m_TelescopingStrategy >= 0 && m_TelescopingStrategy <= 5) ? m_TelescopingStrategy : 0;
  std::fprintf(file, "Telescoping Strategy    : %s\n", kStrategies[s]);
  if (m_bCaching) std::fprintf(file, "Cache Hits              : %d\n", m_NumCacheHits);
  if (m_pParamCorr != nullptr) m_pParamCorr->WriteMetrics(file);
}

void Model::Bookkeep(bool final) {
  int rank = 0;
  int size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  if (size == 1) return;
  if (!final) return;
  for (int root = 1; root < size; root++) {
    int count = m_Counter;
    MPI_Bcast(&count, 1, MPI_INT, root, MPI_COMM_WORLD);
    if (rank == 0) m_Counter += count;
  }
}

double Model::GatherTask(char* directory) {
  m_Counter++;
  if (!EnterRunFolder(directory)) {
    char msg[ERR_MSG_SIZE];
    std::snprintf(msg, sizeof(msg), "Unable to enter the task folder |%s|",
                  (directory != nullptr) ? directory : "");
    LogError(ERR_FILE_IO, msg);
    ExitProgram(1);
  }
  if (m_pObsGroup != nullptr) m_pObsGroup->ExtractVals();
  const double f = m_pObjFunc->CalcObjFunc();
  LeaveRunFolder();
  Write(f);
  m_CurObjFuncVal = f;
  return f;
}

/******************************************************************************
Sensitivity check
******************************************************************************/
void Model::CheckGlobalSensitivity() {
  if (!m_bCheckSens || m_pObsGroup == nullptr || m_pParamGroup == nullptr) return;

  const int np = m_pParamGroup->GetNumParams();
  const int nobs = m_pObsGroup->GetNumObs();
  // One spare entry keeps data() valid for a group without parameters.
  std::vector<double> saved(static_cast<size_t>(np) + 1, 0.0);
  m_pParamGroup->ReadParams(saved.data());

  std::vector<double> paramSens(static_cast<size_t>(np), 0.0);
  std::vector<double> obsSens(static_cast<size_t>(nobs), 0.0);
  std::vector<double> atUpper(static_cast<size_t>(nobs), 0.0);
  for (int i = 0; i < np; i++) {
    ParameterABC* p = m_pParamGroup->GetParamPtr(i);
    p->SetEstVal(p->GetUprBnd());
    const double upper = Execute();
    for (int j = 0; j < nobs; j++) {
      atUpper[static_cast<size_t>(j)] = m_pObsGroup->GetObsPtr(j)->GetComputedVal(true, true);
    }
    p->SetEstVal(p->GetLwrBnd());
    const double lower = Execute();
    for (int j = 0; j < nobs; j++) {
      const double v = m_pObsGroup->GetObsPtr(j)->GetComputedVal(true, true);
      obsSens[static_cast<size_t>(j)] += std::fabs(v - atUpper[static_cast<size_t>(j)]);
    }
    paramSens[static_cast<size_t>(i)] = std::fabs(upper - lower);
    m_pParamGroup->WriteParams(saved.data());
    // Stopped evaluations return one and the same value and would make
    // every parameter look insensitive.
    if (IsQuit()) return;
  }

  std::vector<std::string> params;
  for (int i = 0; i < np; i++) {
    if (paramSens[static_cast<size_t>(i)] <= kInsensitive) {
      params.emplace_back(m_pParamGroup->GetParamPtr(i)->GetName());
    }
  }
  std::vector<std::string> observations;
  for (int j = 0; j < nobs; j++) {
    if (obsSens[static_cast<size_t>(j)] <= kInsensitive) {
      observations.emplace_back(m_pObsGroup->GetObsPtr(j)->GetName());
    }
  }

  char msg[ERR_MSG_SIZE];
  for (const std::string& name : params) {
    std::snprintf(msg, sizeof(msg),
                  "%s appears to be insensitive and has been set to a constant value",
                  name.c_str());
    LogError(ERR_INS_PARM, msg);
    m_pParamGroup->ExcludeParam(name.c_str());
  }
  for (const std::string& name : observations) {
    std::snprintf(msg, sizeof(msg),
                  "%s appears to be insensitive and has been excluded from the calibration",
                  name.c_str());
    LogError(ERR_INS_OBS, msg);
    m_pObsGroup->ExcludeObs(name.c_str());
  }
  // Later record lines have fewer columns than the header above them, and
  // the values kept for the cache no longer fit the observations.
  if (!params.empty() || !observations.empty()) {
    if (!m_bFirstRecord) m_bHeaderDue = true;
    m_CachedValues.clear();
  }
}
