/*
 * Hands batches of candidate parameter sets to an outside tasker through files and falls back to
 * running the model serially when that fails. SuperMuseBatch drives the sequence: WriteTask for
 * each candidate, FinishTaskFile to publish the batch, WaitForTasker to poll for the answer file,
 * then GatherResult for each task. The settings are read when the single object is built, and
 * EnvVarCleanup must rewrite the file names before the first task is written. The on/off flag is
 * kept apart from the object, so farming can be switched off while the object stays.
 */
#include "model/SuperMUSE.h"

#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/StringUtility.h"
#include "model/Model.h"
#include "parameters/ParameterGroup.h"

namespace {

bool gUseSuperMUSE = false;
std::unique_ptr<SuperMUSE> gSuperMUSE;

// Name used in messages about the input file's section markers.
constexpr const char* kInFileLabel = "VorIn.txt";

// A text setting: the second word of the line, unless the line holds only
// its key.
KeywordTable::Action TextValue(std::string* target) {
  // The action keeps the pointer, so the target string must live as long as the table that holds
  // the action.
  return [target](char* line) {
    char value[SMUSE_TEXT_MAX + 1];
    FirstWordOf(TextAfterFirstWord(line), value, sizeof(value));
    if (value[0] != '\0') *target = value;
  };
}

// Runs before a new object is made and as the registered cleanup; the null test makes a repeated
// call harmless.
void DestroySuperMuseObject() {
  if (gSuperMUSE == nullptr) return;
  gSuperMUSE->Destroy();
  gSuperMUSE.reset();
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool FileExists(const std::string& name) {
  FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Appends text to a file, which must open: a lost task line would make the
// tasker run a different batch than the one gathered.
void AppendTo(const std::string& name, const char* text) {
  FILE* file = std::fopen(name.c_str(), "a");
  if (file == nullptr) FileOpenFailure("SuperMUSE::WriteTask", name.c_str());
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace

const SectionMarkers& SuperMUSESettings::Sections() {
  static const SectionMarkers markers = {{"BeginSuperMUSE", "EndSuperMUSE"}};
  return markers;
}

// The table points into s and must not outlive it. Both host keys write m_Host, so the later line
// in the input wins. The defaults given here repeat the member initializers of SuperMUSESettings;
// a change belongs in both places.
KeywordTable SuperMUSESettings::Keywords(SuperMUSESettings* s) {
  KeywordTable table(Sections()[0].first);
  table.Call("AllocatorServer", TextValue(&s->m_Host), "text", SMUSE_DEFAULT_HOST)
      .Call("VorlaneTaskerHostName", TextValue(&s->m_Host), "text", SMUSE_DEFAULT_HOST)
      .Call("TaskFile", TextValue(&s->m_TaskFile), "text", "SMuseTaskFile.txt")
      .Call("TempFile", TextValue(&s->m_TempFile), "text", "SMuseTempFile.txt")
      .Call("SuccessFile", TextValue(&s->m_SuccessFile), "text", "SMuseSuccessFile.txt")
      .Call("ErrorFile", TextValue(&s->m_ErrorFile), "text", "SMuseErrorFile.txt")
      .Call("ScriptFile", TextValue(&s->m_ScriptFile), "text", "SMuseScriptFile.txt")
      .Call("ArgumentsFile", TextValue(&s->m_ArgsFile), "text", "SMuseArgumentsFile.txt")
      .Call("ClientDir", TextValue(&s->m_ClientDir), "text", "Simulations")
      .Call("ServerDir", TextValue(&s->m_ServerDir), "text", "FRAMESv2/Simulations")
      // Minutes the client waits for the tasker's answer; 0 gives up after
      // the first poll.
      .Int("MaxJobTime", &s->m_MaxJobTime, 120)
      .AtLeast(0);
  return table;
}

SuperMUSE::SuperMUSE(FILE* input, ModelABC* model) : m_pModel(model) {
  const char* begin = Sections()[0].first.c_str();
  const char* end = Sections()[0].second.c_str();
  const KeywordTable keywords = Keywords(this);
  // An unknown line is only logged and reading goes on, while a section that is not found goes to
  // MissingTokenFailure.
  const bool found = ForEachSectionLine(
      input, kInFileLabel, begin, end, SectionEnd::kBeginsWith, [&keywords](char* line) {
        if (!keywords.TakeByBeginning(line)) {
          LogErrorF(ERR_FILE_IO, "SuperMUSE(): unknown token |%s|", line);
        }
      });
  if (!found) MissingTokenFailure(begin, kInFileLabel);
  IncCtorCount();
}

SuperMUSE::~SuperMUSE() { Destroy(); }

void SuperMUSE::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_EnvVars.clear();
  IncDtorCount();
}

// Replaces the loaded list by the "set" and "call set" lines of the file. Lines are lower-cased
// before they are split, so "SET Root=C:\Data" is stored as pattern "%root%" with value "c:\data".
bool SuperMUSE::LoadEnvVars(const char* path) {
  m_EnvVars.clear();
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  char line[SMUSE_TEXT_MAX + 1];
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    // The rest of an over-long line is no line of its own.
    if (std::strchr(line, '\n') == nullptr) {
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {
      }
    }
    MyTrim(line);
    MyStrLwr(line);
    if (std::strncmp(line, "set ", 4) != 0 && std::strncmp(line, "call set ", 9) != 0) continue;
    // The first "set " is the command word in both accepted forms, so the name starts at offset 4
    // after "set " and at offset 9 after "call set ".
    const char* name = std::strstr(line, "set ") + 4;
    const char* equals = std::strchr(name, '=');
    // A "set" without "=" sets nothing.
    if (equals == nullptr) continue;
    // Only the first "=" splits the line: "set opts=a=b" gives "%opts%" the value "a=b".
    m_EnvVars.push_back({"%" + std::string(name, equals) + "%", std::string(equals + 1)});
  }
  std::fclose(file);
  return true;
}

// The patterns are lower case, so the text is lowered before matching and comes back lower case
// even when nothing was replaced. Variables are applied in file order, so a value that contains
// the pattern of a later variable is expanded in turn.
void SuperMUSE::ReplaceEnvVars(std::string& text) const {
  char buffer[SMUSE_TEXT_MAX + 1];
  std::snprintf(buffer, sizeof(buffer), "%s", text.c_str());
  MyStrLwr(buffer);
  for (const EnvVar& var : m_EnvVars) {
    if (MyStrRep(buffer, var.pattern.c_str(), var.value.c_str(), sizeof(buffer)) < 0) {
      FatalAllF(ERR_FILE_IO, "SuperMUSE file name |%s| grows beyond %d characters by replacing %s",
                buffer, SMUSE_TEXT_MAX, var.pattern.c_str());
    }
  }
  text = buffer;
}

void SuperMUSE::UnloadEnvVars() { m_EnvVars.clear(); }

// Must run after the settings are read and before the first WriteTask, since it changes the names
// that WriteTask uses and deletes files left under them. Only the four names below are expanded;
// the script, arguments and folder settings keep their text as read.
void SuperMUSE::EnvVarCleanup() {
  // Every process of the job builds the model and meets this alike.
  if (!LoadEnvVars(SMUSE_ENV_FILE))
    FatalAllF(ERR_FILE_IO, "Couldn't open SuperMUSE environment variable file");
  ReplaceEnvVars(m_TempFile);
  ReplaceEnvVars(m_TaskFile);
  ReplaceEnvVars(m_SuccessFile);
  ReplaceEnvVars(m_ErrorFile);
  UnloadEnvVars();
  // No task of an earlier run may reach the tasker.
  std::remove(m_ArgsFile.c_str());
  std::remove(m_TempFile.c_str());
  std::remove(m_TaskFile.c_str());
}

// Appends one task line to the temp file and the group's arguments to the arguments file, so the
// caller must put the candidate into the group first. With the default settings the first line
// reads "SMuseScriptFile.txt localhost 0 SMuseArgumentsFile.txt Simulations FRAMESv2/Simulations".
void SuperMUSE::WriteTask(ParameterGroup* group) {
  std::string line = m_ScriptFile + " " + m_Host + " " + std::to_string(m_TaskCounter) + " " +
                     m_ArgsFile + " " + m_ClientDir + " " + m_ServerDir + " \n";
  AppendTo(m_TempFile, line.c_str());

  FILE* args = std::fopen(m_ArgsFile.c_str(), "a");
  if (args == nullptr) FileOpenFailure("SuperMUSE::WriteTask", m_ArgsFile.c_str());
  group->WriteSuperMuseArgs(args);
  std::fclose(args);

  // Task numbers start at 0 and follow the order of the calls; GatherResult(i) relies on this to
  // match a folder with its candidate.
  m_TaskCounter++;
}

void SuperMUSE::FinishTaskFile() {
  AppendTo(m_TempFile, "end\n");
  // Old answer files must go before the rename publishes the batch; otherwise WaitForTasker could
  // take the answer to an earlier batch for this one.
  std::remove(m_SuccessFile.c_str());
  std::remove(m_ErrorFile.c_str());
  // The tasker sees the task file only complete.
  if (std::rename(m_TempFile.c_str(), m_TaskFile.c_str()) != 0) {
    FatalF(ERR_FILE_IO, "SuperMUSE: couldn't rename |%s| to |%s|", m_TempFile.c_str(),
           m_TaskFile.c_str());
  }
}

// Looks for an answer before it tests the time-out, so a success seen at the last poll still
// counts. With 120 minutes the limit is 7200 and poll 7201 gives up. When it returns false, the
// batch files are left in place.
bool SuperMUSE::WaitForTasker() {
  // The time-out counts polls, not seconds of the clock.
  const long maxPolls = static_cast<long>(m_MaxJobTime) * 60L;
  for (long polls = 1;; polls++) {
    sleep(1);
    // Success is tested first and wins if both answer files exist.
    if (FileExists(m_SuccessFile)) {
      // WriteTask appends, so leftovers of this batch would be sent again with the next one. The
      // counter returns to 0 for the same reason: the next batch starts at "Task0".
      std::remove(m_ArgsFile.c_str());
      std::remove(m_TempFile.c_str());
      std::remove(m_TaskFile.c_str());
      m_TaskCounter = 0;
      return true;
    }
    if (FileExists(m_ErrorFile)) {
      LogError(ERR_SMUSE, "SuperMUSE Tasker failed to complete one or more tasks.");
      return false;
    }
    if (polls > maxPolls) {
      LogError(ERR_SMUSE, "Timed out waiting for SuperMUSE Tasker.");
      return false;
    }
    // Tested once per poll, so a quit request is noticed about a second later at most.
    if (IsQuit()) {
      LogError(ERR_SMUSE, "User aborted SuperMUSE operation.");
      return false;
    }
  }
}

// Returns DBL_MAX after a quit request, the worst possible value for a minimizer, without touching
// the task's folder.
double SuperMUSE::GatherResult(int i) {
  if (IsQuit()) return DBL_MAX;
  Model* model = dynamic_cast<Model*>(m_pModel);
  // GatherTask is called through Model, so a ModelABC of another kind cannot be used here.
  if (model == nullptr) FatalF(ERR_SMUSE, "SuperMUSE results can only be gathered by a model");
  char folder[32];
  std::snprintf(folder, sizeof(folder), "Task%d", i);
  return model->GatherTask(folder);
}

void SuperMUSE::WriteSetup(FILE* file) const {
  std::fprintf(file, "SuperMUSE Setup\n");
  // Shows the flag at the time of writing, so it reads "disabled" once a failed batch has switched
  // farming off.
  std::fprintf(file, "SuperMUSE is %s\n", IsSuperMUSE() ? "enabled" : "disabled");
  std::fprintf(file, "Vorlane Tasker Host    : %s\n", m_Host.c_str());
  std::fprintf(file, "Task File              : %s\n", m_TaskFile.c_str());
  std::fprintf(file, "Temp File              : %s\n", m_TempFile.c_str());
  std::fprintf(file, "Success File           : %s\n", m_SuccessFile.c_str());
  std::fprintf(file, "Error File             : %s\n", m_ErrorFile.c_str());
  std::fprintf(file, "Script File            : %s\n", m_ScriptFile.c_str());
  std::fprintf(file, "Arguments File         : %s\n", m_ArgsFile.c_str());
  std::fprintf(file, "Client Working Folder  : %s\n", m_ClientDir.c_str());
  std::fprintf(file, "Server Working Folder  : %s\n", m_ServerDir.c_str());
  std::fprintf(file, "Max job Time (minutes) : %d\n\n", m_MaxJobTime);
}

void EnableSuperMUSE() { gUseSuperMUSE = true; }
void DisableSuperMUSE() { gUseSuperMUSE = false; }
bool IsSuperMUSE() { return gUseSuperMUSE; }
SuperMUSE* GetSuperMusePtr() { return gSuperMUSE.get(); }

// Frees an existing object first, so pointers obtained earlier from GetSuperMusePtr() become
// invalid. The cleanup function is registered only after construction has succeeded.
void InitSuperMUSE(FILE* input, ModelABC* model) {
  DestroySuperMuseObject();
  gSuperMUSE = std::make_unique<SuperMUSE>(input, model);
  SetSuperMuseCleanup(DestroySuperMuseObject);
}

void CleanSuperMUSE() {
  if (gSuperMUSE != nullptr) gSuperMUSE->EnvVarCleanup();
}

void WriteSuperMuseSetupToFile(FILE* file) {
  if (gSuperMUSE != nullptr) gSuperMUSE->WriteSetup(file);
}

// Fills results on both paths: true means the tasker produced them, false that the model was run
// here, one candidate after another. Either way the group is left holding the last candidate.
bool SuperMuseBatch(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                    std::vector<double>& results) {
  ParameterGroup* group = model->GetParamGroupPtr();
  results.assign(static_cast<size_t>(count), 0.0);
  // Candidates lie one after another in a flat array: with n = 3, candidate 2 starts at element 6.
  auto candidate = [&](int j) { return candidates.data() + static_cast<size_t>(j) * n; };

  SuperMUSE* tasker = GetSuperMusePtr();
  // Both tests are needed, since the object outlives a switch-off and the flag can be set before
  // the object exists.
  if (tasker != nullptr && IsSuperMUSE()) {
    for (int j = 0; j < count; j++) {
      group->WriteParams(candidate(j));
      tasker->WriteTask(group);
    }
    tasker->FinishTaskFile();
    if (tasker->WaitForTasker()) {
      for (int j = 0; j < count; j++) {
        // Written again so that the record line shows the candidate.
        group->WriteParams(candidate(j));
        results[static_cast<size_t>(j)] = tasker->GatherResult(j);
      }
      return true;
    }
    LogError(ERR_SMUSE, "Reverting to serial execution.");
    // The switch-off lasts beyond this batch: later calls go straight to the serial loop unless
    // farming is enabled again.
    DisableSuperMUSE();
  }
  // Starts again at candidate 0, so nothing a failed tasker may have finished is reused.
  for (int j = 0; j < count; j++) {
    group->WriteParams(candidate(j));
    results[static_cast<size_t>(j)] = model->Execute();
  }
  return false;
}
