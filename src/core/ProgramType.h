// Program-type selection and timing.
#ifndef VORLANE_CORE_PROGRAMTYPE_H
#define VORLANE_CORE_PROGRAMTYPE_H

// Program type chosen at start-up (see ReadProgramType).
extern int gProgChoice;

// Maps a lower-cased, trimmed ProgramType value to its program number, or 0
// when no word of the table matches.
int ProgramTypeFromWord(const char* value);

int ReadProgramType();
void SetProgramType(int type);
int GetProgramType();
bool AlgIsMultiObjective();

double GetElapsedTics();
int GetElapsedTime();
long MyTime();

#endif
