/*
 * Keeps one current model, algorithm and statistics object for the process, so code without a
 * reference to them can run the model, save its best result or write residuals. Callers register
 * objects first; with none registered, the forwarding calls return a fallback or do nothing.
 * Registering only stores the pointer, yet DeleteRegisteredObjects deletes the algorithm and the
 * model, so both must then be heap objects that nobody else deletes afterwards.
 */
#include "core/Registry.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ResidualWriterABC.h"

namespace {
ModelABC* m_pModelReg = nullptr;
AlgorithmABC* m_pAlgReg = nullptr;
ResidualWriterABC* m_pStatsReg = nullptr;
double gObjFuncThreshold = std::numeric_limits<double>::infinity();
int gTrialNumber = 0;
std::string m_pIterResPrefix;

// Cuts the prefix to 999 characters, leaving room for the terminator within ITER_RES_PREFIX_SIZE.
void KeepPrefixBounded() {
  if (m_pIterResPrefix.size() > ITER_RES_PREFIX_SIZE - 1)
    m_pIterResPrefix.resize(ITER_RES_PREFIX_SIZE - 1);
}
}  // namespace

void RegisterModelPtr(ModelABC* model) {
  m_pModelReg = model;
  // A new model starts without the prefix built up for the previous one.
  m_pIterResPrefix.clear();
}

void RegisterAlgPtr(AlgorithmABC* algorithm) { m_pAlgReg = algorithm; }

void RegisterStatsPtr(ResidualWriterABC* stats) { m_pStatsReg = stats; }

void UnregisterModelPtr(const ModelABC* model) {
  // The comparison matters when a replacement is registered before the old object is destroyed:
  // the late call must not drop the new one.
  if ((model != nullptr) && (model == m_pModelReg)) m_pModelReg = nullptr;
}

void UnregisterAlgPtr(const AlgorithmABC* algorithm) {
  if ((algorithm != nullptr) && (algorithm == m_pAlgReg)) m_pAlgReg = nullptr;
}

void UnregisterStatsPtr(const ResidualWriterABC* stats) {
  if ((stats != nullptr) && (stats == m_pStatsReg)) m_pStatsReg = nullptr;
}

ModelABC* GetRegisteredModelPtr() { return m_pModelReg; }
AlgorithmABC* GetRegisteredAlgPtr() { return m_pAlgReg; }
ResidualWriterABC* GetRegisteredStatsPtr() { return m_pStatsReg; }

int GetNumDigitsOfPrecision() {
  if (m_pModelReg == nullptr) return 6;
  return m_pModelReg->GetNumDigitsOfPrecision();
}

double RunModel() {
  // Infinity loses every less-than comparison with a finite result, so a missing model cannot pass
  // for an improvement.
  if (m_pModelReg == nullptr) return std::numeric_limits<double>::infinity();
  return m_pModelReg->Execute();
}

void SaveModel(int process) {
  if (m_pModelReg != nullptr) m_pModelReg->SaveBest(process);
}

void SetObjFuncThreshold(double threshold) { gObjFuncThreshold = threshold; }
double GetObjFuncThreshold() { return gObjFuncThreshold; }
void SetTrialNumber(int trial) { gTrialNumber = trial; }
int GetTrialNumber() { return gTrialNumber; }

// A given prefix replaces the text, while null appends the trial: "run" with trial 7 becomes
// "run_T007", and a further null call with trial 8 gives "run_T007_T008".
void SetIterationResidualsPrefix(const char* prefix, int trial) {
  if (prefix != nullptr) {
    m_pIterResPrefix = prefix;
  } else {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "_T%03d", trial);
    m_pIterResPrefix += suffix;
  }
  KeepPrefixBounded();
}

// The pointer stays valid only until the prefix is next changed.
const char* GetIterationResidualsPrefix() { return m_pIterResPrefix.c_str(); }

void WriteIterationResiduals() {
  if ((m_pStatsReg == nullptr) || (m_pModelReg == nullptr) || (m_pAlgReg == nullptr)) return;
  // The statistics object takes a writable prefix; hand it a copy.
  std::vector<char> prefix(m_pIterResPrefix.begin(), m_pIterResPrefix.end());
  prefix.push_back('\0');
  m_pStatsReg->WriteResiduals(m_pAlgReg->GetCurrentIteration(), prefix.data());
}

void DeleteRegisteredObjects() {
  // Each registration is cleared before the deletion, and the model is read
  // only after the algorithm is gone, in case the algorithm deleted it.
  AlgorithmABC* algorithm = m_pAlgReg;
  // With the pointer already null, an unregister call from the destructor changes nothing, and a
  // second call of this function cannot delete the object again.
  m_pAlgReg = nullptr;
  delete algorithm;
  ModelABC* model = m_pModelReg;
  m_pModelReg = nullptr;
  delete model;
}
