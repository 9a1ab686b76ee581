#include "model/UserObjFunc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"

namespace {
constexpr const char* kValueTag = "VOR_ObjFuncVal";
constexpr const char* kErrorTag = "VOR_ModelErrCode";
constexpr const char* kNoErrors = "no_errors";
// Words read from the model output are cut at 319 characters.
constexpr int kWordSize = 320;
}  // namespace

UserObjFunc::UserObjFunc(const char* fileName) : m_FileName(fileName != nullptr ? fileName : "") {
  SetObjFuncStr("USER");
  m_pObsGroup = nullptr;
  IncCtorCount();
}

UserObjFunc::~UserObjFunc() { Destroy(); }

void UserObjFunc::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_FileName.clear();
  std::string().swap(m_Text);
  IncDtorCount();
}

void UserObjFunc::FileToString() {
  FILE* file = std::fopen(m_FileName.c_str(), "rb");
  if (file == nullptr) FileOpenFailure("UserObjFunc::FileToString", m_FileName.c_str());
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
    ExitProgram(1);
  }

  // The last tag in the output decides; a tag with no word after it keeps the
  // value of the tag before it.
  double value = 0.0;
  char tagWord[kWordSize];
  char valWord[kWordSize];
  valWord[0] = '\0';
  while (hit != nullptr) {
    tagWord[0] = '\0';
    std::sscanf(hit, "%319s %319s", tagWord, valWord);
    if (valWord[0] == '\0') {
      LogError(ERR_FILE_IO, "Couldn't locate objective function value for model output");
      ExitProgram(1);
    }
    value = std::atof(valWord);
    hit = std::strstr(hit + 1, kValueTag);
  }
  // nan or inf would win or lose every comparison of the search.
  if (!std::isfinite(value)) {
    LogErrorF(ERR_FILE_IO, "The objective value |%s| in |%s| is not a finite number", valWord,
              m_FileName.c_str());
    ExitProgram(1);
  }

  const char* err = std::strstr(text, kErrorTag);
  if (err != nullptr && std::strstr(err, kNoErrors) == nullptr) {
    size_t len = std::strcspn(err, "\n");
    char msg[ERR_MSG_SIZE];
    if (len > sizeof(msg) - 1) len = sizeof(msg) - 1;
    std::memcpy(msg, err, len);
    msg[len] = '\0';
    LogError(ERR_MODEL_EXE, msg);
  }
  return value;
}
