// Program-type selection and timing.
#ifndef VORLANE_CORE_PROGRAMTYPE_H
#define VORLANE_CORE_PROGRAMTYPE_H

#include <string>
#include <vector>

// Program numbers; ProgramType names them in the input file. 7, 9 and 22 to 26
// are not used.
enum ProgramNumber : int {
  PROG_GA = 1,
  PROG_BGA = 2,
  PROG_SA = 3,
  PROG_CSA = 4,
  PROG_VSA = 5,
  PROG_PSO = 6,
  PROG_PSO_LEVMAR = 8,
  PROG_LEVMAR = 10,
  PROG_POWELL = 11,
  PROG_BISECTION = 12,
  PROG_SAMPLING = 13,
  PROG_STEEPEST_DESCENT = 14,
  PROG_FLETCHER_REEVES = 15,
  PROG_REGRESSION_STATS = 16,
  PROG_CONVERT_TO_ASCII = 17,
  PROG_GRID = 18,
  PROG_MODEL_EVAL = 19,
  PROG_DDS = 20,
  PROG_GMLMS = 21,
  PROG_SCEUA = 27,
  PROG_DISCRETE_DDS = 28,
  PROG_GLUE = 29,
  PROG_REJECTION_SAMPLER = 30,
  PROG_METROPOLIS = 31,
  PROG_JACOBIAN = 32,
  PROG_HESSIAN = 33,
  PROG_GRADIENT = 34,
  PROG_PARALLEL_DDS = 35,
  PROG_APPSO = 36,
  PROG_SMOOTH = 37,
  PROG_PADDS = 38,
  PROG_PARA_PADDS = 39,
  PROG_BEERS = 40,
  PROG_DDSAU = 41,
};

// Program type chosen at start-up (see ReadProgramType).
extern int gProgChoice;

// Maps a lower-cased, trimmed ProgramType value to its program number, or 0
// when no word of the table matches.
int ProgramTypeFromWord(const char* value);

int ReadProgramType();
// When ReadProgramType met an unknown word: one line that names it, says
// that the default (Levenberg-Marquardt) runs and lists the valid words;
// empty otherwise. Printed at start and written into every report.
const std::string& ProgramTypeNote();
// The accepted ProgramType words, in the order they are tested.
std::vector<std::string> ProgramTypeWords();
void SetProgramType(int type);
int GetProgramType();
bool AlgIsMultiObjective();

double GetElapsedTics();
int GetElapsedTime();
long MyTime();

#endif
