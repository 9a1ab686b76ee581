#include "model/ADOConnection.h"

ADOConnection::ADOConnection(const char* /*connectionString*/) {}

void ADOConnection::Read(const char* /*locator1*/, const char* /*locator2*/,
                         const char* /*locator3*/, const char* /*locator4*/,
                         const char* /*readName*/, const char* /*databaseFile*/) {}

void ADOConnection::Write(const char* /*locator1*/, const char* /*locator2*/,
                          const char* /*locator3*/, const char* /*locator4*/,
                          const char* /*value*/) {}
