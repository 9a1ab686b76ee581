// File-system and shell helpers of the run folder: the working folder
// remembered at start-up, entering and leaving a run folder, copying files in,
// and the quoting of names that enter a shell command line.
#ifndef VORLANE_MODEL_MODELCOMMAND_H
#define VORLANE_MODEL_MODELCOMMAND_H

#include <string>
#include <vector>

// Remembers the current folder as the working folder; only the first call
// takes effect.
void RememberWorkingFolder();
// The remembered working folder (the current folder when none was remembered).
const char* GetWorkingFolder();
// True when the process-wide run folder name denotes a run folder (it does
// not begin with ".").
bool RunFolderInUse();
// Changes to the named folder; false (current folder unchanged) on failure.
bool EnterRunFolder(const char* folder);
// Returns to the remembered working folder; failure is fatal.
void LeaveRunFolder();

// The text enclosed in single quotes, embedded single quotes escaped, so that
// the shell takes it as one word whatever it holds.
std::string ShellQuote(const std::string& text);
// The name with one pair of enclosing double quotes removed and trimmed.
std::string Unquote(const char* name);
// The part of a path after its last "/" or "\" (trailing separators ignored).
std::string FileNamePart(const std::string& path);
// True when the name holds "/" or "\".
bool HasFolderPart(const std::string& path);

// Creates the folder (an existing one is reused); false when that fails.
bool MakeFolder(const std::string& folder);
// Copies a file into folder under its file part; false on failure.
bool CopyFileInto(const std::string& file, const std::string& folder);
// Copies a folder recursively into folder under its last name; false on failure.
bool CopyDirInto(const std::string& dir, const std::string& folder);
// Copies every regular, non-hidden file of the current folder into folder.
void CopyCurrentFilesInto(const std::string& folder);

// The path that name stands for from the current folder, absolute, with ".."
// and every symbolic link resolved as far as the path exists.
std::string ResolvedPath(const std::string& name);
// What RemoveModelOutput did.
enum class OutputRemoval { kNone, kRemoved, kFailed };
// Removes the regular file that name stands for from the current folder, the
// folder where the model runs, when it lies inside that folder once ".." and
// symbolic links are resolved (a link is followed: a link to a file elsewhere
// removes nothing) and is none of kept (paths as ResolvedPath gives them).
OutputRemoval RemoveModelOutput(const std::string& name, const std::vector<std::string>& kept);

// How a shell command ended.
struct CommandEnd {
  bool started = false;  // the shell could be started and waited for
  int exitStatus = -1;   // the shell's exit status, -1 when it did not exit
  int signal = 0;        // the signal that ended the command, 0 when none
};

// Runs a command line through "/bin/sh -c" and waits for it. The shell is
// started with posix_spawn, so that a large calling process is not copied;
// like system(), the caller ignores interrupt and quit signals meanwhile
// while the command keeps their inherited disposition. A command ended by a
// signal (the shell itself, or the status 128 + n the shell reports for its
// command) gives that signal.
CommandEnd RunShellCommand(const std::string& command);
// "SIGINT" and the like for the common signals, else "signal <n>".
std::string SignalName(int signal);

// Remembers how model run `run` ended and the file its output went to
// (relative to the current folder; shown as `shown`), so that a failure to
// read its outputs can say why. A run with no redirection file (a built-in
// model) is remembered with an empty name and explains nothing.
void RememberModelRun(int run, const CommandEnd& end, const std::string& redirection,
                      const std::string& shown);
// When the remembered run exited with a non-zero status or was ended by a
// signal: logs that and the last lines of its redirection file (the model's
// own words), once per run.
void ExplainFailedModelRun();

#endif
