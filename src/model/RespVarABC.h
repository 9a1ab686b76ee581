// A named model output that other parts of the system compute with: read
// from an output file after every run (ResponseVar) or derived from other
// response variables. Holders only ever see this interface.
#ifndef VORLANE_MODEL_RESPVARABC_H
#define VORLANE_MODEL_RESPVARABC_H

#include <cstdio>

class RespVarABC {
 public:
  virtual ~RespVarABC() = default;
  virtual void Destroy() = 0;
  // Write modes: 1 values in scientific notation, 2 in fixed notation,
  // 3 column headers; what the other modes write depends on the kind.
  virtual void Write(FILE* file, int mode) = 0;
  virtual double GetInitialVal() const = 0;
  virtual double GetCurrentVal() const = 0;
  // Returns the value now held.
  virtual double SetCurrentVal(double value) = 0;
  virtual const char* GetName() const = 0;
};

#endif
