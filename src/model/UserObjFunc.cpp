/*
 * Turns the text a model run leaves in its output file into one finite objective value.
 * CalcObjFunc reloads the file through FileToString on each call, so the buffer reflects the
 * latest run, then searches it for the tagged value and the model's own error report. An
 * unreadable file, a missing value or an unusable number ends the run instead of yielding a score.
 */
#include "model/UserObjFunc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/TextSize.h"
#include "model/ModelCommand.h"

namespace {
constexpr const char* kValueTag = "VOR_ObjFuncVal";
constexpr const char* kErrorTag = "VOR_ModelErrCode";
constexpr const char* kNoErrors = "no_errors";
}  // namespace

UserObjFunc::UserObjFunc(const char* fileName) : m_FileName(fileName != nullptr ? fileName : "") {
  SetObjFuncStr("USER");
  m_pObsGroup = nullptr;
  IncCtorCount();
}

UserObjFunc::~UserObjFunc() { Destroy(); }

void UserObjFunc::Destroy() {
  // The destructor calls this again after an explicit Destroy, so the flag keeps the destruction
  // count at one per object.
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_FileName.clear();
  std::string().swap(m_Text);
  IncDtorCount();
}

void UserObjFunc::FileToString() {
  FILE* file = std::fopen(m_FileName.c_str(), "rb");
  if (file == nullptr) {
    ExplainFailedModelRun();
    FileOpenFailure("UserObjFunc::FileToString", m_FileName.c_str());
  }
  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
  std::fclose(file);
  m_Text.swap(text);
}

double UserObjFunc::CalcObjFunc() {
  FileToString();
  const char* text = m_Text.c_str();

  const char* hit = std::strstr(text, kValueTag);
  if (hit == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't locate VOR_ObjFuncVal tag-string in model output");
    ExplainFailedModelRun();
    ExitProgram(1);
  }

  // The last tag in the output decides; a tag with no word after it keeps the
  // value of the tag before it.
  char tagWord[TEXT_SIZE];
  char valWord[TEXT_SIZE];
  valWord[0] = '\0';
  while (hit != nullptr) {
    tagWord[0] = '\0';
    // Blanks and line feeds both separate words, so the value may stand on the line after its tag.
    // Text glued to the tag belongs to the first word: "VOR_ObjFuncVal 3.5" yields 3.5, while
    // "VOR_ObjFuncVal=3.5 x" yields x, which is refused below.
    std::sscanf(hit, "%319s %319s", tagWord, valWord);
    if (valWord[0] == '\0') {
      LogError(ERR_FILE_IO, "Couldn't locate objective function value for model output");
      ExitProgram(1);
    }
    hit = std::strstr(hit + 1, kValueTag);
  }
  char* end = nullptr;
  const double value = std::strtod(valWord, &end);
  // A word read as 0 would be a perfect objective.
  if (end == valWord) {
    LogErrorF(ERR_FILE_IO, "The objective value |%s| after %s in |%s| is not a number", valWord,
              kValueTag, m_FileName.c_str());
    ExitProgram(1);
  }
  // nan or inf would win or lose every comparison of the search.
  if (!std::isfinite(value)) {
    LogErrorF(ERR_FILE_IO, "The objective value |%s| in |%s| is not a finite number", valWord,
              m_FileName.c_str());
    ExitProgram(1);
  }

  const char* err = std::strstr(text, kErrorTag);
  if (err != nullptr && std::strstr(err, kNoErrors) == nullptr) {
    // Only the tag's own line is logged, and the value is still returned.
    const int len = static_cast<int>(std::strcspn(err, "\n"));
    LogErrorF(ERR_MODEL_EXE, "%.*s", len, err);
  }
  return value;
}
