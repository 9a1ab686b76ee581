/*
 * Files evaluated solutions into two singly linked lists, the archive and the dominated ones, and
 * draws an archive member for a search to step from. The path is UpdateArchive for a result,
 * Calc_Z to weigh the list, SelectFrom to draw, and the step functions to move a value within its
 * bounds. A new member holds only a placeholder weight, so Calc_Z has to run between a filing and
 * the next draw. The lists own their nodes from UpdateArchive until ClearArchive; a member that
 * becomes dominated is relinked, not copied. m_NumObj must be set before dominion_status or the
 * two hypervolume metrics are used.
 */
#include "dds/ParetoArchive.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/RandomNumbers.h"

namespace {
// Samples of the estimated hypervolume contribution.
constexpr int kNumSamples = 100;

// No objective in which a is greater than b (a NaN never counts as greater).
bool WeaklyDominates(const ARCHIVE_STRUCT* a, const ARCHIVE_STRUCT* b, int nF) {
  // Equal vectors pass in both directions, while (1,3) and (2,2) fail in both.
  for (int i = 0; i < nF; i++) {
    if (a->F[i] > b->F[i]) return false;
  }
  return true;
}

// The metrics sort this array of pointers, so the list keeps its order while weights still land in
// the nodes.
std::vector<ARCHIVE_STRUCT*> Members(ARCHIVE_STRUCT* list) {
  std::vector<ARCHIVE_STRUCT*> members;
  for (ARCHIVE_STRUCT* node = list; node != nullptr; node = node->pNext) members.push_back(node);
  return members;
}
}  // namespace

ParetoArchive::~ParetoArchive() { ClearArchive(); }

// Resetting heads and counts lets the destructor run after an earlier explicit clear: it then
// finds empty lists.
void ParetoArchive::ClearArchive() {
  DestroyArchive(m_pNonDom);
  DestroyArchive(m_pDom);
  m_pNonDom = m_pDom = nullptr;
  m_NumNonDom = m_NumDom = 0;
}

void ParetoArchive::DestroyArchive(ARCHIVE_STRUCT* list) {
  while (list != nullptr) {
    ARCHIVE_STRUCT* next = list->pNext;
    delete list;
    list = next;
  }
}

int ParetoArchive::UpdateArchive(std::vector<double> X, std::vector<double> F) {
  ARCHIVE_STRUCT* node = new ARCHIVE_STRUCT;
  node->nX = static_cast<int>(X.size());
  node->nF = static_cast<int>(F.size());
  node->X = std::move(X);
  node->F = std::move(F);
  node->Z = kUnweighted;

  if (m_NumNonDom == 0 && m_NumDom == 0) {
    m_pDom = nullptr;
    m_pNonDom = node;
    m_NumNonDom = 1;
    return 0;
  }

  // link points at the pointer that leads to the current member, so unlinking needs no special
  // case for the head. After an unlink it stays put, because it already leads to the next member.
  bool dominated = false;
  ARCHIVE_STRUCT** link = &m_pNonDom;
  while (*link != nullptr) {
    ARCHIVE_STRUCT* member = *link;
    if (WeaklyDominates(node, member, node->nF)) {
      // An exact duplicate replaces the member as well.
      *link = member->pNext;
      member->pNext = m_pDom;
      m_pDom = member;
      m_NumNonDom--;
      m_NumDom++;
      continue;
    }
    if (WeaklyDominates(member, node, node->nF)) dominated = true;
    link = &member->pNext;
  }
  if (dominated) {
    node->pNext = m_pDom;
    m_pDom = node;
    m_NumDom++;
    return 1;
  }
  node->pNext = m_pNonDom;
  m_pNonDom = node;
  m_NumNonDom++;
  return 0;
}

int ParetoArchive::dominion_status(const ARCHIVE_STRUCT* a, const ARCHIVE_STRUCT* b) const {
  // Tested first, so equal vectors give 1; 2 therefore means that a is greater somewhere.
  if (WeaklyDominates(a, b, m_NumObj)) return 1;
  if (WeaklyDominates(b, a, m_NumObj)) return 2;
  return 0;
}

// An empty archive gives true, as no member differs.
bool ParetoArchive::EqualsEveryMember(const std::vector<double>& F) const {
  for (const ARCHIVE_STRUCT* m = m_pNonDom; m != nullptr; m = m->pNext) {
    for (size_t i = 0; i < F.size(); i++) {
      if (!(m->F[i] == F[i])) return false;
    }
  }
  return true;
}

void ParetoArchive::SortArchive(ARCHIVE_STRUCT** members, int n, int m) {
  auto key = [m](const ARCHIVE_STRUCT* a) { return (m < 0) ? a->Z : a->F[m]; };
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      if (key(members[i]) > key(members[j])) std::swap(members[i], members[j]);
    }
  }
}

void ParetoArchive::Calc_Z(ARCHIVE_STRUCT* list) {
  // The metric functions read members[0], so an empty list must stop here.
  if (list == nullptr) return;
  std::vector<ARCHIVE_STRUCT*> members = Members(list);
  switch (m_SelectMetric) {
    case SELECT_RANDOM:
      for (ARCHIVE_STRUCT* a : members) a->Z = 1.0;
      break;
    case SELECT_CROWDING:
      CrowdingDistance(members);
      break;
    case SELECT_EST_HV:
      EstimatedContribution(members);
      break;
    case SELECT_EXACT_HV:
      ExactContribution(members);
      break;
    default:
      break;
  }
}

// Each objective adds the gap between a member's two neighbours, scaled by the range: for values
// 1, 2 and 5 the middle one gains 4/4 = 1. With one or two members all weights stay 0, and the
// roulette then returns the head.
void ParetoArchive::CrowdingDistance(std::vector<ARCHIVE_STRUCT*>& members) {
  const int n = static_cast<int>(members.size());
  for (ARCHIVE_STRUCT* a : members) a->Z = 0.0;
  const int nF = members[0]->nF;
  for (int m = 0; m < nF; m++) {
    SortArchive(members.data(), n, m);
    const double range = std::fabs(members[0]->F[m] - members[n - 1]->F[m]);
    // An objective on which every member agrees tells them nothing apart.
    if (!(range > 0.0)) continue;
    for (int k = 1; k <= n - 2; k++) {
      members[k]->Z += std::fabs(members[k - 1]->F[m] - members[k + 1]->F[m]) / range;
    }
    // The ends have one neighbour only, so they take over the running weight of the member beside
    // them, replacing their own.
    if (n > 1) members[0]->Z = members[1]->Z;
    if (n > 2) members[n - 1]->Z = members[n - 2]->Z;
  }
}

// Draws points in the box spanned by the members and credits a point to a member only when no
// other member dominates it too. Each call uses 100 uniform draws per objective.
void ParetoArchive::EstimatedContribution(std::vector<ARCHIVE_STRUCT*>& members) {
  const int n = static_cast<int>(members.size());
  const int nF = m_NumObj;
  for (ARCHIVE_STRUCT* a : members) a->Z = 0.0;
  std::vector<double> lo(static_cast<size_t>(nF)), hi(static_cast<size_t>(nF));
  for (int m = 0; m < nF; m++) {
    SortArchive(members.data(), n, m);
    lo[m] = members[0]->F[m];
    hi[m] = members[n - 1]->F[m];
  }
  std::vector<double> sample(static_cast<size_t>(nF));
  for (int s = 0; s < kNumSamples; s++) {
    for (int m = 0; m < nF; m++) sample[m] = lo[m] + UniformRandom() * (hi[m] - lo[m]);
    ARCHIVE_STRUCT* only = nullptr;
    int count = 0;
    for (ARCHIVE_STRUCT* a : members) {
      bool dominates = true;
      for (int m = 0; m < nF && dominates; m++) dominates = (a->F[m] <= sample[m]);
      if (dominates) {
        count++;
        only = a;
      }
    }
    if (count == 1) only->Z += 1.0;
  }
  double zmax = 0.0;
  for (ARCHIVE_STRUCT* a : members) {
    a->Z /= static_cast<double>(kNumSamples);
    zmax = std::max(zmax, a->Z);
  }
  for (ARCHIVE_STRUCT* a : members) {
    // Without this a member that no sample credited could hardly be drawn. If the best weight is
    // 0.2, it gets 0.1.
    if (a->Z == 0.0) a->Z = zmax * 0.5;
  }
}

void ParetoArchive::ExactContribution(std::vector<ARCHIVE_STRUCT*>& members) {
  const int n = static_cast<int>(members.size());
  const int nF = m_NumObj;
  // Strictly worse than every member in every objective, whatever the sign
  // of the largest value, and even when all members agree on an objective.
  std::vector<double> ref(static_cast<size_t>(nF));
  for (int m = 0; m < nF; m++) {
    SortArchive(members.data(), n, m);
    const double lo = members[0]->F[m];
    const double hi = members[n - 1]->F[m];
    // With hi = 100 and lo = 0 the margin is 0.001; the 1.0 keeps it above zero when hi and lo are
    // both 0.
    ref[m] = hi + 1e-5 * std::max({std::fabs(hi), hi - lo, 1.0});
  }
  // Collected after the sorting above, so points[i] belongs to members[i] until the weights are
  // set; sorting in between would break the pairing.
  std::vector<const double*> points;
  for (const ARCHIVE_STRUCT* a : members) points.push_back(a->F.data());
  const double total = HV(n, nF, ref.data(), points.data());
  double zmax = 0.0;
  std::vector<const double*> others;
  for (int j = 0; j < n; j++) {
    others.clear();
    for (int i = 0; i < n; i++) {
      if (i != j) others.push_back(points[i]);
    }
    // A member's weight is the volume lost when it alone is left out, which costs one HV call per
    // member.
    members[j]->Z = total - HV(n - 1, nF, ref.data(), others.data());
    if (members[j]->Z > zmax) zmax = members[j]->Z;
  }
  // The members at both ends of each objective are raised to the largest contribution, since their
  // own depends on how close ref was placed.
  for (int m = 0; m < nF; m++) {
    SortArchive(members.data(), n, m);
    members[0]->Z = zmax;
    members[n - 1]->Z = zmax;
  }
}

ARCHIVE_STRUCT* ParetoArchive::PickByWeight(ARCHIVE_STRUCT* list, double u) {
  double total = 0.0;
  for (const ARCHIVE_STRUCT* a = list; a != nullptr; a = a->pNext) total += a->Z;
  // Weights 1 and 3 with u = 0.5 give a target of 2: the running sum is 1, then 4, so the second
  // member is picked.
  const double target = u * total;
  double sum = 0.0;
  for (ARCHIVE_STRUCT* a = list; a != nullptr; a = a->pNext) {
    sum += a->Z;
    if (sum >= target) return a;
  }
  return list;
}

ARCHIVE_STRUCT* ParetoArchive::SelectFrom(ARCHIVE_STRUCT* list) {
  // Returns before drawing, so an empty list uses up no random number.
  if (list == nullptr) return nullptr;
  return PickByWeight(list, UniformRandom());
}

double ParetoArchive::BoundedStep(double value, double lower, double upper, double r, double g,
                                  double u) {
  // From 8 in [0, 10] with r = 0.2 and g = 2 the step lands on 12; u up to 0.5 reflects it to 8, a
  // larger u gives 10. A reflection that overshoots the opposite bound falls back to the bound
  // first crossed.
  double v = value + g * r * (upper - lower);
  if (v < lower) {
    v = (u <= 0.5) ? 2.0 * lower - v : lower;
    if (v > upper) v = lower;
  } else if (v > upper) {
    v = (u <= 0.5) ? 2.0 * upper - v : upper;
    if (v < lower) v = upper;
  }
  return v;
}

double ParetoArchive::neigh_value_continuous(double value, double lower, double upper, double r) {
  // Named locals fix the order of the draws, which C++ leaves open for function arguments. The
  // uniform is drawn even when the step stays inside, so each call makes the same draws.
  const double g = GaussRandom();
  const double u = UniformRandom();
  return BoundedStep(value, lower, upper, r, g, u);
}

const char* SelectionMetricName(int metric) {
  switch (metric) {
    case SELECT_RANDOM:
      return "random";
    case SELECT_CROWDING:
      return "crowding distance";
    case SELECT_EST_HV:
      return "estimated hypervolume contribution";
    case SELECT_EXACT_HV:
      return "exact hypervolume contribution";
    default:
      return "unknown";
  }
}
