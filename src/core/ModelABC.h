// Abstract interface through which every program drives a model.
#ifndef VORLANE_CORE_MODELABC_H
#define VORLANE_CORE_MODELABC_H

#include <cstdio>

#include "core/Registry.h"

class ObservationGroup;
class ParameterGroup;
class ObjectiveFunction;

// Objective kinds returned by GetObjFuncId().
constexpr int OBJ_FUNC_WSSE = 0;
constexpr int OBJ_FUNC_SAWE = 1;
constexpr int OBJ_FUNC_USER = 2;
constexpr int OBJ_FUNC_PATO = 3;
constexpr int OBJ_FUNC_GCOP = 4;

// Telescoping strategies returned by GetTelescopingStrategy().
constexpr int TS_NONE = 0;
constexpr int TS_DCV = 1;
constexpr int TS_CVE = 2;
constexpr int TS_LIN = 3;
constexpr int TS_VEX = 4;
constexpr int TS_PVX = 5;

class ModelABC {
 public:
  // A deleted model must not stay registered: a later fatal exit would
  // delete it a second time.
  virtual ~ModelABC() { UnregisterModelPtr(this); }
  virtual void Destroy() = 0;
  virtual ObservationGroup* GetObsGroupPtr() = 0;
  virtual ParameterGroup* GetParamGroupPtr() = 0;
  virtual ObjectiveFunction* GetObjFuncPtr() = 0;
  virtual double GetObjFuncVal() = 0;
  virtual void SetObjFuncVal(double value) = 0;
  virtual int GetCounter() = 0;
  virtual int GetObjFuncId() = 0;
  virtual const char* GetObjFuncStr() = 0;
  virtual const char* GetModelStr() = 0;
  virtual double Execute() = 0;
  virtual void Execute(double* values, int count) = 0;
  virtual void SaveBest(int rank) = 0;
  virtual void Write(double value) = 0;
  virtual void WriteMetrics(FILE* file) = 0;
  virtual void Bookkeep(bool final) = 0;
  virtual int GetNumDigitsOfPrecision() = 0;
  virtual int GetTelescopingStrategy() = 0;
  virtual void PerformParameterCorrections() = 0;
  virtual bool CheckWarmStart() = 0;
};

#endif
