#include "core/Exception.h"

#include <mpi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

const char* ErrorMap[NUM_ERROR_CODES] = {"NO ERROR",
                                         "BAD ARGUMENTS",
                                         "FILE I/O ERROR",
                                         "MODEL EXECUTION ERROR",
                                         "ARRAY OUT OF BOUNDS",
                                         "PARAMETER MISMATCH",
                                         "SINGULAR MATRIX",
                                         "GRID SIZE IS TOO LARGE",
                                         "INITIAL SA TEMPERATURE",
                                         "PARAMETER BOUNDS",
                                         "COULDN'T BOUND MINIMUM",
                                         "UNKNOWN BOUND CONDITION",
                                         "COULDN'T PARSE INPUT",
                                         "MALLOC/NEW FAILED",
                                         "JACOBIAN ERROR",
                                         "USER ABORT",
                                         "BINARY CODED GA",
                                         "OBSERVATION WEIGHTS",
                                         "INSENSITIVE PARAMETER",
                                         "INSENSITIVE OBSERVATION",
                                         " ",
                                         "SUPERMUSE",
                                         "OVERFLOW (DIV-BY-ZERO?)",
                                         "NULL POINTER",
                                         "ALGORITHM STALLED",
                                         "FILE CLEANUP",
                                         "NON-UNIQUE PARAMETER NAME",
                                         "FIXED FORMAT PARAMETERS",
                                         "DEGREES OF FREEDOM"};

int gNumErrors = 0;

namespace {
constexpr const char* kUnknownErrorName = "UNKNOWN ERROR CODE";
constexpr const char* kStopFile = "VorQuit.txt";

ERROR_MSG_STRUCT m_ErrList = {ERR_NO_ERROR, "No messages", nullptr};
ERROR_MSG_STRUCT* m_pErrTail = &m_ErrList;
int m_Id = 0;
char m_ErrorFile[TEXT_SIZE] = "VorErrors0.txt";
bool m_StopLogged = false;
long m_CTORS = 0;
long m_DTORS = 0;
// Code of the ExitProgram call in progress, -1 while none is.
int m_ExitCode = -1;

void CopyMessage(char* dest, const char* src) {
  std::snprintf(dest, TEXT_SIZE, "%s", (src != nullptr) ? src : "");
}

// Writes one formatted line to the report, when open, and adds it to the
// screen copy.
template <typename... Args>
void WriteBoth(FILE* file, std::string* screen, const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size > 0) {
    std::string line(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(&line[0], line.size(), format, args...);
    line.resize(static_cast<size_t>(size));
    screen->append(line);
  }
  if (file != nullptr) std::fprintf(file, format, args...);
}

// Ends the job with the given status; a fatal end takes every process down.
[[noreturn]] void EndProcess(int status) {
  std::fflush(stdout);
  std::exit(status);
}
}  // namespace

const char* GetErrorName(int code) {
  if ((code < 0) || (code >= NUM_ERROR_CODES)) return kUnknownErrorName;
  return ErrorMap[code];
}

void InitErrors() {
  m_Id = ProcessNumber();
  std::snprintf(m_ErrorFile, sizeof(m_ErrorFile), "VorErrors%d.txt", m_Id);
  DestroyErrorList(m_ErrList.pNxt);
  m_ErrList.errCode = ERR_NO_ERROR;
  CopyMessage(m_ErrList.errMsg, "No messages");
  m_ErrList.pNxt = nullptr;
  m_pErrTail = &m_ErrList;
  gNumErrors = 0;
  m_StopLogged = false;
  std::remove(kStopFile);
  std::remove(m_ErrorFile);
}

void LogError(int code, const char* message) {
  gNumErrors++;
  if (gNumErrors > MAX_ERRORS) return;

  ERROR_MSG_STRUCT* entry = nullptr;
  if (m_ErrList.errCode == ERR_NO_ERROR) {
    // The first real error replaces the "No messages" placeholder.
    entry = &m_ErrList;
  } else {
    entry = new (std::nothrow) ERROR_MSG_STRUCT;
    if (entry == nullptr) {
      // Going through MemCheck would log again and recurse.
      std::printf("Memory allocation error in LogError()!\n");
      ExitProgram(1);
    }
    m_pErrTail->pNxt = entry;
    m_pErrTail = entry;
  }
  CopyMessage(entry->errMsg, message);
  entry->errCode = code;
  entry->pNxt = nullptr;
}

void ReportErrors() {
  FILE* file = std::fopen(m_ErrorFile, "w");
  std::string screen;

  WriteBoth(file, &screen, "Vorlane Error Report for Processor %d \n", m_Id);
  WriteBoth(file, &screen, "A total of %d errors and/or warnings were reported\n", gNumErrors);
  for (ERROR_MSG_STRUCT* entry = &m_ErrList; entry != nullptr; entry = entry->pNxt) {
    WriteBoth(file, &screen, "%-26s : ", GetErrorName(entry->errCode));
    WriteBoth(file, &screen, "%s \n", entry->errMsg);
  }
  if (gNumErrors > MAX_ERRORS) {
    WriteBoth(file, &screen,
              "Warning: The number of errors/warnings (%d) exceeded the max size of the error "
              "list (%d)\n",
              gNumErrors, MAX_ERRORS);
    WriteBoth(file, &screen, "Only the first %d errors/warnings were logged in the error file.\n",
              MAX_ERRORS);
  }

  DestroyErrorList(m_ErrList.pNxt);
  m_ErrList.pNxt = nullptr;
  m_pErrTail = &m_ErrList;
  gNumErrors = 0;
  if (file != nullptr) std::fclose(file);
  // One write of the whole report, so that the reports of the processes of a
  // job sharing one console never interleave within a line.
  std::fflush(stdout);
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
}

void DestroyErrorList(ERROR_MSG_STRUCT* entry) {
  // Iterative, so that a long list cannot exhaust the stack; the static head
  // is never freed.
  while (entry != nullptr) {
    ERROR_MSG_STRUCT* next = entry->pNxt;
    if (entry != &m_ErrList) delete entry;
    entry = next;
  }
}

int GetErrorCode() { return m_pErrTail->errCode; }

void SetErrorFile(const char* name) { CopyMessage(m_ErrorFile, name); }

namespace {
[[noreturn]] void EndRun(int code, bool collective) {
  if (m_ExitCode != -1) {
    // A failure during clean-up: end at once instead of cleaning up again.
    // A fatal exit still has to take the other processes down; a normal one
    // has already shut the message passing down.
    std::printf("ExitProgram() re-entered with code %d, ending now\n", code);
    if (m_ExitCode != 0) MPI_Abort(MPI_COMM_WORLD, 1);
    EndProcess(1);
  }
  m_ExitCode = code;

  ReportErrors();

  if (code != 0) {
    DeleteRegisteredObjects();
    if (collective) MPI_Barrier(MPI_COMM_WORLD);
    // Ends every process of a parallel job; the single-process layer returns.
    MPI_Abort(MPI_COMM_WORLD, 1);
  }

  DestroySuperMUSE();

  std::printf("num CTORS: %ld \n", m_CTORS);
  std::printf("num DTORS: %ld \n", m_DTORS);

  MatInv(nullptr, nullptr, 0);
  InitDataLine(nullptr);
  ReleaseIsothermBuffer();

  // Only a copy that was actually made is removed; asking for the input
  // name here could try to make the copy and fail again.
  if (TempInputCopyMade()) std::remove(GetInFileName());

  EndProcess((code == 0) ? 0 : 1);
}
}  // namespace

void ExitProgram(int code) { EndRun(code, false); }

void ExitProgramAll(int code) { EndRun(code, true); }

void MemCheck(const void* pointer, int line, const char* unit) {
  if (pointer != nullptr) return;
  FatalF(ERR_MALLOC, "Memory allocation error on line %d of file %s!", line,
         (unit != nullptr) ? unit : "");
}

void FileOpenFailure(const char* where, const char* fileName) {
  FatalF(ERR_FILE_IO, "%s(): couldn't open |%s|\n", (where != nullptr) ? where : "",
         (fileName != nullptr) ? fileName : "");
}

void FileOpenFailureAll(const char* where, const char* fileName) {
  FatalAllF(ERR_FILE_IO, "%s(): couldn't open |%s|\n", (where != nullptr) ? where : "",
            (fileName != nullptr) ? fileName : "");
}

void MissingTokenFailure(const char* token, const char* fileName) {
  FatalAllF(ERR_FILE_IO, "Missing token %s in file %s", (token != nullptr) ? token : "",
            (fileName != nullptr) ? fileName : "");
}

void EndOfFileFailure(const char* where, const char* fileName) {
  FatalAllF(ERR_FILE_IO, "%s(): %s file input ended unexpectedly ", (where != nullptr) ? where : "",
            (fileName != nullptr) ? fileName : "");
}

bool IsQuit() {
  FILE* file = std::fopen(kStopFile, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  if (!m_StopLogged) {
    LogError(ERR_USER_ABORT, "stop file detected, aborting program");
    m_StopLogged = true;
  }
  return true;
}

bool StopRequested() {
  int stop = (ProcessNumber() == 0 && IsQuit()) ? 1 : 0;
  if (NumProcesses() > 1) MPI_Bcast(&stop, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return stop != 0;
}

namespace {
void LogErrorV(int code, const char* format, va_list args) {
  char msg[TEXT_SIZE];
  std::vsnprintf(msg, sizeof(msg), format, args);
  LogError(code, msg);
}
}  // namespace

void LogErrorF(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogErrorV(code, format, args);
  va_end(args);
}

void FatalF(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogErrorV(code, format, args);
  va_end(args);
  ExitProgram(1);
}

void FatalAllF(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogErrorV(code, format, args);
  va_end(args);
  ExitProgramAll(1);
}

void IncCtorCount() { m_CTORS++; }
void IncDtorCount() { m_DTORS++; }
long GetCtorCount() { return m_CTORS; }
long GetDtorCount() { return m_DTORS; }

namespace {
// The task farm and the isotherm readers live above core; each hands its
// clean-up down when it makes what is to be freed.
void (*m_SuperMuseCleanup)() = nullptr;
void (*m_IsothermBufferCleanup)() = nullptr;
}  // namespace

void SetSuperMuseCleanup(void (*cleanup)()) { m_SuperMuseCleanup = cleanup; }

void DestroySuperMUSE() {
  if (m_SuperMuseCleanup != nullptr) m_SuperMuseCleanup();
}

void SetIsothermBufferCleanup(void (*cleanup)()) { m_IsothermBufferCleanup = cleanup; }

void ReleaseIsothermBuffer() {
  if (m_IsothermBufferCleanup != nullptr) m_IsothermBufferCleanup();
}
