// The tied parameters of one surrogate model: values computed from the
// complex model's current parameters and written into the surrogate's
// templates.
#ifndef VORLANE_MODEL_SURROGATEPARAMETERGROUP_H
#define VORLANE_MODEL_SURROGATEPARAMETERGROUP_H

#include <cstdio>
#include <memory>
#include <vector>

class TiedParamABC;
class ParameterGroup;
class FilePipe;
class FilePair;

class SurrogateParameterGroup {
 public:
  // Reads the BeginTiedParams section of the block file; every input error
  // ends the run.
  SurrogateParameterGroup(const char* fileName, ParameterGroup* complexGroup);
  ~SurrogateParameterGroup();
  SurrogateParameterGroup(const SurrogateParameterGroup&) = delete;
  SurrogateParameterGroup& operator=(const SurrogateParameterGroup&) = delete;

  void Destroy();
  void InitTiedParams(const char* fileName, ParameterGroup* complexGroup);

  // Replaces every tied parameter's name in the pipe's working text by its
  // value text and writes the pipe's model input file.
  void SubIntoFile(FilePipe* pipe);
  // Replaces each name by "0.00" in the first template that holds it (a name
  // found in none is a warning) and writes every model input file.
  void CheckTemplateFiles(FilePair* list);
  void Write(FILE* file, int mode);
  TiedParamABC* GetTiedParamPtr(const char* name);
  int GetNumTiedParams() const { return m_NumTied; }

 private:
  std::vector<std::unique_ptr<TiedParamABC>> m_pTied;
  int m_NumTied = 0;
  bool m_bDestroyed = false;
};

#endif
