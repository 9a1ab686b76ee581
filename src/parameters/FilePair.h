// Template files joined to the model input files generated from them, and the
// in-memory pipe through which the parameter group substitutes value texts
// into a template.
#ifndef VORLANE_PARAMETERS_FILEPAIR_H
#define VORLANE_PARAMETERS_FILEPAIR_H

#include <memory>
#include <string>

// Holds the template text (read once) and a working copy in which parameter
// names are replaced; the working copy is written out as the model input file
// and then reset to the template.
class FilePipe {
 public:
  FilePipe(const char* templateFile, const char* modelInputFile);
  ~FilePipe();
  void Destroy();

  // Loads the template file into the template and working texts; an
  // unreadable template is fatal.
  void FileToString();
  // Replaces every occurrence of name in the working text; 0 when there is
  // none (nothing changed), else 1.
  int FindAndReplace(const char* name, const char* text);
  // Replaces the whole working text (null counts as empty).
  void SetWorkingText(const char* text);
  // Writes the working text to the model input file and resets it to the
  // template; a file that cannot be written is fatal.
  void StringToFile();

  const char* GetTemplateFileName() const { return m_TplFile.c_str(); }
  const char* GetModelInputFileName() const { return m_OutFile.c_str(); }
  const char* GetTemplateText() const { return m_Template.c_str(); }
  const char* GetWorkingText() const { return m_Working.c_str(); }

 private:
  std::string m_TplFile;
  std::string m_OutFile;
  std::string m_Template;
  std::string m_Working;
};

// One template/model-input pair; pairs form a singly linked list whose head
// owns the rest.
class FilePair {
 public:
  FilePair(const char* templateFile, const char* modelInputFile);
  ~FilePair();
  void Destroy();

  // Appends pair at the end of the list that starts here.
  void InsertPair(FilePair* pair);
  // Destroys the rest of the list and makes pair the next one.
  void SetNext(FilePair* pair);

  FilePipe* GetPipe() { return m_pPipe.get(); }
  FilePair* GetNext() { return m_pNext; }
  const char* GetTemplateFileName() const { return m_TplFile.c_str(); }
  const char* GetModelInputFileName() const { return m_OutFile.c_str(); }

 private:
  std::string m_TplFile;
  std::string m_OutFile;
  std::unique_ptr<FilePipe> m_pPipe;
  FilePair* m_pNext = nullptr;
};

#endif
