/*
 * Keeps a bounded store of evaluated points, tagged by model, and estimates a model's objective at
 * new points from them. Insert skips points the model already has and, once the store is full,
 * overwrites a slot chosen by the policy; the queries scan the stored slots and filter by model.
 * The broadcast methods exchange entries between MPI processes by packing them into a flat buffer
 * that the receivers feed back through Insert. Entries point into a separate parameter array, so
 * pointers handed out are views of the store and not copies.
 */
#include "model/SurrogateDbase.h"

#include <mpi.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/Exception.h"
#include "core/Processes.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

namespace {
// Distances at or below this are the same point.
constexpr double kSamePoint = 1e-10;
// The full-store warning is logged once per process.
bool m_bFullLogged = false;
}  // namespace

// Negative sizes are taken as 0, and a store of capacity 0 ignores inserts.
SurrogateDbase::SurrogateDbase(int capacity, int numParams, int numModels)
    : m_Capacity(capacity > 0 ? capacity : 0),
      m_NumParams(numParams > 0 ? numParams : 0),
      m_NumModels(numModels > 0 ? numModels : 0) {
  // The extra element gives a row storage even when there are no parameters.
  m_Params.assign(static_cast<size_t>(m_Capacity),
                  std::vector<double>(static_cast<size_t>(m_NumParams) + 1, 0.0));
  m_Entries.resize(static_cast<size_t>(m_Capacity));
  for (size_t i = 0; i < m_Entries.size(); i++) {
    // The entry keeps a raw pointer to its row, so m_Params must not be resized while entries are
    // in use.
    m_Entries[i] = {-1, 0, 0.0, DBL_MAX, m_Params[i].data()};
  }
  m_MeanRunTimes.assign(static_cast<size_t>(m_NumModels), 0.0);
  IncCtorCount();
}

SurrogateDbase::~SurrogateDbase() { Destroy(); }

void SurrogateDbase::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Entries.clear();
  m_Params.clear();
  m_MeanRunTimes.clear();
  IncDtorCount();
}

// Plain Euclidean distance without scaling, so a parameter with a large range dominates it.
double SurrogateDbase::Distance(const double* a, const double* b) const {
  double sum = 0.0;
  for (int i = 0; i < m_NumParams; i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// Takes the point from the group's current estimated values, not from an argument. Policy 0
// overwrites cyclically, 2 replaces the model's entry with the highest value, and any other policy
// its oldest one; the policy matters only once the store is full.
void SurrogateDbase::Insert(ParameterGroup* group, double value, int model, double runTime,
                            int policy) {
  if (m_Capacity == 0) return;
  std::vector<double> current(static_cast<size_t>(m_NumParams), 0.0);
  for (int i = 0; i < m_NumParams; i++)
    current[static_cast<size_t>(i)] = group->GetParamPtr(i)->GetEstVal();

  // The model's worst and oldest entries; a point already stored is not stored again.
  int worst = -1;
  int oldest = -1;
  for (int s = 0; s < GetNumStored(); s++) {
    const DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (entry.model != model) continue;
    if (worst < 0 || entry.value > m_Entries[static_cast<size_t>(worst)].value) worst = s;
    // The insertion number is the value of m_Count when the entry was stored, so the smallest one
    // is the oldest.
    if (oldest < 0 || entry.insertion < m_Entries[static_cast<size_t>(oldest)].insertion)
      oldest = s;
    bool same = true;
    // Exact comparison: a point that differs in the last bit is stored as a new one.
    for (int i = 0; i < m_NumParams && same; i++)
      same = (entry.params[i] == current[static_cast<size_t>(i)]);
    if (same) return;
  }

  // A model without a slot in a full store takes the cyclic slot.
  int slot = m_Count % m_Capacity;
  // m_Count keeps growing past the capacity: with 5 slots and a count of 7, the cyclic slot is 2.
  if (m_Count >= m_Capacity && policy != 0) {
    const int chosen = (policy == 2) ? worst : oldest;
    if (chosen >= 0) slot = chosen;
  }

  DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(slot)];
  for (int i = 0; i < m_NumParams; i++) entry.params[i] = current[static_cast<size_t>(i)];
  entry.insertion = m_Count;
  entry.value = value;
  entry.model = model;
  // The floor of 1 keeps the mean run time of a model with entries above zero, which
  // GetRelativeRunTime needs for its divisor.
  entry.runTime = (runTime < 1.0) ? 1.0 : runTime;

  m_Count++;
  // Tested after the increment, so the message comes with the insert that fills the last slot.
  if (m_Count >= m_Capacity && !m_bFullLogged) {
    m_bFullLogged = true;
    LogError(ERR_ARR_BNDS,
             "SurrogateDbase::Insert() --> database not large enough to store all model "
             "evaluations");
  }
}

// Recomputes the means of all models on each call and divides by the largest: means of 10 and 40
// give 0.25 for the first model. An unknown model or an empty store gives 0.
double SurrogateDbase::GetRelativeRunTime(int model) {
  double largest = 0.0;
  for (int j = 0; j < m_NumModels; j++) {
    double sum = 0.0;
    int n = 0;
    for (int s = 0; s < GetNumStored(); s++) {
      if (m_Entries[static_cast<size_t>(s)].model != j) continue;
      sum += m_Entries[static_cast<size_t>(s)].runTime;
      n++;
    }
    // A model without slots has a mean of 0 and never is the largest.
    m_MeanRunTimes[static_cast<size_t>(j)] = (n > 0) ? sum / n : 0.0;
    if (m_MeanRunTimes[static_cast<size_t>(j)] > largest)
      largest = m_MeanRunTimes[static_cast<size_t>(j)];
  }
  if (model < 0 || model >= m_NumModels || largest <= 0.0) return 0.0;
  return m_MeanRunTimes[static_cast<size_t>(model)] / largest;
}

int SurrogateDbase::GetNumStoredEvals(int model) const {
  int n = 0;
  for (int s = 0; s < GetNumStored(); s++) {
    if (m_Entries[static_cast<size_t>(s)].model == model) n++;
  }
  return n;
}

// The caller must provide room for GetNumStoredEvals(model) points. The coordinates point into the
// store, so a later Insert that overwrites a slot changes them, and Destroy() leaves them
// dangling.
int SurrogateDbase::LoadBasis(int model, POINT_ND_STRUCT* points) {
  int n = 0;
  for (int s = 0; s < GetNumStored(); s++) {
    const DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (entry.model != model) continue;
    points[n].dimension = m_NumParams;
    points[n].value = entry.value;
    points[n].coordinates = entry.params;
    n++;
  }
  return n;
}

// Compares across all models; on equal values the lowest slot wins. The result points into the
// store and is null when nothing is stored.
double* SurrogateDbase::GetBestEntry() {
  DBASE_ENTRY_STRUCT* best = nullptr;
  for (int s = 0; s < GetNumStored(); s++) {
    DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (best == nullptr || entry.value < best->value) best = &entry;
  }
  return (best != nullptr) ? best->params : nullptr;
}

DBASE_ENTRY_STRUCT* SurrogateDbase::GetBestEntry(int model) {
  DBASE_ENTRY_STRUCT* best = nullptr;
  for (int s = 0; s < GetNumStored(); s++) {
    DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (entry.model != model) continue;
    if (best == nullptr || entry.value < best->value) best = &entry;
  }
  return best;
}

// Returns the value of the closest entry, not its distance. A model without entries gives 0, which
// looks the same as a stored value of 0.
double SurrogateDbase::GetNearestNeighbor(int model, const double* point) {
  const DBASE_ENTRY_STRUCT* nearest = nullptr;
  double nearestDist = 0.0;
  for (int s = 0; s < GetNumStored(); s++) {
    const DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (entry.model != model) continue;
    const double d = Distance(entry.params, point);
    if (nearest == nullptr || d < nearestDist) {
      nearest = &entry;
      nearestDist = d;
    }
  }
  return (nearest != nullptr) ? nearest->value : 0.0;
}

// Weighted mean of the model's values with weights 1/distance, leaving out distant entries.
// Distances 1, 2 and 20 give weights 1, 0.5 and 0.05 with total 1.55; the threshold of 0.155 drops
// the third, and the first two are divided by 1.5.
double SurrogateDbase::InvDistWSSE(int model, const double* point) {
  // Inverse distances to the model's entries; a stored point answers for itself.
  std::vector<double> inv;
  std::vector<double> values;
  double total = 0.0;
  for (int s = 0; s < GetNumStored(); s++) {
    const DBASE_ENTRY_STRUCT& entry = m_Entries[static_cast<size_t>(s)];
    if (entry.model != model) continue;
    const double d = Distance(entry.params, point);
    // Returning here also keeps the division below away from a zero distance.
    if (d <= kSamePoint) return entry.value;
    inv.push_back(1.0 / d);
    values.push_back(entry.value);
    total += 1.0 / d;
  }
  // Only entries of at least a tenth of the total weight count, unless none does.
  double threshold = 0.1 * total;
  double kept = 0.0;
  for (double w : inv) {
    if (w >= threshold) kept += w;
  }
  double divisor = kept;
  // Twenty equally distant entries hold 5 percent each, so none reaches the threshold; then all
  // count and the full total is the divisor. Without entries the loop below does not run and the
  // result is 0.
  if (kept <= kSamePoint) {
    threshold = 0.0;
    divisor = total;
  }
  double estimate = 0.0;
  for (size_t i = 0; i < inv.size(); i++) {
    if (inv[i] >= threshold) estimate += values[i] * inv[i] / divisor;
  }
  return estimate;
}

// Buffer layout, shared with Receive: the parameters, then value, model and run time, m_NumParams
// + 3 numbers in all. The insertion number is not sent; the receiver assigns its own.
void SurrogateDbase::Fill(std::vector<double>& buffer, const DBASE_ENTRY_STRUCT& entry) const {
  const size_t np = static_cast<size_t>(m_NumParams);
  for (size_t i = 0; i < np; i++) buffer[i] = entry.params[i];
  buffer[np] = entry.value;
  buffer[np + 1] = entry.model;
  buffer[np + 2] = entry.runTime;
}

void SurrogateDbase::Receive(ParameterGroup* group, const std::vector<double>& buffer, int policy) {
  const size_t np = static_cast<size_t>(m_NumParams);
  const int model = static_cast<int>(buffer[np + 1]);
  // A process without a slot of the model sends none.
  if (model < 0) return;
  // Insert reads the point from the group, so it has to be written there first. The group's former
  // values are lost; a caller that still needs them must restore them.
  group->WriteParams(buffer.data());
  Insert(group, buffer[np], model, buffer[np + 2], policy);
}

// Collective: all processes must call it together and with the same number of parameters, or the
// broadcasts do not match.
void SurrogateDbase::BcastEntries(ParameterGroup* group, int policy) {
  const int size = NumProcesses();
  if (size <= 1) return;
  const int rank = ProcessNumber();
  // Counted before the first exchange, so entries appended from other processes are not sent on
  // again.
  const int stored = GetNumStored();
  std::vector<double> buffer(static_cast<size_t>(m_NumParams) + 3, 0.0);
  for (int root = 0; root < size; root++) {
    int k = stored;
    MPI_Bcast(&k, 1, MPI_INT, root, MPI_COMM_WORLD);
    for (int s = 0; s < k; s++) {
      if (rank == root) Fill(buffer, m_Entries[static_cast<size_t>(s)]);
      MPI_Bcast(buffer.data(), m_NumParams + 3, MPI_DOUBLE, root, MPI_COMM_WORLD);
      if (rank != root) Receive(group, buffer, policy);
    }
  }
}

// Collective like BcastEntries, but sends one message per process and model, so the number of
// models must agree as well.
void SurrogateDbase::BcastBestEntries(ParameterGroup* group, int policy) {
  const int size = NumProcesses();
  if (size <= 1) return;
  const int rank = ProcessNumber();
  const size_t np = static_cast<size_t>(m_NumParams);
  std::vector<double> buffer(np + 3, 0.0);
  for (int root = 0; root < size; root++) {
    for (int j = 0; j < m_NumModels; j++) {
      if (rank == root) {
        const DBASE_ENTRY_STRUCT* best = GetBestEntry(j);
        if (best != nullptr) {
          Fill(buffer, *best);
        } else {
          buffer.assign(np + 3, 0.0);
          // The broadcast must take place even without an entry, because the other processes wait
          // for it; model -1 tells Receive to ignore it.
          buffer[np + 1] = -1.0;
        }
      }
      MPI_Bcast(buffer.data(), m_NumParams + 3, MPI_DOUBLE, root, MPI_COMM_WORLD);
      if (rank != root) Receive(group, buffer, policy);
    }
  }
}
