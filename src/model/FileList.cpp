#include "model/FileList.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "core/Exception.h"
#include "core/StringUtility.h"
#include "model/ModelCommand.h"

namespace fs = std::filesystem;

namespace {
// Only the first clean-up of the process reports what it removed.
bool m_bCleanupFinished = false;
}  // namespace

/******************************************************************************
FileList
******************************************************************************/
FileList::FileList(const char* name) {
  std::snprintf(m_Name, sizeof(m_Name), "%s", (name != nullptr) ? name : "");
  IncCtorCount();
}

FileList::~FileList() {
  Destroy();
  IncDtorCount();
}

void FileList::Destroy() {
  // Iterative, so that a long list cannot exhaust the stack: each node is freed after its
  // successor has been taken from it.
  std::unique_ptr<FileList> next = std::move(m_pNext);
  while (next != nullptr) next = std::move(next->m_pNext);
}

void FileList::Insert(const char* name) {
  FileList* last = this;
  while (last->m_pNext != nullptr) last = last->m_pNext.get();
  last->m_pNext = std::make_unique<FileList>(name);
}

void FileList::Cleanup(const char* folder) {
  const std::string dir = (folder != nullptr) ? folder : "";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;

  for (FileList* node = this; node != nullptr; node = node->m_pNext.get()) {
    // The files were copied in under their file part, so that part is all
    // that can be removed, and only from the folder itself.
    const std::string name = FileNamePart(Unquote(node->m_Name));
    if (name.empty() || name == "." || name == "..") continue;
    const fs::path target = fs::path(dir) / name;
    if (!fs::is_regular_file(fs::symlink_status(target, ec)) && !fs::is_symlink(target, ec))
      continue;
    if (!fs::remove(target, ec)) continue;

    if (!m_bCleanupFinished) {
      const bool asStored = !HasFolderPart(node->m_Name);
      LogErrorF(ERR_CLEANUP, "Vorlane deleted %s/%s", dir.c_str(),
                asStored ? node->m_Name : name.c_str());
    }
  }
  m_bCleanupFinished = true;
}
