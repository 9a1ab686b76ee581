// Program-type selection, run-wide names, timing and dispatch to the entry
// function of the selected program.
#ifndef VORLANE_CORE_PROGRAMTYPE_H
#define VORLANE_CORE_PROGRAMTYPE_H

// Size of the run-wide name buffers (texts are cut at 319 characters).
constexpr int PROG_NAME_SIZE = 320;

// Program type chosen at start-up (see ReadProgramType).
extern int gProgChoice;

// Maps a lower-cased, trimmed ProgramType value to its program number, or 0
// when no word of the table matches.
int ProgramTypeFromWord(const char* value);

int ReadProgramType();
void SetProgramType(int type);
int GetProgramType();
bool AlgIsMultiObjective();

void SetVorExePath(const char* path);
char* GetVorExePath();
char* GetVorFileName();
char* GetExeDirName();

double GetElapsedTics();
int GetElapsedTime();
long MyTime();

// Runs the entry function of the given program number; numbers without an
// entry run nothing.
void DispatchProgram(int type, int argc, char** argv);

#endif
