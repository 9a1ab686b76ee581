// Converter for NetCDF files, through the outside command-line tools text2nc
// (a value into a variable's entry) and nc2text (an entry into the text
// export).
#ifndef VORLANE_MODEL_NETCDFCONVERTER_H
#define VORLANE_MODEL_NETCDFCONVERTER_H

#include <string>

#include "core/DatabaseABC.h"
#include "core/TextSize.h"

class NetCDFConverter : public DatabaseABC {
 public:
  NetCDFConverter();
  ~NetCDFConverter() override;
  NetCDFConverter(const NetCDFConverter&) = delete;
  NetCDFConverter& operator=(const NetCDFConverter&) = delete;

  void Destroy() override;
  bool ReadFromFile() override;
  void InsertDbase(DatabaseABC* converter) override;
  DatabaseABC* GetNext() override { return m_pNext; }
  bool WriteParameter(const char* name, const char* value) override;
  void ReadResponse() override;
  void DeleteASCIIFile() override;

  // Fills this converter from the words after the kind word of a line.
  void Initialize(const char* line);

  // The command lines a write of value and a read run.
  std::string WriteCommand(const char* value) const;
  std::string ReadCommand() const;

  bool IsEmpty() const { return m_bEmpty; }
  const char* GetOperation() const { return m_Operation; }
  const char* GetFileName() const { return m_FileName; }
  const char* GetVariable() const { return m_Variable; }
  const char* GetIndex() const { return m_Index; }
  const char* GetWriteName() const { return m_WriteName; }
  const char* GetReadName() const { return m_ReadName; }

 private:
  void Clear();
  // The variable's entry, "variable[index]".
  std::string Entry() const;

  DatabaseABC* m_pNext = nullptr;
  bool m_bEmpty = true;
  char m_Command[TEXT_SIZE];  // kept empty: commands are built per call
  char m_Operation[TEXT_SIZE];
  char m_FileName[TEXT_SIZE];
  char m_Variable[TEXT_SIZE];
  char m_Index[TEXT_SIZE];
  char m_WriteName[TEXT_SIZE];
  char m_ReadName[TEXT_SIZE];
};

#endif
