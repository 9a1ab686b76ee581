// Converters that move single values between the system and a database file:
// write lines take a parameter's value text into the database before the model
// runs, read lines leave a text export of it after the run. The converters of
// one run form a singly linked chain whose head owns the rest.
#ifndef VORLANE_CORE_DATABASEABC_H
#define VORLANE_CORE_DATABASEABC_H

#include <functional>
#include <string>

#include "core/KeywordTable.h"

class DatabaseABC {
 public:
  virtual ~DatabaseABC() = default;
  // Destroys and frees the converters after this one.
  virtual void Destroy() = 0;
  // Reads the conversion lines of this kind into this converter and new ones
  // appended to the chain; true when at least one line of the kind exists.
  virtual bool ReadFromFile() = 0;
  virtual void InsertDbase(DatabaseABC* converter) = 0;
  virtual DatabaseABC* GetNext() = 0;
  // True when this converter took the value.
  virtual bool WriteParameter(const char* name, const char* value) = 0;
  virtual void ReadResponse() = 0;
  virtual void DeleteASCIIFile() = 0;
};

// The text export of a database file: the name up to its last "." followed by
// ".txt" ("flow.mdb" gives "flow.txt", a name without "." gets ".txt" added).
std::string DbaseTextFileName(const char* databaseFile);

// BeginTypeConversion ... EndTypeConversion: one conversion per line, its
// first word the kind ("Access", "NetCDF"); the words are names, no numbers.
const SectionMarkers& TypeConversionSections();

// Calls fill with the rest of every line of the BeginTypeConversion section of
// the main input file whose first word begins with the kind's six characters;
// every other line is logged as "Unsupported database type" and skipped.
// Returns false when the input file has no such section. where names the
// caller in the open-failure message.
bool ReadConversionLines(const char* kind, const char* where,
                         const std::function<void(const char* rest)>& fill);

#endif
