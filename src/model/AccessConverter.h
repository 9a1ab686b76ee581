// Converter for Access databases, through the connection layer.
#ifndef VORLANE_MODEL_ACCESSCONVERTER_H
#define VORLANE_MODEL_ACCESSCONVERTER_H

#include "core/DatabaseABC.h"
#include "core/TextSize.h"

// Holds one conversion as fixed-size text buffers plus a link to a further DatabaseABC object, so
// that several conversion lines can form a chain walked with GetNext. IsEmpty starts out true, the
// state in which ReadConverterChain hands a head its first line instead of appending a new object.
class AccessConverter : public DatabaseABC {
 public:
  AccessConverter();
  ~AccessConverter() override;
  AccessConverter(const AccessConverter&) = delete;
  AccessConverter& operator=(const AccessConverter&) = delete;

  void Destroy() override;
  bool ReadFromFile() override;
  void InsertDbase(DatabaseABC* converter) override;
  DatabaseABC* GetNext() override { return m_pNext; }
  bool WriteParameter(const char* name, const char* value) override;
  void ReadResponse() override;
  void DeleteASCIIFile() override;

  // Fills this converter from the words after the kind word of a line.
  void Initialize(const char* line);
  void CreateConnectionString();
  // The stand-alone conversion of the text-conversion program.
  void Convert();

  bool IsEmpty() const { return m_bEmpty; }
  // Points into this object's own buffer, as the other text getters do, so it is valid only while
  // the object lives.
  const char* GetConnectionString() const { return m_ConnectionString; }
  const char* GetOperation() const { return m_Operation; }
  const char* GetDatabaseFile() const { return m_DbaseFile; }
  // The caller keeps i within 0 to 3.
  const char* GetLocator(int i) const { return m_Locators[i]; }
  const char* GetWriteName() const { return m_WriteName; }
  const char* GetReadName() const { return m_ReadName; }

 private:
  void Clear();

  DatabaseABC* m_pNext = nullptr;
  bool m_bEmpty = true;
  char m_ConnectionString[TEXT_SIZE];
  char m_Operation[TEXT_SIZE];
  char m_DbaseFile[TEXT_SIZE];
  char m_Locators[4][TEXT_SIZE];
  char m_WriteName[TEXT_SIZE];
  char m_ReadName[TEXT_SIZE];
};

#endif
