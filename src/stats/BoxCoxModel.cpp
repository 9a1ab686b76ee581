/*
 * Reads the whole input file into memory, checks it word by word, and turns each row into one
 * residual: the transformed measured value minus the transformed simulated value. The residuals
 * are then sorted and correlated with normal scores, and the negated correlation is written as the
 * objective. An input fault travels back as text, goes to both the error log and the output file,
 * and ends the run with -1.
 */
#include "stats/BoxCoxModel.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/NumberText.h"
#include "stats/StatUtility.h"

namespace {
const char* kInFile = "BoxCoxIn.txt";
const char* kOutFile = "BoxCoxOut.txt";

// The text of a whole file.
std::string ReadAll(FILE* in) {
  std::string text;
  char chunk[4096];
  // Appending by the count read keeps a short last chunk exact; the loop ends when nothing more is
  // read.
  for (size_t n = 0; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) text.append(chunk, n);
  return text;
}

// The next line of text from *at, without its line break.
std::string NextLine(const std::string& text, size_t* at) {
  const size_t end = text.find('\n', *at);
  const size_t stop = (end == std::string::npos) ? text.size() : end;
  std::string line = text.substr(*at, stop - *at);
  *at = (end == std::string::npos) ? text.size() : end + 1;
  return line;
}

// The next blank-separated word of text from *at ("" at the end).
std::string NextWord(const std::string& text, size_t* at) {
  while ((*at < text.size()) && (std::isspace(static_cast<unsigned char>(text[*at])) != 0)) (*at)++;
  const size_t from = *at;
  while ((*at < text.size()) && (std::isspace(static_cast<unsigned char>(text[*at])) == 0)) (*at)++;
  // A carriage return counts as blank, so files with Windows line breaks give the same words.
  return text.substr(from, *at - from);
}

// A finite number as the whole word, or the fault naming what and the word.
bool Number(const std::string& word, const std::string& what, double* value, std::string* fault) {
  switch (ParseNumberWord(word.c_str(), value)) {
    case WordStatus::kOk:
      return true;
    case WordStatus::kMissing:
      *fault = std::string(kInFile) + ", " + what + ": no value";
      return false;
    case WordStatus::kMalformed:
      *fault = std::string(kInFile) + ", " + what + ": |" + word + "| is not a number";
      return false;
    case WordStatus::kNotFinite:
      // Leaves the switch for the shared message below it.
      break;
  }
  *fault = std::string(kInFile) + ", " + what + ": |" + word + "| is not a finite number";
  return false;
}

// lambda ("LAMBDA=", 1 without the line), the number of rows
// ("NUM_DATA_POINTS=", none without the line) and the rows of measured value,
// simulated value and weight. Each value must be a finite number and the
// file must hold the rows it counts, else fault names the item and the value.
bool ReadInput(FILE* in, double* lambda, std::vector<double>* values, std::string* fault) {
  const std::string text = ReadAll(in);
  size_t at = 0;
  // Remembers where the line under test begins, so that it can be read again as data if it is not
  // the count line.
  size_t lineStart = at;
  std::string line = NextLine(text, &at);
  *lambda = 1.0;
  // The keyword must start the line, and the order is fixed: LAMBDA first if present, then
  // NUM_DATA_POINTS on the very next line.
  if (line.compare(0, 7, "LAMBDA=") == 0) {
    size_t from = 7;
    if (!Number(NextWord(line, &from), "LAMBDA", lambda, fault)) return false;
    lineStart = at;
    line = NextLine(text, &at);
  }
  long long rows = 0;
  if (line.compare(0, 16, "NUM_DATA_POINTS=") == 0) {
    size_t from = 16;
    const std::string word = NextWord(line, &from);
    double n = 0.0;
    if (!Number(word, "NUM_DATA_POINTS", &n, fault)) return false;
    // Refuses values such as -1 or 2.5. The upper limit also keeps the row count within the int
    // that BoxCoxModel later casts it to.
    if ((n < 0.0) || (n != std::trunc(n)) || (n > INT_MAX)) {
      *fault = std::string(kInFile) + ", NUM_DATA_POINTS: |" + word + "| is not a count of rows";
      return false;
    }
    rows = static_cast<long long>(n);
  } else {
    at = lineStart;
  }
  const char* columns[3] = {"measured value", "simulated value", "weight"};
  // Rows are taken as three words each, wherever the line breaks fall; text after the last counted
  // row is ignored.
  for (long long r = 0; r < rows; r++) {
    for (const char* column : columns) {
      const std::string word = NextWord(text, &at);
      const std::string what = "row " + std::to_string(r + 1) + ", " + column;
      // An empty word can only mean the end of the text. With a count of 5 and only 7 values, the
      // second word of row 3 is empty, so the fault names row 3.
      if (word.empty()) {
        *fault = std::string(kInFile) + ": NUM_DATA_POINTS is " + std::to_string(rows) +
                 " but the file ends in row " + std::to_string(r + 1);
        return false;
      }
      double v = 0.0;
      if (!Number(word, what, &v, fault)) return false;
      values->push_back(v);
    }
  }
  return true;
}
}  // namespace

double BoxCoxVal(double value, double weight, double lambda) {
  const double x = value * weight;
  if (x <= 0.0) {
    std::printf("Couldn't perform Box-Cox transformation, data is non-positive!");
    return x;
  }
  if (lambda == 0.0) return std::log(x);
  // For example, a product of 4 with lambda 0.5 gives (2 - 1) / 0.5 = 2.
  return (std::pow(x, lambda) - 1.0) / lambda;
}

double BoxCoxNPP(double* values, int n) {
  // The i-th score belongs to the i-th smallest value, so the pairing below needs ascending order.
  SortInc(values, n);
  const double m = CalcMean(values, n);
  double S = 0.0, A = 0.0, B = 0.0;
  for (int i = 1; i <= n; i++) {
    // For n = 3 the probabilities are 0.625, 1.625 and 2.625 over 3.25, about 0.192, 0.5 and
    // 0.808. They stay strictly between 0 and 1, so the scores are finite, and they lie evenly
    // around 0.5, which is why no mean is subtracted from z.
    const double z = StdNormInvCDF((static_cast<double>(i) - 0.375) / (n + 0.25));
    const double v = values[i - 1] - m;
    S += v * z;
    A += v * v;
    B += z * z;
  }
  return std::sqrt((S * S) / (A * B));
}

int BoxCoxModel() {
  FILE* in = std::fopen(kInFile, "r");
  // Opening for writing empties an earlier output file even when the input turns out to be
  // missing, so old results cannot be taken for new ones.
  FILE* out = std::fopen(kOutFile, "w");
  if ((in == nullptr) && (out == nullptr)) return -1;
  if (in == nullptr) {
    std::fprintf(out, "Unable to open input file |%s|\n", kInFile);
    std::fclose(out);
    return -1;
  }
  if (out == nullptr) {
    std::printf("Unable to open output file |%s|\n", kOutFile);
    std::fclose(in);
    return -1;
  }

  double lambda = 1.0;
  std::vector<double> values;
  std::string fault;
  const bool read = ReadInput(in, &lambda, &values, &fault);
  std::fclose(in);
  if (!read) {
    LogErrorF(ERR_FILE_IO, "%s", fault.c_str());
    std::fprintf(out, "%s\n", fault.c_str());
    std::fclose(out);
    return -1;
  }
  // ReadInput stores three values per row, so this is the number of rows.
  const int n = static_cast<int>(values.size() / 3);
  std::vector<double> residuals;
  for (size_t i = 0; i + 2 < values.size(); i += 3) {
    const double measured = values[i];
    const double simulated = values[i + 1];
    const double weight = values[i + 2];
    residuals.push_back(BoxCoxVal(measured, weight, lambda) - BoxCoxVal(simulated, weight, lambda));
  }

  // This sorts the residuals in place, so the list written below is ascending and its index is a
  // rank, not an input row.
  const double npp = BoxCoxNPP(residuals.data(), n);
  // Negated so that a smaller objective means a straighter probability plot: a correlation of 0.98
  // gives -0.98.
  std::fprintf(out, "ObjFunc=%E\n", -npp);
  std::fprintf(out, "R-squared=%lf\n", npp * npp);
  std::fprintf(out, "NPP=%lf\n", npp);
  std::fprintf(out, "LAMBDA=%lf\n", lambda);
  std::fprintf(out, "NUM_DATA_POINTS=%d\n", n);
  std::fprintf(out, "RESIDUALS\n");
  for (int i = 0; i < n; i++) std::fprintf(out, "%d\t%E\n", i, residuals[static_cast<size_t>(i)]);
  std::fclose(out);
  return 0;
}
