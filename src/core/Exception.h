// Error list, error report, stop file, allocation check, object counters and
// the one exit routine through which every run ends.
#ifndef VORLANE_CORE_EXCEPTION_H
#define VORLANE_CORE_EXCEPTION_H

#include "core/TextSize.h"

// Error codes: indices into the table of error names.
constexpr int ERR_NO_ERROR = 0;
constexpr int ERR_BAD_ARGS = 1;
constexpr int ERR_FILE_IO = 2;
constexpr int ERR_MODEL_EXE = 3;
constexpr int ERR_ARR_BNDS = 4;
constexpr int ERR_PRM_MISMATCH = 5;
constexpr int ERR_SING_MATRIX = 6;
constexpr int ERR_GRID_SIZE = 7;
constexpr int ERR_SA_TEMP = 8;
constexpr int ERR_PRM_BNDS = 9;
constexpr int ERR_NO_BOUND = 10;
constexpr int ERR_BAD_BOUND = 11;
constexpr int ERR_PARSE = 12;
constexpr int ERR_MALLOC = 13;
constexpr int ERR_JACOBIAN = 14;
constexpr int ERR_USER_ABORT = 15;
constexpr int ERR_BGA = 16;
constexpr int ERR_OBS_WEIGHT = 17;
constexpr int ERR_INS_PARM = 18;
constexpr int ERR_INS_OBS = 19;
constexpr int ERR_CONTINUE = 20;  // continues the message of the entry before it
constexpr int ERR_SMUSE = 21;
constexpr int ERR_OVERFLOW = 22;
constexpr int ERR_NULL_PTR = 23;
constexpr int ERR_ALG_STALL = 24;
constexpr int ERR_CLEANUP = 25;
constexpr int ERR_PRM_NAME = 26;
constexpr int ERR_FIXED_FMT = 27;
constexpr int ERR_DOF = 28;
constexpr int NUM_ERROR_CODES = 29;

// Entries kept in the error list; further errors are only counted.
constexpr int MAX_ERRORS = 100;

struct ERROR_MSG_STRUCT {
  int errCode;
  char errMsg[TEXT_SIZE];
  ERROR_MSG_STRUCT* pNxt;
};

// Names of the error codes, indexed by code.
extern const char* ErrorMap[NUM_ERROR_CODES];
// Name printed for a code; codes outside the table get a name of their own.
const char* GetErrorName(int code);

// Number of LogError calls since the last report (including those not kept).
extern int gNumErrors;

void InitErrors();
void LogError(int code, const char* message);
// LogError with a printf-style message, cut at TEXT_SIZE - 1 characters.
void LogErrorF(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// LogErrorF followed by ExitProgram(1): a fatal condition met by this process alone.
[[noreturn]] void FatalF(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// LogErrorF followed by ExitProgramAll(1): a fatal condition every process meets
// at the same point (every process must call it).
[[noreturn]] void FatalAllF(int code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ReportErrors();
void DestroyErrorList(ERROR_MSG_STRUCT* entry);
int GetErrorCode();
void SetErrorFile(const char* name);
[[noreturn]] void ExitProgram(int code);
// ExitProgram for a fatal condition that every process of the job meets at
// the same point: each process writes its error report before the job is
// taken down. Every process must call it, or the others wait forever.
[[noreturn]] void ExitProgramAll(int code);

void MemCheck(const void* pointer, int line, const char* unit);
[[noreturn]] void FileOpenFailure(const char* where, const char* fileName);
// FileOpenFailure for a file every process of the job fails to open at the
// same point (every process must call it).
[[noreturn]] void FileOpenFailureAll(const char* where, const char* fileName);
// The input file is read by every process at the same point, so a missing
// token or an input that ends too soon ends the run through ExitProgramAll.
[[noreturn]] void MissingTokenFailure(const char* token, const char* fileName);
[[noreturn]] void EndOfFileFailure(const char* where, const char* fileName);

bool IsQuit();
// The collective stop test: process 0 tests the stop file and broadcasts its
// decision, so every process leaves its loop at the same point. Every process
// of the job must call it at the same point.
bool StopRequested();

void IncCtorCount();
void IncDtorCount();
long GetCtorCount();
long GetDtorCount();

// Trace hooks; intentionally empty.
inline void NEW_PRINT(const char* /*typeName*/, int /*count*/) {}
inline void DBG_PRINT(const char* /*text*/) {}

// Frees the SuperMUSE task-farm state (called by the exit routine) through
// the clean-up that the task farm registered when it was built.
void DestroySuperMUSE();
void SetSuperMuseCleanup(void (*cleanup)());

// Frees the isotherm readers' shared line buffer (called by the exit routine)
// through the clean-up that the isotherm reader registered when it sized it.
void ReleaseIsothermBuffer();
void SetIsothermBufferCleanup(void (*cleanup)());

#endif
