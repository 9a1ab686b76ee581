// Abstract interface of every search and sampling program.
#ifndef VORLANE_CORE_ALGORITHMABC_H
#define VORLANE_CORE_ALGORITHMABC_H

#include <cstdio>

#include "core/Exception.h"
#include "core/Registry.h"

class AlgorithmABC {
 public:
  // A deleted algorithm must not stay registered: a later fatal exit would
  // delete it a second time.
  virtual ~AlgorithmABC() {
    DBG_PRINT("AlgorithmABC::DTOR");
    UnregisterAlgPtr(this);
  }
  virtual void Destroy() = 0;
  virtual void Optimize() = 0;
  virtual void Calibrate() = 0;
  virtual void WriteMetrics(FILE* file) = 0;
  virtual void WarmStart() = 0;
  virtual int GetCurrentIteration() = 0;
  // Whether a warm start resumes what an earlier run left. A program that
  // cannot says so and starts afresh, numbering its runs on from the record.
  virtual bool ResumesOnWarmStart() const { return true; }
};

#endif
