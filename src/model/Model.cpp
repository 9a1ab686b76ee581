#include "model/Model.h"

#include <mpi.h>
#include <unistd.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/DatabaseABC.h"
#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/NumberText.h"
#include "core/Precision.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/AccessConverter.h"
#include "model/DecisionModule.h"
#include "model/EvaluationRecord.h"
#include "model/FileList.h"
#include "model/KindRegistry.h"
#include "model/ModelCommand.h"
#include "model/NetCDFConverter.h"
#include "model/ObjectiveFunction.h"
#include "model/ObservationGroup.h"
#include "model/ParameterCorrection.h"
#include "model/RespVarABC.h"
#include "model/ResponseVarGroup.h"
#include "model/SAWE.h"
#include "model/SuperMUSE.h"
#include "model/UserObjFunc.h"
#include "model/ValueExtractor.h"
#include "model/WSSE.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"

namespace {
// Length of "ModelSubdir": the run folder's name is what follows it.
constexpr size_t kSubdirKeyLen = 11;
constexpr const char* kBoxCoxHeading = "Estimated Optimal Box-Cox Transformation";

// Name of the input file and of the model-output redirection file, fixed at
// the start of construction.
std::string m_InFile;
std::string m_ExeOut;

// Finds the keyword's line from the top of the file; false when there is none.
bool FindKeywordLine(FILE* file, const char* keyword) {
  std::rewind(file);
  return CheckToken(file, keyword);
}

// The name that follows the first word of line (it may hold blanks), with
// one pair of enclosing double quotes removed.
std::string NameAfterKeyword(const char* line) {
  char word[TEXT_SIZE];
  int pos = ExtractString(line, word);
  pos = ValidateExtraction(pos, 0, 2, "Model()");
  char name[TEXT_SIZE];
  ExtractFileName(line + pos, name);
  return Unquote(name);
}

// The run folder's name of a ModelSubdir line: what stands behind the
// keyword's length in the trimmed line, one pair of quotes removed.
void TakeSubdir(char* line, ModelSettings* s) {
  MyTrim(line);
  if (std::strlen(line) <= kSubdirKeyLen) FatalAllF(ERR_PARSE, "Bad ModelSubdir");
  char* name = line + kSubdirKeyLen;
  MyTrim(name);
  const size_t len = std::strlen(name);
  if (len > 0 && name[0] == '"') name[0] = ' ';
  if (len > 0 && name[len - 1] == '"') name[len - 1] = ' ';
  MyTrim(name);
  s->m_Subdir = name;
  s->m_bSubdirGiven = true;
}

// How the shell starts a program or script of the user: a program that the
// run folder holds a copy of is run there by its own name, and a name without
// a folder part is taken from the current folder rather than searched for.
std::string ProgramWord(const std::string& name) {
  if (RunFolderInUse()) return ShellQuote("./" + FileNamePart(name));
  if (HasFolderPart(name)) return ShellQuote(name);
  return ShellQuote("./" + name);
}

// The values of ObjectiveFunction: the three objectives built here, then the
// registered ones.
std::vector<std::pair<std::string, int>> ObjectiveWords() {
  std::vector<std::pair<std::string, int>> words = {
      {"user", OBJ_FUNC_USER}, {"sawe", OBJ_FUNC_SAWE}, {"wsse", OBJ_FUNC_WSSE}};
  for (const ObjectiveKind& kind : ObjectiveKinds()) words.emplace_back(kind.word, kind.id);
  return words;
}

void CopyIntoRunFolder(const std::string& file) {
  if (!RunFolderInUse()) return;
  if (access(file.c_str(), F_OK) != 0) return;  // reported by the caller's existence test
  if (!CopyFileInto(file, GetExeDirName())) {
    LogErrorF(ERR_FILE_IO, "Unable to copy |%s| into the run folder |%s|", file.c_str(),
              GetExeDirName());
  }
}

}  // namespace

/******************************************************************************
Construction
******************************************************************************/
Model::Model() {
  // Registered first, so that a fatal exit during construction releases
  // what was built so far (the copies in the run folder included).
  RegisterModelPtr(this);
  RememberWorkingFolder();
  m_InFile = GetInFileName();
  m_ExeOut = GetVorExeOut();

  // The files copied into the run folder, removed again at the end.
  m_pFileList = std::make_unique<FileList>("Vorlane");

  FILE* file = std::fopen(m_InFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("Model::CTOR", m_InFile.c_str());

  // Required keywords, before anything is created.
  FindToken(file, kBeginFilePairs, m_InFile.c_str());
  FindToken(file, kEndFilePairs, m_InFile.c_str());
  std::rewind(file);
  FindToken(file, "ModelExecutable", m_InFile.c_str());
  // Every keyword's value, checked before anything is made.
  Keywords(this).TakeEach(file);

  // Run folder, model command, file pairs, extra files and folders, and what
  // the other keywords ask for.
  InitRunFolder();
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
  InitModelCommand();
  ReadFilePairs(file);
  InitExtraFiles(file);
  InitExtraDirs(file);
  ApplyKeywords(file);

  std::fclose(file);
  if (GetSuperMusePtr() != nullptr) CleanSuperMUSE();

  // Database converters: the Access kind first, NetCDF only without it.
  InitDatabases();

  // Parameters, which take their extracted initial values from the model
  // input files of the file pairs.
  m_pParamGroup = std::make_unique<ParameterGroup>(m_pFilePairs.get());
  m_pParamGroup->CheckBounds();

  // Observations, for the objectives that compare with them.
  if (m_ObjFuncId == OBJ_FUNC_WSSE || m_ObjFuncId == OBJ_FUNC_SAWE) {
    m_pObsGroup = std::make_unique<ObservationGroup>();
  }

  // The objective.
  switch (m_ObjFuncId) {
    case OBJ_FUNC_WSSE:
      m_pObjFunc = std::make_unique<WSSE>(m_pObsGroup.get(), m_bBoxCox, m_BoxCoxLambda);
      break;
    case OBJ_FUNC_SAWE:
      m_pObjFunc = std::make_unique<SAWE>(m_pObsGroup.get());
      break;
    case OBJ_FUNC_USER:
      m_pObjFunc = std::make_unique<UserObjFunc>(m_ExeOut.c_str());
      break;
    default:
      // The constrained objectives, registered by name at start-up.
      if (const ObjectiveKind* kind = FindObjective(m_ObjFuncId)) {
        m_pObjFunc = kind->make(m_pParamGroup.get());
      } else {
        FatalAllF(ERR_BAD_ARGS, "ObjectiveFunction : no objective is registered under number %d",
                  m_ObjFuncId);
      }
      break;
  }
  m_bMultiObjProblem = (m_pObjFunc->CalcMultiObjFunc(nullptr, -1) > 1);

  // Special parameters find the objective's constraints by name, so the
  // objective exists first.
  m_pParamGroup->InitSpecialParams(m_InFile.c_str());
  m_pParamGroup->CheckTemplateFiles(m_pFilePairs.get());
  m_pParamGroup->CheckMnemonics();

  if (m_bSurrogate) m_pDecision = std::make_unique<DecisionModule>(this);

  CheckGlobalSensitivity();

  // Parameter correction.
  file = std::fopen(m_InFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("Model::CTOR", m_InFile.c_str());
  bool correction = CheckToken(file, "BeginParameterCorrection");
  std::fclose(file);
  if (correction) {
    m_pParamCorr = std::make_unique<ParameterCorrection>(m_pParamGroup.get());
  }

  IncCtorCount();
}

void Model::InitRunFolder() {
  if (!m_bSubdirGiven) return;
  std::snprintf(m_DirName, sizeof(m_DirName), "%s", m_Subdir.c_str());
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", m_DirName);

  if (!RunFolderInUse()) return;

  // The folder is entered and left by name from the working folder, so it
  // has to lie directly inside it.
  if (HasFolderPart(m_DirName)) {
    FatalAllF(ERR_PARSE, "Bad ModelSubdir |%s|: the run folder name must not hold a path separator",
              m_DirName);
  }

  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s%d", m_DirName, ProcessNumber());
  if (!MakeFolder(GetExeDirName())) {
    FatalF(ERR_FILE_IO, "Unable to create the run folder |%s|", GetExeDirName());
  }

  // A fatal error during an evaluation ends the run inside the run folder;
  // the error report still belongs in the working folder. A path too long
  // for the name buffer keeps the plain name.
  char report[TEXT_SIZE + 64];
  const int reportLen = std::snprintf(report, sizeof(report), "%s/VorErrors%d.txt",
                                      GetWorkingFolder(), ProcessNumber());
  if (reportLen > 0 && reportLen < TEXT_SIZE) SetErrorFile(report);
}

void Model::InitModelCommand() {
  const std::string name = m_ModelExecutable;

  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "()") == 0) {
    // A built-in word is run by its entry at each evaluation; an unknown
    // one is refused there.
    m_bInternalModel = true;
    m_ExecCmd = name;
    return;
  }

  if (HasFolderPart(name)) m_pFileList->Insert(FileNamePart(name).c_str());
  m_ProgramPath = name;
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) {
    if (name.find_first_of(" \t") != std::string::npos) {
      FatalAllF(ERR_FILE_IO,
                "Model executable (|%s|) not found: ModelExecutable names one program file, not "
                "a command line; put the command line into a script and name the script",
                name.c_str());
    }
    FatalAllF(ERR_FILE_IO, "Model executable (|%s|) not found", name.c_str());
  }
  // Otherwise every run would fail, and only the redirection file would say
  // why.
  if (access(name.c_str(), X_OK) != 0) {
    FatalAllF(ERR_FILE_IO,
              "Model executable (|%s|) is not executable: give it execute permission (chmod +x)",
              name.c_str());
  }

  m_ExecCmd = ProgramWord(name) + " > " + ShellQuote(m_ExeOut) + " 2>&1";
}

void Model::ReadFilePairs(FILE* file) {
  std::rewind(file);
  FindToken(file, kBeginFilePairs, m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line.find(kEndFilePairs) != std::string::npos) break;
    if (line.find(';') == std::string::npos && line.find('\t') == std::string::npos) {
      LogError(ERR_FILE_IO, "Model::CTOR(): missing separator (;) in file pair.");
    }
    char tpl[TEXT_SIZE];
    char inp[TEXT_SIZE];
    int pos = ExtractFileName(line.c_str(), tpl);
    ExtractFileName(line.c_str() + pos, inp);

    std::string input = inp;
    if (RunFolderInUse()) input = std::string(GetExeDirName()) + "/" + input;

    auto pair = std::make_unique<FilePair>(tpl, input.c_str());
    if (m_pFilePairs == nullptr)
      m_pFilePairs = std::move(pair);
    else
      m_pFilePairs->InsertPair(pair.release());
  }
}

void Model::InitExtraFiles(FILE* file) {
  if (!FindKeywordLine(file, kBeginExtraFiles)) return;
  FindToken(file, kEndExtraFiles, m_InFile.c_str());
  std::rewind(file);
  FindToken(file, kBeginExtraFiles, m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line.find(kEndExtraFiles) != std::string::npos) break;
    char name[TEXT_SIZE];
    ExtractFileName(line.c_str(), name);
    m_pFileList->Insert(name);
    if (!RunFolderInUse()) continue;
    const std::string extra = Unquote(name);
    if (!CopyFileInto(extra, GetExeDirName())) {
      LogErrorF(ERR_FILE_IO, "Unable to copy the file |%s| into the run folder |%s|", extra.c_str(),
                GetExeDirName());
    }
  }
}

void Model::InitExtraDirs(FILE* file) {
  if (!FindKeywordLine(file, kBeginExtraDirs)) return;
  FindToken(file, kEndExtraDirs, m_InFile.c_str());
  std::rewind(file);
  FindToken(file, kBeginExtraDirs, m_InFile.c_str());
  for (;;) {
    const std::string line = GetNxtDataLine(file, m_InFile.c_str());
    if (line == kEndExtraDirs) break;
    char name[TEXT_SIZE];
    ExtractFileName(line.c_str(), name);
    if (!RunFolderInUse()) continue;
    const std::string dir = Unquote(name);
    if (!CopyDirInto(dir, GetExeDirName())) {
      LogErrorF(ERR_FILE_IO, "Unable to copy the folder |%s| into the run folder |%s|", dir.c_str(),
                GetExeDirName());
    }
  }
}

KeywordTable ModelSettings::Keywords(ModelSettings* s) {
  KeywordTable keywords;
  keywords
      .Call(
          "ModelExecutable", [s](char* line) { s->m_ModelExecutable = NameAfterKeyword(line); },
          "text", "")
      .Call(
          "ModelSubdir", [s](char* line) { TakeSubdir(line, s); }, "text", ".")
      .Call(
          "ModelSubDir",
          [s](char* line) {
            if (!s->m_bSubdirGiven) TakeSubdir(line, s);
          },
          "text", ".")
      .YesNo("DisklessModel", &s->m_bDiskless)
      .Call(
          "PreserveBestModel",
          [s](char* line) { s->m_PreserveBestScript = NameAfterKeyword(line); }, "text", "")
      .Choice<int>("ObjectiveFunction", &s->m_ObjFuncId, ObjectiveWords(), WordMatch::kContains)
      .YesNo("CheckSensitivities", &s->m_bCheckSens)
      .YesNo("SurrogateApproach", &s->m_bSurrogate)
      .YesNo("SuperMUSE", &s->m_bSuperMUSE)
      .Call(
          "PreserveModelOutput", {"yes", "no", "<script>"},
          [s](char* line) {
            const std::string value = KeywordTable::KeywordValue(line);
            s->m_PreserveScript.clear();
            s->m_bPreserveModelOutput = (value != "no");
            // Any other value names the user's preservation script, read with
            // its case.
            if (value != "yes" && value != "no") s->m_PreserveScript = NameAfterKeyword(line);
          },
          "no")
      .YesNo("VorlaneWarmStart", &s->m_bWarmStart)
      .YesNo("VorlaneCaching", &s->m_bCaching)
      .Int("NumDigitsOfPrecision", &s->m_Precision, 6)
      .Between(1, 32)
      .OrDefault("Invalid precision setting - defaulting to 6 digits.")
      .Choice<int>("TelescopingStrategy", &s->m_TelescopingStrategy,
                   {{"convex-power", TS_PVX},
                    {"convex", TS_VEX},
                    {"linear", TS_LIN},
                    {"concave", TS_CVE},
                    {"delayed-concave", TS_DCV}},
                   WordMatch::kEquals, TS_NONE)
      .Call(
          "BoxCoxTransformation", {"<lambda>", "extract"},
          [s](char* line) {
            s->m_bBoxCox = true;
            s->m_bBoxCoxExtract = (KeywordTable::KeywordValue(line) == "extract");
            if (s->m_bBoxCoxExtract) return;
            // Every finite lambda is a transformation (0 is the logarithm).
            const char* value = TextAfterFirstWord(line);
            double lambda = 0.0;
            switch (ParseNumberWord(value, &lambda)) {
              case WordStatus::kMissing:
                FatalAllF(ERR_PARSE,
                          "BoxCoxTransformation: a lambda or extract must follow the "
                          "keyword");
              case WordStatus::kMalformed:
                RefuseWord(value, "BoxCoxTransformation", "is neither a number nor extract");
              case WordStatus::kNotFinite:
                RefuseWord(value, "BoxCoxTransformation", "is not a finite number");
              case WordStatus::kOk:
                break;
            }
            s->m_BoxCoxLambda = lambda;
          },
          "off");
  return keywords;
}

void Model::ApplyKeywords(FILE* file) {
  if (!m_PreserveBestScript.empty()) InitPreserveBest();
  if (m_bSuperMUSE) {
    EnableSuperMUSE();
    InitSuperMUSE(file, this);
  }
  if (!m_PreserveScript.empty()) InitPreserveOutput();
  if (m_bWarmStart) {
    // The program frame says what the warm start does for the program at
    // hand.
    std::printf("Warm Start has been activated\n");
    RestoreRandomSeed();
  }
  if (m_bBoxCoxExtract) m_BoxCoxLambda = ExtractBoxCoxValue();
}

void Model::InitPreserveBest() {
  const std::string& name = m_PreserveBestScript;
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) {
    FatalAllF(ERR_FILE_IO, "File for saving best solution (|%s|) not found", name.c_str());
  }
  m_SaveCmd = ProgramWord(name) + " > VorSaveOut.txt 2>&1";
  m_bPreserveBest = true;
}

void Model::InitPreserveOutput() {
  const std::string& name = m_PreserveScript;
  CopyIntoRunFolder(name);
  if (access(name.c_str(), F_OK) != 0) {
    FatalAllF(ERR_FILE_IO, "File for preserving model output (|%s|) not found", name.c_str());
  }
  m_PreserveCmd = ProgramWord(name);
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

  m_pObsGroup.reset();
  m_pParamGroup.reset();
  m_pParamCorr.reset();
  m_pObjFunc.reset();
  m_pFilePairs.reset();
  delete m_pDbaseList;
  m_pDbaseList = nullptr;
  m_ExecCmd.clear();
  m_SaveCmd.clear();
  m_PreserveCmd.clear();
  m_CurMultiObjF.clear();
  m_bPreserveBest = false;
  m_pDecision.reset();

  if (m_pFileList != nullptr) {
    if (RunFolderInUse()) {
      // The run folder name is relative to the working folder; a fatal exit
      // may come from inside the run folder.
      if (chdir(GetWorkingFolder()) == 0) m_pFileList->Cleanup(GetExeDirName());
    }
    m_pFileList.reset();
  }
  ReleaseBuiltInModels();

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
  m_KeptFiles.clear();
  if (m_pFilePairs == nullptr)
    m_pFilePairs.reset(pair);
  else
    m_pFilePairs->InsertPair(pair);
}

void Model::AddDatabase(DatabaseABC* database) {
  if (m_pDbaseList == nullptr)
    m_pDbaseList = database;
  else
    m_pDbaseList->InsertDbase(database);
}

void Model::InitDatabases() {
  auto access = std::make_unique<AccessConverter>();
  if (access->ReadFromFile()) {
    m_pDbaseList = access.release();
    return;
  }
  access.reset();
  auto netcdf = std::make_unique<NetCDFConverter>();
  if (netcdf->ReadFromFile()) m_pDbaseList = netcdf.release();
}

void Model::WriteDatabases() {
  if (m_pDbaseList != nullptr) m_pParamGroup->SubIntoDbase(m_pDbaseList);
}

void Model::ReadDatabases() {
  for (DatabaseABC* db = m_pDbaseList; db != nullptr; db = db->GetNext()) db->DeleteASCIIFile();
  for (DatabaseABC* db = m_pDbaseList; db != nullptr; db = db->GetNext()) db->ReadResponse();
}

void Model::SetCounter(int count) {
  m_Counter = count;
  if (count == 0) m_bFirstRecord = true;
}

void Model::RecordMovedAside() {
  if (!m_bFirstRecord) m_bHeaderDue = true;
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
    char folder[TEXT_SIZE + 16];
    std::snprintf(folder, sizeof(folder), "%s%d", m_DirName, rank);
    if (!EnterRunFolder(folder)) {
      LogErrorF(ERR_FILE_IO, "Unable to enter the run folder |%s| to save the best model", folder);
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
    LogErrorF(ERR_FILE_IO, "Unable to create the folder |%s| to preserve the run", folder);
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
constexpr const char* kStopFile = "VorQuit.txt";

// Built-in words whose model keeps its state in memory after the first run.
bool IsDisklessWord(const std::string& word) {
  const BuiltInModelKind* m = FindBuiltInModel(word);
  return m != nullptr && m->diskless != nullptr;
}

// Program types whose evaluations are labelled "best" or "other".
bool LabelsBest(int type) {
  switch (type) {
    case PROG_GA:
    case PROG_BGA:
    case PROG_SA:
    case PROG_CSA:
    case PROG_VSA:
    case PROG_PSO:
    case PROG_PSO_LEVMAR:
    case PROG_LEVMAR:
    case PROG_POWELL:
    case PROG_BISECTION:
    case PROG_SAMPLING:
    case PROG_STEEPEST_DESCENT:
    case PROG_FLETCHER_REEVES:
    case PROG_DDS:
    case PROG_GMLMS:
    case PROG_SCEUA:
    case PROG_DISCRETE_DDS:
    case PROG_PARALLEL_DDS:
    case PROG_APPSO:
    case PROG_BEERS:
      return true;
    default:
      return false;
  }
}

}  // namespace

double Model::Execute() {
  double value;
  if (m_bDiskless && IsDisklessWord(m_ExecCmd) && m_Counter > 0) {
    value = DisklessExecute();
  } else if (m_pDecision != nullptr) {
    value = m_pDecision->Execute();
  } else {
    value = StdExecute(0.0);
  }
  WriteIterationResiduals();
  return value;
}

double Model::Execute(double penalty) { return StdExecute(penalty); }

void Model::EnterModelFolder() {
  if (!RunFolderInUse()) return;
  if (!EnterRunFolder(GetExeDirName())) {
    FatalF(ERR_FILE_IO, "Unable to enter the run folder |%s|", GetExeDirName());
  }
}

void Model::LeaveModelFolder() {
  if (RunFolderInUse()) LeaveRunFolder();
}

CommandEnd Model::LaunchModel() {
  if (m_bInternalModel) {
    const BuiltInModelKind* m = FindBuiltInModel(m_ExecCmd);
    if (m == nullptr) FatalF(ERR_BAD_ARGS, "Unknown internal model");
    // An entry returns only when it ran to the end.
    CommandEnd end;
    end.started = true;
    end.exitStatus = m->run((m_bDiskless && !m_bDisklessOff) ? 1 : 0);
    return end;
  }
  return RunShellCommand(m_ExecCmd);
}

void Model::RemoveStaleOutputs() {
  // Without run folders the processes of a job share one set of outputs, and
  // one would remove what another is about to read.
  if (!RunFolderInUse() && NumProcesses() > 1) return;
  namespace fs = std::filesystem;
  const fs::path home = GetWorkingFolder();
  if (m_KeptFiles.empty()) {
    // What the model reads or was given is never removed, even when an
    // extraction recipe names it.
    auto keep = [this, &home](const fs::path& path) {
      m_KeptFiles.push_back(ResolvedPath((home / path).string()));
    };
    for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
      keep(pair->GetTemplateFileName());
      keep(pair->GetModelInputFileName());
    }
    std::vector<std::string> given;
    if (!m_ProgramPath.empty()) given.push_back(m_ProgramPath);
    // The file list's first entry is the program's own name.
    FileList* entry = (m_pFileList != nullptr) ? m_pFileList->GetNext() : nullptr;
    for (; entry != nullptr; entry = entry->GetNext()) given.push_back(Unquote(entry->GetName()));
    for (const std::string& name : given) {
      keep(name);
      if (RunFolderInUse()) keep(fs::path(GetExeDirName()) / FileNamePart(name));
    }
  }

  std::vector<std::string> outputs = ValueExtractor::FileNamesInUse();
  if (m_ObjFuncId == OBJ_FUNC_USER) outputs.push_back(m_ExeOut);
  // A file outside the folder where the model runs is read but never
  // removed: the name comes from the input file and may point anywhere.
  for (const std::string& name : outputs) {
    const OutputRemoval done = RemoveModelOutput(name, m_KeptFiles);
    if (done == OutputRemoval::kFailed) {
      LogErrorF(ERR_FILE_IO, "Unable to remove the model output file |%s| before run %d",
                name.c_str(), m_Counter);
    } else if (done == OutputRemoval::kRemoved && m_RemovalsLogged.insert(name).second) {
      const std::string shown = RunFolderInUse() ? std::string(GetExeDirName()) + "/" + name : name;
      LogErrorF(ERR_CLEANUP,
                "Vorlane removes the model output file |%s| before each model run (first before "
                "run %d), so that a run that writes nothing is never read as the run before",
                shown.c_str(), m_Counter);
    }
  }
}

bool Model::RunModel() {
  // Outputs of the run before would otherwise be read as this run's when
  // the model writes nothing.
  RemoveStaleOutputs();
  const CommandEnd end = LaunchModel();
  // A run that failed and left its outputs missing is explained when they
  // are read: by its exit status and its own last words.
  const std::string shown =
      RunFolderInUse() ? std::string(GetExeDirName()) + "/" + m_ExeOut : m_ExeOut;
  RememberModelRun(m_Counter, end, m_bInternalModel ? "" : m_ExeOut, shown);
  if (end.signal == 0) return true;
  const std::string name = SignalName(end.signal);
  char what[64];
  if (name.compare(0, 3, "SIG") == 0)
    std::snprintf(what, sizeof(what), "signal %d (%s)", end.signal, name.c_str());
  else
    std::snprintf(what, sizeof(what), "signal %d", end.signal);
  if (end.signal == SIGINT || end.signal == SIGQUIT) {
    // Ctrl-C in a terminal reaches the model with the whole process group.
    // The stop file in the working folder makes every process of the job
    // stop in order; the next run removes it at start.
    LogErrorF(ERR_USER_ABORT, "Model run %d was interrupted by %s: stopping as on the stop file",
              m_Counter, what);
    const std::string stop = std::string(GetWorkingFolder()) + "/" + kStopFile;
    if (FILE* file = std::fopen(stop.c_str(), "a")) {
      std::fclose(file);
    } else {
      LogErrorF(ERR_FILE_IO, "Unable to create the stop file |%s|", stop.c_str());
    }
    return false;
  }
  LogErrorF(ERR_MODEL_EXE, "Model run %d ended by %s", m_Counter, what);
  return true;
}

double Model::StdExecute(double penalty) {
  // A user stop scores every further run with the largest double. Callers
  // read the objective back through GetObjFuncVal, so it must not keep the
  // value of the run before, which belongs to other parameters.
  if (IsQuit()) return StoppedValue();
  const int rank = ProcessNumber();
  m_Counter++;

  if (m_pParamGroup != nullptr && !m_pParamGroup->FixGeometry()) {
    LogError(ERR_MODEL_EXE, "Could not correct model topology");
  }
  // The candidate values into the model input files.
  for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
    m_pParamGroup->SubIntoFile(pair->GetPipe());
  }
  EnterModelFolder();
  WriteDatabases();

  double f = 0.0;
  if (m_bCaching && CheckCache(&f)) {
    m_NumCacheHits++;
    LeaveModelFolder();
    Write(f);
    m_CurObjFuncVal = f;
    return f;
  }

  // An interrupted run counts and records nothing, as a stop would.
  if (!RunModel()) {
    m_Counter--;
    LeaveModelFolder();
    return StoppedValue();
  }
  ReadDatabases();
  if (m_pObsGroup != nullptr) m_pObsGroup->ExtractVals();
  f = m_pObjFunc->CalcObjFunc();

  // A zero penalty leaves the value alone (also an infinite one).
  if (penalty != 0.0) f += penalty * MyMax(1.0, f);

  // The category reaches nothing but the preservation script, and
  // its best-objective test reads every record, so it is decided only for it.
  if (m_bPreserveModelOutput) {
    const char* category = GetObjFuncCategory(&f, 1);
    PreserveModel(rank, GetTrialNumber(), m_Counter, category);
  }

  LeaveModelFolder();
  Write(f);
  m_CurObjFuncVal = f;
  return f;
}

void Model::Execute(double* values, int count) {
  // The vector evaluation runs the model command through the shell only.
  if (m_bInternalModel) {
    FatalF(ERR_BAD_ARGS, "The built-in model %s cannot be used with several objectives",
           m_ExecCmd.c_str());
  }
  // A user stop scores every objective with the largest double.
  for (int i = 0; i < count; i++) values[i] = kLargestDouble;
  if (IsQuit()) {
    StoppedValue();
    return;
  }

  const int rank = ProcessNumber();
  m_Counter++;
  for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
    m_pParamGroup->SubIntoFile(pair->GetPipe());
  }
  EnterModelFolder();
  WriteDatabases();

  // The objective may fill more entries than the caller asked for
  // (one per observation group), so it fills a buffer of its own size.
  if (!RunModel()) {
    m_Counter--;
    LeaveModelFolder();
    StoppedValue();
    return;
  }
  ReadDatabases();
  if (m_pObsGroup != nullptr) m_pObsGroup->ExtractVals();
  const int produced = m_pObjFunc->CalcMultiObjFunc(nullptr, -1);
  const size_t size = static_cast<size_t>((produced > count) ? produced : count);
  if (m_MultiObjScratch.size() < size) m_MultiObjScratch.resize(size);
  for (int i = 0; i < count; i++) m_MultiObjScratch[static_cast<size_t>(i)] = kLargestDouble;
  m_pObjFunc->CalcMultiObjFunc(m_MultiObjScratch.data(), count);
  for (int i = 0; i < count; i++) values[i] = m_MultiObjScratch[static_cast<size_t>(i)];

  LeaveModelFolder();
  if (m_bPreserveModelOutput) {
    const char* category = GetObjFuncCategory(values, count);
    EnterModelFolder();
    PreserveModel(rank, GetTrialNumber(), m_Counter, category);
    LeaveModelFolder();
  }

  const double first = (count > 0) ? values[0] : kLargestDouble;
  m_CurObjFuncVal = first;
  if (m_CurMultiObjF.empty() && count > 0) m_CurMultiObjF.assign(static_cast<size_t>(count), 0.0);
  for (size_t i = 0; i < m_CurMultiObjF.size() && i < static_cast<size_t>(count); i++) {
    m_CurMultiObjF[i] = values[i];
  }

  Write(first);
}

double Model::StoppedValue() {
  m_CurObjFuncVal = kLargestDouble;
  for (double& value : m_CurMultiObjF) value = kLargestDouble;
  return kLargestDouble;
}

double Model::DisklessExecute() {
  // A first evaluation answered from the cache ran no model and kept nothing.
  const BuiltInModelKind* m = FindBuiltInModel(m_ExecCmd);
  if (!m_bDisklessOff && !m->kept(m_ExecCmd.c_str())) return StdExecute(0.0);
  // Checked at every call: a parameter taken out of the search later on
  // leaves the group, and its value then reaches the model through the files.
  if (!m_bDisklessOff && !m->ready(m_ExecCmd.c_str(), m_pParamGroup.get(), m_pObsGroup.get())) {
    m_bDisklessOff = true;
    ReleaseBuiltInModels();
  }
  if (m_bDisklessOff) return StdExecute(0.0);

  m_Counter++;
  m->diskless(m_pParamGroup.get(), m_pObsGroup.get());
  const double f = m_pObjFunc->CalcObjFunc();
  m_CurObjFuncVal = f;
  return f;
}

void Model::ReleaseBuiltInModels() {
  for (const BuiltInModelKind& m : BuiltInModelKinds()) {
    if (m.diskless != nullptr) m.diskless(nullptr, nullptr);
  }
}

const char* Model::GetObjFuncCategory(double* values, int count) {
  const int type = GetProgramType();
  if (LabelsBest(type)) {
    if (m_Counter <= 1) return "best";
    const int np = (m_pParamGroup != nullptr) ? m_pParamGroup->GetNumParams() : 0;
    return (values[0] < GetBestObjFunc(np)) ? "best" : "other";
  }
  if (type == PROG_GLUE || type == PROG_DDSAU) {
    return (values[0] < GetObjFuncThreshold()) ? "behavioral" : "non-behavioral";
  }
  if (type == PROG_SMOOTH || type == PROG_PADDS || type == PROG_PARA_PADDS) {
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
  if (!FindRecordedSet(m_pParamGroup.get(), kCacheTolerance, &recorded, &key)) return false;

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
  std::string key = RecordKey(m_pParamGroup.get());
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
  layout.observations = m_pObsGroup.get();
  layout.responses = RecordResponseVars();
  layout.params = m_pParamGroup.get();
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
      if (std::remove(name) != 0) FatalF(ERR_FILE_IO, "Write(): Couldn't delete VorModel.txt file");
      m_CachedValues.clear();
    }
    m_bFirstRecord = false;
    m_bHeaderDue = true;
  }

  FILE* file = OpenRecordForAppend(name);
  if (file == nullptr) FatalF(ERR_FILE_IO, "Write(): Couldn't open VorModel.txt file");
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
  if (m_pDecision != nullptr) {
    m_pDecision->WriteMetrics(file);
    return;
  }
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
  const int rank = ProcessNumber();
  const int size = NumProcesses();
  if (size == 1) return;
  if (m_pDecision != nullptr) m_pDecision->Bookkeep(final);
  if (!final) return;
  for (int root = 1; root < size; root++) {
    int count = m_Counter;
    MPI_Bcast(&count, 1, MPI_INT, root, MPI_COMM_WORLD);
    if (rank == 0) m_Counter += count;
  }
}

double Model::GatherTask(char* directory) {
  m_Counter++;
  // The task ran elsewhere: no run of this process explains its outputs.
  CommandEnd farmed;
  farmed.started = true;
  farmed.exitStatus = 0;
  RememberModelRun(m_Counter, farmed, "", "");
  if (!EnterRunFolder(directory)) {
    FatalF(ERR_FILE_IO, "Unable to enter the task folder |%s|",
           (directory != nullptr) ? directory : "");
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

  for (const std::string& name : params) {
    LogErrorF(ERR_INS_PARM, "%s appears to be insensitive and has been set to a constant value",
              name.c_str());
    m_pParamGroup->ExcludeParam(name.c_str());
  }
  for (const std::string& name : observations) {
    LogErrorF(ERR_INS_OBS,
              "%s appears to be insensitive and has been excluded from the calibration",
              name.c_str());
    m_pObsGroup->ExcludeObs(name.c_str());
  }
  // Later record lines have fewer columns than the header above them, and
  // the values kept for the cache no longer fit the observations.
  if (!params.empty() || !observations.empty()) {
    if (!m_bFirstRecord) m_bHeaderDue = true;
    m_CachedValues.clear();
  }
}
