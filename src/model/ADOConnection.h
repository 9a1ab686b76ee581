// The connection layer of the Access converter. It changes no database and
// produces no text export in this system: the converter hands it the
// connection string, the four locator words in order, and the value text
// (write) or the read name and database file name (read).
#ifndef VORLANE_MODEL_ADOCONNECTION_H
#define VORLANE_MODEL_ADOCONNECTION_H

class ADOConnection {
 public:
  explicit ADOConnection(const char* connectionString);
  void Read(const char* locator1, const char* locator2, const char* locator3, const char* locator4,
            const char* readName, const char* databaseFile);
  void Write(const char* locator1, const char* locator2, const char* locator3, const char* locator4,
             const char* value);
};

#endif
