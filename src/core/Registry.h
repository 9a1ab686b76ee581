// Registration of the process's running model, algorithm and statistics
// object, and the run-wide values the programs hand to the model.
#ifndef VORLANE_CORE_REGISTRY_H
#define VORLANE_CORE_REGISTRY_H

class ModelABC;
class AlgorithmABC;
class ResidualWriterABC;

// Capacity of the residual-file prefix buffer (at most 999 characters kept).
constexpr int ITER_RES_PREFIX_SIZE = 1000;

void RegisterModelPtr(ModelABC* model);
void RegisterAlgPtr(AlgorithmABC* algorithm);
void RegisterStatsPtr(ResidualWriterABC* stats);

// Clear the registration when it is the given object (called when an object
// is destroyed); an object that is not the registered one changes nothing.
void UnregisterModelPtr(const ModelABC* model);
void UnregisterAlgPtr(const AlgorithmABC* algorithm);
void UnregisterStatsPtr(const ResidualWriterABC* stats);

ModelABC* GetRegisteredModelPtr();
AlgorithmABC* GetRegisteredAlgPtr();
ResidualWriterABC* GetRegisteredStatsPtr();

int GetNumDigitsOfPrecision();
double RunModel();
void SaveModel(int process);

void SetObjFuncThreshold(double threshold);
double GetObjFuncThreshold();
void SetTrialNumber(int trial);
int GetTrialNumber();

void SetIterationResidualsPrefix(const char* prefix, int trial);
const char* GetIterationResidualsPrefix();
void WriteIterationResiduals();

// Used by the fatal exit: deletes the registered algorithm, then the
// registered model, clearing each registration before the deletion.
void DeleteRegisteredObjects();

#endif
