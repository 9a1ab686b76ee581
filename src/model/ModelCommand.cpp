#include "model/ModelCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/Exception.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"

namespace fs = std::filesystem;

namespace {
std::string m_WorkingFolder;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string TrimBlanks(const std::string& text) {
  const char* ws = " \t\r\n";
  size_t first = text.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(ws);
  return text.substr(first, last - first + 1);
}

std::string WithoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && IsSeparator(p.back())) p.pop_back();
  return p;
}
}  // namespace

void RememberWorkingFolder() {
  if (!m_WorkingFolder.empty()) return;
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  if (!ec) m_WorkingFolder = here.string();
}

const char* GetWorkingFolder() {
  RememberWorkingFolder();
  return m_WorkingFolder.c_str();
}

bool RunFolderInUse() {
  const char* name = GetExeDirName();
  return name != nullptr && name[0] != '\0' && name[0] != '.';
}

bool EnterRunFolder(const char* folder) {
  RememberWorkingFolder();
  if (folder == nullptr || folder[0] == '\0') return false;
  return chdir(folder) == 0;
}

void LeaveRunFolder() {
  const char* home = GetWorkingFolder();
  if (home[0] == '\0' || chdir(home) != 0) {
    FatalF(ERR_FILE_IO, "Unable to return to the working folder |%s|", home);
  }
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += "'";
  return quoted;
}

std::string Unquote(const char* name) {
  std::string text = (name != nullptr) ? name : "";
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  return TrimBlanks(text);
}

std::string FileNamePart(const std::string& path) {
  std::string p = WithoutTrailingSeparators(path);
  size_t pos = p.find_last_of("/\\");
  if (pos == std::string::npos) return p;
  return p.substr(pos + 1);
}

bool HasFolderPart(const std::string& path) {
  return path.find_first_of("/\\") != std::string::npos;
}

bool MakeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directory(folder, ec);
  return fs::is_directory(folder, ec);
}

bool CopyFileInto(const std::string& file, const std::string& folder) {
  const std::string name = FileNamePart(file);
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  const fs::path dest = fs::path(folder) / name;
  if (fs::exists(dest, ec) && fs::equivalent(file, dest, ec)) return true;
  fs::copy_file(file, dest, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool CopyDirInto(const std::string& dir, const std::string& folder) {
  const std::string source = WithoutTrailingSeparators(dir);
  const std::string name = FileNamePart(source);
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return false;
  fs::copy(source, fs::path(folder) / name,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

void CopyCurrentFilesInto(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    fs::copy_file(entry.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing,
                  fileEc);
  }
}

void RunShellCommand(const std::string& command) {
  std::fflush(stdout);
  int status = std::system(command.c_str());
  (void)status;
}
