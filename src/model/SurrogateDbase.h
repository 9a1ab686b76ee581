// A fixed-size store of evaluated parameter sets, each tagged with the model
// that produced it, its objective value and its relative run time: counts,
// best entries, nearest-neighbour and inverse-distance estimates, points for
// the interpolator, and the exchange of entries between processes.
#ifndef VORLANE_MODEL_SURROGATEDBASE_H
#define VORLANE_MODEL_SURROGATEDBASE_H

#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/PointND.h"

class ParameterGroup;

struct DBASE_ENTRY_STRUCT {
  int model;       // -1 while the slot is empty
  int insertion;   // insertion count when the entry was written
  double runTime;  // 0 while empty, at least 1 once written
  double value;    // objective value; the largest double while empty
  double* params;  // parameter-count values, owned by the store
};

class SurrogateDbase {
 public:
  SurrogateDbase(int capacity, int numParams, int numModels);
  ~SurrogateDbase();
  SurrogateDbase(const SurrogateDbase&) = delete;
  SurrogateDbase& operator=(const SurrogateDbase&) = delete;

  void Destroy();
  // Stores the group's current values for the model unless that exact set is
  // already stored for it. A full store replaces by policy: 0 cyclic, 2 the
  // model's worst slot, 1 and any other the model's oldest.
  void Insert(ParameterGroup* group, double value, int model, double runTime, int policy);
  // The model's mean run time divided by the largest mean of all models.
  double GetRelativeRunTime(int model);
  int GetNumStoredEvals(int model) const;
  // Points of the model's stored slots (coordinates shared with the store);
  // the caller provides room for GetNumStoredEvals(model) points.
  int LoadBasis(int model, POINT_ND_STRUCT* points);
  // Collective: every process's entries (or its best entry per model) are
  // inserted by every other process; the group holds the last received set.
  void BcastEntries(ParameterGroup* group, int policy);
  void BcastBestEntries(ParameterGroup* group, int policy);
  // Parameters of the best stored slot; null when the store is empty.
  double* GetBestEntry();
  // The model's best stored slot; null when it has none.
  DBASE_ENTRY_STRUCT* GetBestEntry(int model);
  // Objective of the model's slot nearest the point; 0 without slots.
  double GetNearestNeighbor(int model, const double* point);
  // Inverse-distance estimate of the objective at the point; 0 without slots.
  double InvDistWSSE(int model, const double* point);
  void Write(FILE* /*file*/) {}

  int GetNumStored() const { return (m_Count < m_Capacity) ? m_Count : m_Capacity; }
  const DBASE_ENTRY_STRUCT& GetEntry(int slot) const {
    return m_Entries[static_cast<size_t>(slot)];
  }

 private:
  double Distance(const double* a, const double* b) const;
  // Writes a received set into the group and inserts it.
  void Receive(ParameterGroup* group, const std::vector<double>& buffer, int policy);
  void Fill(std::vector<double>& buffer, const DBASE_ENTRY_STRUCT& entry) const;

  std::vector<DBASE_ENTRY_STRUCT> m_Entries;
  std::vector<std::vector<double>> m_Params;
  int m_Count = 0;
  int m_Capacity = 0;
  int m_NumParams = 0;
  int m_NumModels = 0;
  std::vector<double> m_MeanRunTimes;
  bool m_bDestroyed = false;
};

#endif
