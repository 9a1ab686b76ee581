// The Pareto archive of the multi-objective DDS searches: every evaluated
// solution is filed either into the archive of non-dominated solutions or
// into the list of dominated ones (all objectives minimised). Archive
// members carry a selection weight under one of four metrics, and a current
// solution is drawn from the archive by those weights.
#ifndef VORLANE_DDS_PARETOARCHIVE_H
#define VORLANE_DDS_PARETOARCHIVE_H

#include <vector>

#include "dds/Hypervolume.h"
#include "run/ReportWriters.h"

// Weight given to a new member until the weights are computed.
constexpr double kUnweighted = -999.999;

enum SelectionMetric {
  SELECT_RANDOM = 0,
  SELECT_CROWDING = 1,
  SELECT_EST_HV = 2,
  SELECT_EXACT_HV = 3,
};

class ParetoArchive : public Hypervolume {
 public:
  ParetoArchive() = default;
  ~ParetoArchive();
  ParetoArchive(const ParetoArchive&) = delete;
  ParetoArchive& operator=(const ParetoArchive&) = delete;

  // Files a solution: 0 when it entered the archive (moving every member it
  // weakly dominates to the dominated list), 1 when it went to the dominated
  // list.
  int UpdateArchive(std::vector<double> X, std::vector<double> F);
  // 1 when a weakly dominates b, else 2 when b weakly dominates a, else 0.
  int dominion_status(const ARCHIVE_STRUCT* a, const ARCHIVE_STRUCT* b) const;
  // Sets the weight of every member of the list by m_SelectMetric.
  void Calc_Z(ARCHIVE_STRUCT* list);
  // Roulette-wheel pick by weight, with one uniform draw; null for an empty list.
  ARCHIVE_STRUCT* SelectFrom(ARCHIVE_STRUCT* list);
  // The pick for the draw u: the first member whose running weight sum
  // reaches u times the total, or the head when none does.
  static ARCHIVE_STRUCT* PickByWeight(ARCHIVE_STRUCT* list, double u);
  // A Gaussian step of value within [lower, upper] (one Gaussian, then one
  // uniform draw).
  double neigh_value_continuous(double value, double lower, double upper, double r);
  // The step for the Gaussian draw g, reflected or clamped by the uniform u.
  static double BoundedStep(double value, double lower, double upper, double r, double g, double u);
  // Exchange sort by objective m, or by weight when m is -1.
  static void SortArchive(ARCHIVE_STRUCT** members, int n, int m);
  static void DestroyArchive(ARCHIVE_STRUCT* list);

  // True when F equals the objective vector of every archive member.
  bool EqualsEveryMember(const std::vector<double>& F) const;
  // Frees both lists and empties them.
  void ClearArchive();

  ARCHIVE_STRUCT* m_pNonDom = nullptr;
  ARCHIVE_STRUCT* m_pDom = nullptr;
  int m_NumNonDom = 0;
  int m_NumDom = 0;
  int m_SelectMetric = SELECT_EXACT_HV;
  int m_NumObj = 0;

 private:
  void CrowdingDistance(std::vector<ARCHIVE_STRUCT*>& members);
  void EstimatedContribution(std::vector<ARCHIVE_STRUCT*>& members);
  void ExactContribution(std::vector<ARCHIVE_STRUCT*>& members);
};

// Name of a selection metric as the metrics block prints it.
const char* SelectionMetricName(int metric);

#endif
