// All observations of a run, read from the BeginObservations section, with the
// one value extractor that reads their output files after each model run.
// Observations also form groups by name; in multi-objective programs each
// group is one objective.
#ifndef VORLANE_MODEL_OBSERVATIONGROUP_H
#define VORLANE_MODEL_OBSERVATIONGROUP_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/KeywordTable.h"
#include "model/Observation.h"
#include "model/ValueExtractor.h"

// What a failed extraction does: the whole file's keyword OnObsError.
struct ObsErrorSettings {
  // Without an OnObsError line a failed extraction ends the run; a line that
  // holds "quit" (any capitals) keeps that, any other gives the value behind
  // the keyword (0 when none follows).
  bool m_bQuit = true;
  double m_FillVal = 0.0;

  static KeywordTable Keywords(ObsErrorSettings* s);
};

class ObservationGroup : public ObsErrorSettings {
 public:
  // BeginObservations ... EndObservations: one observation per line, its
  // numbers checked where they are read.
  static const SectionMarkers& Sections();

  // Reads the section from the file named by GetInFileName().
  ObservationGroup();
  // Copy for a surrogate model whose computed values come from other files.
  ObservationGroup(ObservationGroup* source, const char* fileName);
  ~ObservationGroup();
  ObservationGroup(const ObservationGroup&) = delete;
  ObservationGroup& operator=(const ObservationGroup&) = delete;

  void Destroy();

  // Reads the BeginObservations section; returns the number of groups.
  int InitFromFile(const char* fileName);

  // Reads the output files once and sets every computed value. Under the quit
  // setting a failed extraction ends the run after reporting the recipe.
  void ExtractVals();

  int GetNumObs() const { return m_NumObs; }
  // Number of distinct group names, counted on first demand.
  int GetNumGroups();
  // Name of the i-th distinct group in order of first appearance, or null.
  const char* GetGroup(int i);

  // The observation at index (null when index is not below the count).
  Observation* GetObsPtr(int index);
  // The first observation with exactly that name, or null.
  Observation* GetObsPtr(const char* name);

  // Computed values (raw), one entry per observation in order.
  void ReadObservations(double* values);
  void WriteObservations(const double* values);

  // Record columns: per-group objectives in multi-objective programs, then
  // the computed value of every observation whose output flag is set.
  void Write(FILE* file, int mode, double* values);
  void WriteList(FILE* file, int mode);

  // Removes the first observation with exactly that name (nothing if absent).
  void ExcludeObs(const char* name);

  // The error setting read from OnObsError.
  bool GetQuitOnError() const { return m_bQuit; }
  double GetFillValue() const { return m_FillVal; }

 private:
  void ReadErrorSetting(FILE* file);
  void AddFile(const char* fileName, const char* obsName);

  // Slots: one per data line of the section; unused trailing slots are null.
  std::vector<std::unique_ptr<Observation>> m_pObs;
  std::unique_ptr<ValueExtractor> m_pExtractor;
  int m_NumObs = 0;
  int m_NumGroups = 0;
  bool m_bDestroyed = false;
};

#endif
