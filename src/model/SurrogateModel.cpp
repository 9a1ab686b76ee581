#include "model/SurrogateModel.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/BoxCox.h"
#include "model/FileList.h"
#include "model/Model.h"
#include "model/ModelCommand.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/SurrogateParameterGroup.h"
#include "model/WSSE.h"
#include "parameters/FilePair.h"

SurrogateModel::SurrogateModel(const char* fileName, ModelABC* complexModel, const char* name) {
  m_Name = (name != nullptr) ? name : "";
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("SurrogateModel::CTOR", fileName);
  const char* markers[][2] = {{"BeginObservations", "EndObservations"},
                              {"BeginTiedParams", "EndTiedParams"},
                              {"BeginFilePairs", "EndFilePairs"}};
  // Every section must be there before any is read.
  for (const auto& pair : markers) {
    // The rewind lets the sections stand in any order in the file. Inside a pair there is none, so
    // an end marker counts only when it follows its begin marker.
    std::rewind(file);
    FindToken(file, pair[0], fileName);
    FindToken(file, pair[1], fileName);
  }
  std::rewind(file);
  // InitModelCommand reads this line back through GetCurDataLine, so no other read may come
  // between the two.
  FindToken(file, "ModelExecutable", fileName);

  InitModelCommand(complexModel);
  ReadFilePairs(file, fileName);
  std::fclose(file);

  // The group opens the block file again by name, which is why it needs the name and not the
  // handle closed above.
  m_pTiedGroup =
      std::make_unique<SurrogateParameterGroup>(fileName, complexModel->GetParamGroupPtr());

  if (complexModel->GetObjFuncId() != OBJ_FUNC_WSSE) {
    FatalAllF(ERR_PARSE, "Surrogate-based calibration require WSSE objective");
  }

  m_pObsGroup = std::make_unique<ObservationGroup>(complexModel->GetObsGroupPtr(), fileName);

  // The surrogate's sum is always untransformed (Execute uses the
  // untransformed sum), and the user's transform of the complex model stays
  // in force for the rest of the run.
  const bool boxCox = gBoxCoxFlag;
  const double lambda = gBoxCoxParam;
  m_pObjFunc = std::make_unique<WSSE>(m_pObsGroup.get(), false, 1.0);
  gBoxCoxFlag = boxCox;
  gBoxCoxParam = lambda;

  // Needs both the tied group and the complete pair list. It also writes the model input files
  // once, with placeholder numbers, before any run.
  m_pTiedGroup->CheckTemplateFiles(m_pFilePairs.get());
  InitRecord();
  IncCtorCount();
}

// Skips the keyword at the start of the line and takes what follows as the program's path, then
// builds the shell command that Execute runs unchanged each time.
void SurrogateModel::InitModelCommand(ModelABC* complexModel) {
  const std::string line = GetCurDataLine();
  char word[TEXT_SIZE];
  int pos = ExtractString(line.c_str(), word);
  pos = ValidateExtraction(pos, 0, 2, "SurrogateModel");
  char path[TEXT_SIZE];
  ExtractFileName(line.c_str() + pos, path);
  const std::string name = Unquote(path);

  if (access(name.c_str(), F_OK) != 0) {
    FatalAllF(ERR_FILE_IO, "Model executable (|%s|) not found", name.c_str());
  }

  // The surrogate runs inside the run folder like the complex model, so its
  // program is copied in and run there by its own name; the complex model's
  // clean-up removes the copy again.
  std::string word0;
  if (RunFolderInUse()) {
    if (!CopyFileInto(name, GetExeDirName())) {
      LogErrorF(ERR_FILE_IO, "Unable to copy |%s| into the run folder |%s|", name.c_str(),
                GetExeDirName());
    }
    // The file list belongs to Model, not to ModelABC, so another kind of complex model gets no
    // clean-up entry for the copy.
    Model* complex = dynamic_cast<Model*>(complexModel);
    if (complex != nullptr && complex->GetFileListPtr() != nullptr) {
      complex->GetFileListPtr()->Insert(FileNamePart(name).c_str());
    }
    word0 = ShellQuote("./" + FileNamePart(name));
  } else if (HasFolderPart(name)) {
    word0 = ShellQuote(name);
  } else {
    // A shell looks up a word without a slash in PATH only, so a bare name such as fast becomes
    // ./fast to be found in the current folder.
    word0 = ShellQuote("./" + name);
  }
  // The order matters to the shell: 2>&1 after the redirection sends the error output into the
  // same file, while before it the errors would go to the old standard output.
  m_ExecCmd = word0 + " > " + ShellQuote(GetVorExeOut()) + " 2>&1";
}

// Turns each line of the section into a template and an input path. With run folder run0, the line
// "a.tpl ; a.inp" gives template a.tpl and input run0/a.inp: templates stay where they are, while
// inputs go where the program runs.
void SurrogateModel::ReadFilePairs(FILE* file, const char* fileName) {
  std::rewind(file);
  FindToken(file, "BeginFilePairs", fileName);
  for (;;) {
    const std::string line = GetNxtDataLine(file, fileName);
    if (line.find("EndFilePairs") != std::string::npos) break;
    if (line.find(';') == std::string::npos && line.find('\t') == std::string::npos) {
      LogError(ERR_FILE_IO, "Model::CTOR(): missing separator (;) in file pair.");
    }
    char tpl[TEXT_SIZE];
    char inp[TEXT_SIZE];
    const int pos = ExtractFileName(line.c_str(), tpl);
    ExtractFileName(line.c_str() + pos, inp);
    std::string input = inp;
    if (RunFolderInUse()) input = std::string(GetExeDirName()) + "/" + input;
    // AddFilePair takes ownership of the released pointer.
    AddFilePair(std::make_unique<FilePair>(tpl, input.c_str()).release());
  }
}

std::string SurrogateModel::GetRecordFileName() const {
  return "Vor" + m_Name + std::to_string(ProcessNumber()) + ".txt";
}

// Starts an empty record with a header line. The old record has to go first because the file is
// opened for appending, here and in Write, and would otherwise keep the rows of an earlier job.
void SurrogateModel::InitRecord() {
  const std::string name = GetRecordFileName();
  if (access(name.c_str(), F_OK) == 0 && std::remove(name.c_str()) != 0) {
    FatalF(ERR_FILE_IO, "CTOR(): Couldn't delete file");
  }
  FILE* file = std::fopen(name.c_str(), "a");
  if (file == nullptr) {
    FatalF(ERR_FILE_IO, "CTOR(): Couldn't open file");
  }
  std::fprintf(file, "Run   obj. function  ");
  m_pTiedGroup->Write(file, 3);
  std::fprintf(file, "\n");
  std::fclose(file);
}

SurrogateModel::~SurrogateModel() { Destroy(); }

// The flag makes a second call harmless, so an explicit Destroy followed by the destructor counts
// the destruction once.
void SurrogateModel::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pObsGroup.reset();
  m_pTiedGroup.reset();
  m_pObjFunc.reset();
  m_pFilePairs.reset();
  m_ExecCmd.clear();
  m_Name.clear();
  IncDtorCount();
}

ObjectiveFunction* SurrogateModel::GetObjFuncPtr() { return m_pObjFunc.get(); }

const char* SurrogateModel::GetObjFuncStr() {
  return (m_pObjFunc != nullptr) ? m_pObjFunc->GetObjFuncStr() : "";
}

// After a quit request nothing runs: the counter, the record and the stored objective value stay
// as they were, and the largest double keeps the result from looking like an improvement to a
// caller that minimises.
double SurrogateModel::Execute() {
  if (IsQuit()) return DBL_MAX;
  m_Counter++;
  // Done before the folder change because the input paths already start with the run folder's
  // name.
  for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
    m_pTiedGroup->SubIntoFile(pair->GetPipe());
  }
  const bool inFolder = RunFolderInUse();
  if (inFolder && !EnterRunFolder(GetExeDirName())) {
    FatalF(ERR_FILE_IO, "Unable to enter the run folder |%s|", GetExeDirName());
  }
  // Must come after the folder change, since outputs are named relative to the folder the program
  // runs in, and before the command, whose fresh outputs it would otherwise delete.
  RemoveStaleOutputs();
  // Its outputs are not the complex model's: the complex model's last run
  // must not explain them.
  RememberModelRun(m_Counter, RunShellCommand(m_ExecCmd), "", "");
  m_pObsGroup->ExtractVals();
  const double f = m_pObjFunc->CalcUntransformedObjFunc();
  // Left only after the outputs are read, and before Write, so that the record, which has a
  // relative name, is the one InitRecord created.
  if (inFolder) LeaveRunFolder();
  Write(f);
  m_CurObjFuncVal = f;
  return f;
}

void SurrogateModel::RemoveStaleOutputs() {
  // Without run folders the processes of a job share one set of outputs, and
  // one would remove what another is about to read.
  if (!RunFolderInUse() && NumProcesses() > 1) return;
  // Execute may already stand in the run folder, so the pair's names, which are relative to the
  // working folder, are made absolute. Templates and inputs are passed on as files to keep, in
  // case an observation names one of them as its file.
  const std::string home = std::string(GetWorkingFolder()) + "/";
  std::vector<std::string> kept;
  for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
    kept.push_back(ResolvedPath(home + pair->GetTemplateFileName()));
    kept.push_back(ResolvedPath(home + pair->GetModelInputFileName()));
  }
  for (int i = 0; i < m_pObsGroup->GetNumObs(); i++) {
    const std::string name = m_pObsGroup->GetObsPtr(i)->GetFileName();
    const OutputRemoval done = RemoveModelOutput(name, kept);
    // A failure is logged at every run. A removal is logged once per name, because insert reports
    // true only the first time: 50 runs with one output file give one message.
    if (done == OutputRemoval::kFailed) {
      LogErrorF(ERR_FILE_IO, "Unable to remove the output file |%s| of %s before its run %d",
                name.c_str(), m_Name.c_str(), m_Counter);
    } else if (done == OutputRemoval::kRemoved && m_RemovalsLogged.insert(name).second) {
      const std::string shown = RunFolderInUse() ? std::string(GetExeDirName()) + "/" + name : name;
      LogErrorF(ERR_CLEANUP,
                "Vorlane removes the output file |%s| of %s before each of its runs (first "
                "before run %d), so that a run that writes nothing is never read as the run "
                "before",
                shown.c_str(), m_Name.c_str(), m_Counter);
    }
  }
}

// Appends one row and closes the file, so finished runs are on disk even if a later one ends the
// job. Run 7 with value 12.5 starts "7     1.250000E+01". A file that can't be opened costs the
// row, not the run.
void SurrogateModel::Write(double value) {
  FILE* file = std::fopen(GetRecordFileName().c_str(), "a");
  if (file == nullptr) {
    LogErrorF(ERR_FILE_IO, "Write(): Couldn't open %s", GetRecordFileName().c_str());
    return;
  }
  std::fprintf(file, "%-4d  %E  ", m_Counter, value);
  m_pTiedGroup->Write(file, 1);
  std::fprintf(file, "\n");
  std::fclose(file);
}

void SurrogateModel::WriteMetrics(FILE* file) {
  std::fprintf(file, "Total %s Evals      : %d\n", m_Name.c_str(), m_Counter);
}

void SurrogateModel::SetCmdToExecModel(const char* command) {
  m_ExecCmd = (command != nullptr) ? command : "";
}

// Takes ownership of the pair: the first becomes the head, and later ones are handed to the head's
// list.
void SurrogateModel::AddFilePair(FilePair* pair) {
  if (m_pFilePairs == nullptr)
    m_pFilePairs.reset(pair);
  else
    m_pFilePairs->InsertPair(pair);
}
