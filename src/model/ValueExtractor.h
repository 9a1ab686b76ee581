// Reads numbers back from the model's output files. Each node of the list
// holds one output file; the whole list is read into memory once per
// extraction pass and every value is then cut out of the in-memory text by
// keyword, line offset, column and column separator. The text is indexed
// (line starts, longest line, keyword positions) once per pass, so a pass
// costs time linear in the text and the number of values.
#ifndef VORLANE_MODEL_VALUEEXTRACTOR_H
#define VORLANE_MODEL_VALUEEXTRACTOR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Keyword that stands for the beginning of the file.
constexpr const char* VOR_NULL_KEYWORD = "VOR_NULL";

class ValueExtractor {
 public:
  // A one-node list. quit: a failed extraction is to end the run; fillVal:
  // the value a failed extraction delivers. user, when given, names what
  // first needed the file (e.g. "observation obs1") for the missing-file
  // message. modelOutput: the file is one the model writes, removed before
  // each model run (see FileNamesInUse).
  ValueExtractor(const char* fileName, bool quit, double fillVal, const char* user = nullptr,
                 bool modelOutput = true);
  ~ValueExtractor();
  ValueExtractor(const ValueExtractor&) = delete;
  ValueExtractor& operator=(const ValueExtractor&) = delete;

  void Destroy();

  // Appends a node for the file unless some node already holds exactly this
  // name; the new node copies the head's quit flag, fill value and
  // model-output flag.
  void Insert(const char* fileName, const char* user = nullptr);

  // Reads every file of the list, in list order. A missing or unreadable file
  // ends the run whatever the quit flag says.
  void ReadOutputFiles();
  // Reads this node's file alone.
  void FileToString();

  // Extracts from the node holding fileName. True when a value was found, or
  // when the extraction failed and the quit flag is off; the value (or the
  // fill value) is stored through result.
  bool ExtractValue(const char* fileName, const char* keyword, int line, int column, char token,
                    double* result);
  // The same extraction on this node's own text.
  bool ExtractValue(const char* keyword, int line, int column, char token, double* result);

  // The node holding that name, or null.
  ValueExtractor* GetByName(const char* fileName);

  const char* GetFileName() const { return m_FileName.c_str(); }

  // The distinct names of the model output files that the living extractors
  // read, so that they can be removed before the model runs.
  static std::vector<std::string> FileNamesInUse();

 private:
  // Finds the value text; false (with the message logged) on failure.
  bool FindValueText(const char* keyword, int line, int column, char token, std::string& value);
  // Builds the index of the text read last, once per pass.
  void IndexText();
  // Finds the first occurrence of every keyword of earlier passes in one
  // scan of the text per keyword length, when there are many of them.
  void FindKnownKeywords(const char* text, int len);
  void PlanKeywordScan();

  // Where a keyword first occurs in the text of pass m_Pass (-1: nowhere);
  // an entry of an older pass is out of date.
  struct KeywordPos {
    int pos = -1;
    unsigned pass = 0;
  };
  // The keywords of one length, looked for together by rolling hash.
  struct ScanGroup {
    size_t width = 0;
    uint64_t power = 1;  // the hash base to the power width - 1
    std::vector<uint64_t> filter;
    std::unordered_map<uint64_t, std::vector<std::pair<const std::string*, KeywordPos*>>> wanted;
    size_t count = 0;
  };

  std::string m_FileName;
  // Text of the file with a terminating zero byte; its size is the capacity,
  // which grows to fit a larger file and never shrinks.
  std::vector<char> m_Text;
  // Number of characters read at the last pass (without the terminator).
  int m_TextLen = 0;
  // Index of the text up to its first zero byte, valid while m_bIndexed.
  bool m_bIndexed = false;
  std::vector<int> m_LineStarts;
  int m_MaxLineSize = 1;
  // Every keyword asked for so far; the map's nodes never move, so the scan
  // plan may point into it.
  std::unordered_map<std::string, KeywordPos> m_Keywords;
  unsigned m_Pass = 1;
  std::vector<ScanGroup> m_Plan;
  bool m_bPlanStale = true;
  // Work buffer for one field; one line always fits.
  std::vector<char> m_Field;
  bool m_bRegistered = false;
  bool m_bQuit;
  double m_FillVal;
  std::string m_User;
  bool m_bModelOutput;
  std::unique_ptr<ValueExtractor> m_pNext;
};

// Whole number of a recipe word, saturated to the 32-bit range; 0 when not a
// number.
int RecipeWordToInt(const char* word);
// The line or column number of a recipe in the input file: a whole number of
// at least atLeast (a line is counted down from the keyword's line, a column
// from 1); anything else ends the run on every process naming subject and
// the word.
int RecipeNumber(const char* word, const char* subject, int atLeast);

// Reads the file name, keyword, line and column words of an extraction recipe
// from text + pos into buffers of the given size. fileItem is the file's item
// number among numItems of the line, for the missing-item message; file,
// keyword and line must each be followed by more text. Returns the position
// after the column word, or -1 when the column ends the line.
int ExtractRecipe(const char* text, int pos, int fileItem, int numItems, const char* caller,
                  char* file, char* keyword, char* lineWord, char* colWord, size_t size);

// Logs the recipe of a value that could not be extracted; what names the kind
// of value (e.g. "observation").
void LogRecipeFailure(const char* what, const char* name, const char* file, int line, int column,
                      const char* keyword, char token);

#endif
