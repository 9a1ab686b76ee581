// The list of file names copied into a run folder, which the clean-up
// removes again.
#ifndef VORLANE_MODEL_FILELIST_H
#define VORLANE_MODEL_FILELIST_H

#include <memory>

#include "core/TextSize.h"

// Singly linked list of file names that were copied into a run folder.
class FileList {
 public:
  explicit FileList(const char* name);
  ~FileList();
  void Destroy();

  // Appends a copy of name (duplicates are kept).
  void Insert(const char* name);
  // Removes from folder (relative to the current folder) every listed file
  // that exists there. Only the file part of a listed name is removed, and
  // only from folder: nothing outside it is touched.
  void Cleanup(const char* folder);

  const char* GetName() const { return m_Name; }
  FileList* GetNext() { return m_pNext.get(); }

 private:
  char m_Name[TEXT_SIZE];
  std::unique_ptr<FileList> m_pNext;
};

#endif
