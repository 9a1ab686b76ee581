// One pseudo-random stream per process, with an optional table of fixed numbers for exactly
// repeatable runs.
#include "core/RandomNumbers.h"

#include <mpi.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"

namespace {

int32_t gRandomSeed = 0;
bool gSeedInitialized = false;

bool m_FirstDraw = true;
bool m_CheckTable = true;
bool m_UseTable = false;

std::vector<int32_t> gRandomNumbers;
uint32_t gNumRandoms = 0;
uint32_t gRandomIndex = 0;

std::vector<int32_t> m_Deck;
int m_DeckRemaining = 0;

const char* const RANDOM_FILE = "VorRandomNumbers.txt";
const char* const SEED_LABEL = "Seed for Random Nums.  :";

// Fatal refusal of a number file that cannot serve as a table.
[[noreturn]] void RefuseTable(const std::string& why) {
  FatalF(ERR_FILE_IO, "MyRand(): %s %s", RANDOM_FILE, why.c_str());
}

// Reads one line of any length; false at the end of the file.
bool ReadLine(FILE* file, std::vector<char>& buf, std::string& line) {
  line.clear();
  while (fgets(buf.data(), static_cast<int>(buf.size()), file) != nullptr) {
    line += buf.data();
    if (!line.empty() && line.back() == '\n') return true;
  }
  return !line.empty();
}

// Parses a whole-line integer as "%d" does (leading blanks, then the
// number), but one outside the 32-bit range is no integer of the table.
bool ParseInt(const std::string& line, int32_t* value) {
  const char* text = line.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if ((end == text) || (errno == ERANGE) || (v > INT32_MAX) || (v < INT32_MIN)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Loads the table from the number file when it exists. The count must be at least 1 and the
// file must hold that many numbers, one per line: otherwise draws would divide by zero or
// take entries that were never read.
void LoadTable() {
  FILE* file = fopen(RANDOM_FILE, "r");
  if (file == nullptr) return;

  int size = GetMaxLineSizeInFile(RANDOM_FILE);
  std::vector<char> buf(static_cast<size_t>(size < 2 ? 2 : size) + 1);
  std::string line;

  int32_t count = 0;
  if (!ReadLine(file, buf, line) || !ParseInt(line, &count)) {
    fclose(file);
    RefuseTable("must begin with a line holding the count of numbers");
  }
  if (count < 1) {
    fclose(file);
    RefuseTable("gives a count of " + std::to_string(count) + "; at least 1 number is needed");
  }

  gRandomNumbers.clear();
  for (int32_t i = 0; i < count; i++) {
    int32_t value = 0;
    if (!ReadLine(file, buf, line)) {
      fclose(file);
      gRandomNumbers.clear();
      RefuseTable("holds only " + std::to_string(i) + " of the " + std::to_string(count) +
                  " numbers its count gives");
    }
    if (!ParseInt(line, &value)) {
      fclose(file);
      gRandomNumbers.clear();
      RefuseTable("holds no integer on line " + std::to_string(i + 2));
    }
    gRandomNumbers.push_back(value);
  }
  fclose(file);

  gNumRandoms = static_cast<uint32_t>(count);
  m_UseTable = true;
}

}  // namespace

int ReadRandomSeed(void) {
  const int rank = ProcessNumber();

  char* name = GetInFileName();
  FILE* file = fopen(name, "r");
  if (file == nullptr) FileOpenFailure("ReadRandomSeed()", name);

  RunWideSettings settings;
  RunWideSettings::Keywords(&settings).TakeEach(file);
  fclose(file);
  const uint32_t base = (settings.m_RandomSeed != RunWideSettings::kClockSeed)
                            ? static_cast<uint32_t>(settings.m_RandomSeed)
                            : static_cast<uint32_t>(time(nullptr));
  const int32_t seed = static_cast<int32_t>(base + static_cast<uint32_t>(rank));

  gRandomSeed = seed;
  return gRandomSeed;
}

int GetRandomSeed(void) {
  if (!gSeedInitialized) {
    ReadRandomSeed();
    gSeedInitialized = true;
  }
  return gRandomSeed;
}

void ResetRandomSeed(int seed) {
  gRandomSeed = seed;
  srand(static_cast<unsigned>(seed));
  gSeedInitialized = true;
  gRandomIndex = static_cast<uint32_t>(seed);
}

void RestoreRandomSeed(void) {
  const char* name = "VorOutput0.txt";
  FILE* file = fopen(name, "r");
  if (file == nullptr) return;

  int size = GetMaxLineSizeInFile(name);
  std::vector<char> buf(static_cast<size_t>(size < 2 ? 2 : size) + 1);
  std::string line;
  const size_t labelLen = strlen(SEED_LABEL);
  while (ReadLine(file, buf, line)) {
    if (line.compare(0, labelLen, SEED_LABEL) != 0) continue;
    std::vector<char> rest(line.begin() + static_cast<long>(labelLen), line.end());
    rest.push_back('\0');
    MyTrim(rest.data());
    // Printed unsigned; the 32-bit pattern is what comes back. The report is
    // process 0's, so each process adds its number, as a fresh start does.
    long long value = strtoll(rest.data(), nullptr, 10);
    gRandomSeed =
        static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(ProcessNumber()));
    gSeedInitialized = true;
    break;
  }
  fclose(file);
}

int MyRand(void) {
  if (m_FirstDraw) {
    m_FirstDraw = false;
    int seed = GetRandomSeed();
    srand(static_cast<unsigned>(seed));
    gRandomIndex = static_cast<uint32_t>(seed);
  }
  if (m_CheckTable) {
    m_CheckTable = false;
    LoadTable();
  }
  if (m_UseTable && gNumRandoms > 0) {
    uint32_t i = gRandomIndex % gNumRandoms;
    gRandomIndex = (i + 1) % gNumRandoms;
    return gRandomNumbers[i];
  }
  return rand();
}

void MyRandCleanup(void) {
  if (!gRandomNumbers.empty()) {
    std::vector<int32_t>().swap(gRandomNumbers);
    gNumRandoms = 0;
    gRandomIndex = 0;
  }
}

double UniformRandom(void) {
  return static_cast<double>(static_cast<uint32_t>(MyRand())) / 2147483647.0;
}

double SignedUniformRandom(void) { return static_cast<double>(MyRand()) / 2147483647.0; }

double GaussRandom(void) {
  double x, y, s;
  do {
    x = 2.0 * UniformRandom() - 1.0;
    y = 2.0 * UniformRandom() - 1.0;
    s = x * x + y * y;
  } while (s >= 1.0 || s == 0.0);
  double f = sqrt(-2.0 * log(s) / s);
  // Only one of the pair is used; a third number picks which.
  return (UniformRandom() < 0.5) ? x * f : y * f;
}

int SampleWithReplacement(int action, int n) {
  if (n < 0) n = 0;
  switch (action) {
    case -1:
    case -2:
      // A refill larger than the deck grows it rather than writing past its end.
      m_Deck.assign(static_cast<size_t>(n), 0);
      for (int i = 0; i < n; i++) m_Deck[static_cast<size_t>(i)] = i;
      m_DeckRemaining = n;
      return 0;
    case -3:
      std::vector<int32_t>().swap(m_Deck);
      m_DeckRemaining = 0;
      return 0;
    default:
      break;
  }
  if (m_DeckRemaining <= 0) {
    LogError(ERR_ARR_BNDS, "SampleWithReplacement(): no cards left in the deck");
    ExitProgram(1);
  }
  uint32_t r = static_cast<uint32_t>(MyRand());
  uint32_t k = r % static_cast<uint32_t>(m_DeckRemaining);
  size_t last = static_cast<size_t>(m_DeckRemaining - 1);
  int32_t card = m_Deck[k];
  m_Deck[k] = m_Deck[last];
  m_Deck[last] = card;
  m_DeckRemaining--;
  return card;
}
