/*
 * Computes a dominated volume by sweeping the last coordinate and recursively dividing the space
 * of the remaining d - 1 coordinates. HV filters and sorts the points, sets the bounding region
 * and calls stream, which adds to m_Volume in two ways: a full slab where one point covers the
 * region, and a trellis where each point left reaches in along one coordinate. Other regions are
 * cut in two and passed back to stream. The helpers read m_Dimension and stream reads
 * m_SqrtNumPoints, both set by HV, so stream depends on HV having run first and one object cannot
 * serve two computations at once.
 */
#include "dds/Hypervolume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

void Hypervolume::SortPoints(const double** points, int n, int col) {
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      // Only the row pointers trade places; the coordinates they point to stay untouched.
      if (points[i][col] > points[j][col]) std::swap(points[i], points[j]);
    }
  }
}

double Hypervolume::HV(int n, int d, const double* ref, const double* const* points) {
  m_Dimension = d;
  m_Volume = 0.0;
  if (d < 1 || n < 1) {
    m_SqrtNumPoints = 0.0;
    return 0.0;
  }
  // The sweep needs every point strictly below the cover it is given.
  std::vector<const double*> rows;
  for (int i = 0; i < n; i++) {
    bool inside = true;
    for (int k = 0; k < d && inside; k++) inside = (points[i][k] < ref[k]);
    if (inside) rows.push_back(points[i]);
  }
  const int count = static_cast<int>(rows.size());
  m_SqrtNumPoints = std::sqrt(static_cast<double>(count));
  if (count == 0) return 0.0;

  // L becomes the smallest value in each region coordinate, so nothing the points dominate lies
  // outside L..U.
  std::vector<double> L(static_cast<size_t>(d - 1), DBL_MAX);
  std::vector<double> U(ref, ref + d - 1);
  for (const double* p : rows) {
    for (int k = 0; k < d - 1; k++) L[k] = std::min(L[k], p[k]);
  }
  // stream takes the first covering point as the lowest one, which holds only in ascending order
  // of the last coordinate.
  SortPoints(rows.data(), count, d - 1);
  stream(L.data(), U.data(), rows, 0, ref[d - 1]);
  return m_Volume;
}

void Hypervolume::stream(const double* L, const double* U, const std::vector<const double*>& points,
                         int split, double cover) {
  const int d = m_Dimension;
  const int n = static_cast<int>(points.size());
  const double measure = getMeasure(L, U);
  if (n == 0 || std::isnan(cover)) return;

  // The first point that covers the region ends the sweep below cover.
  const double coverOld = cover;
  int i = 0;
  while (cover == coverOld && i < n) {
    // Requiring a strictly lower value guarantees that cover drops; otherwise i would stand still
    // and the loop would not end.
    if (covers(points[i], L) && points[i][d - 1] < coverOld) {
      cover = points[i][d - 1];
      m_Volume += measure * (coverOld - cover);
    } else {
      i++;
    }
  }
  int coverIndex = i;
  // Earlier points level with the new cover add nothing below it. Dropping them leaves the first
  // coverIndex points strictly below cover.
  for (int j = 0; j < i; j++) {
    if (points[j][d - 1] == cover) coverIndex--;
  }
  if (coverIndex == 0) return;

  std::vector<int> piles(static_cast<size_t>(coverIndex));
  bool allPiles = true;
  for (int j = 0; j < coverIndex; j++) {
    piles[j] = isPile(points[j], L);
    // A point reaching in along no coordinate yields d, which is also outside the range of valid
    // piles.
    if (piles[j] < 0 || piles[j] >= d - 1) allPiles = false;
  }

  if (allPiles) {
    std::vector<double> t(U, U + d - 1);
    int j = 0;
    double next;
    do {
      const double current = points[j][d - 1];
      do {
        const int k = piles[j];
        // Slabs only grow as the sweep rises, so t keeps the lowest edge seen per coordinate.
        // Points at the same height are merged before the area is measured.
        t[k] = std::min(t[k], points[j][k]);
        j++;
        next = (j < coverIndex) ? points[j][d - 1] : cover;
      } while (next == current);
      m_Volume += computeTrellis(L, U, t.data()) * (next - current);
    } while (next != cover);
    return;
  }

  // Split at the median of the boundary values, or of the others once they
  // outnumber the square root of all points. A point that reaches into the
  // region along two coordinates is a boundary point for the second one, so
  // the search succeeds within one pass over the coordinates.
  double bound = 0.0;
  bool found = false;
  for (int attempt = 0; attempt < d - 1 && !found; attempt++) {
    if (attempt > 0) split = (split + 1) % (d - 1);
    std::vector<double> boundaries;
    std::vector<double> others;
    for (int j = 0; j < coverIndex; j++) {
      const int c = containsBoundary(points[j], L, split);
      if (c == 1) boundaries.push_back(points[j][split]);
      if (c == 0) others.push_back(points[j][split]);
    }
    if (!boundaries.empty()) {
      // Any of these values lies strictly between L[split] and U[split], so both halves have
      // positive width; the choice affects balance, not the total volume.
      bound = getMedian(boundaries);
      found = true;
    } else if (static_cast<double>(others.size()) > m_SqrtNumPoints) {
      bound = getMedian(others);
      found = true;
    }
  }
  if (!found) return;

  std::vector<double> upper(U, U + d - 1);
  upper[split] = bound;
  std::vector<const double*> child;
  for (int j = 0; j < coverIndex; j++) {
    // Points at or beyond the new upper edge dominate nothing in this half. A point lying exactly
    // on bound is dropped here and no longer reaches into the other half along split.
    if (partCovers(points[j], upper.data())) child.push_back(points[j]);
  }
  if (!child.empty()) stream(L, upper.data(), child, split, cover);

  std::vector<double> lower(L, L + d - 1);
  lower[split] = bound;
  child.clear();
  for (int j = 0; j < coverIndex; j++) {
    if (partCovers(points[j], U)) child.push_back(points[j]);
  }
  if (!child.empty()) stream(lower.data(), U, child, split, cover);
}

double Hypervolume::computeTrellis(const double* L, const double* U, const double* t) const {
  double whole = 1.0;
  double uncovered = 1.0;
  for (int k = 0; k < m_Dimension - 1; k++) {
    whole *= U[k] - L[k];
    // The part no slab touches is the box from L to t. With L = (0, 0), U = (4, 4) and t = (1, 2),
    // the covered area is 16 - 2 = 14.
    uncovered *= t[k] - L[k];
  }
  return whole - uncovered;
}

bool Hypervolume::covers(const double* p, const double* L) const {
  for (int k = 0; k < m_Dimension - 1; k++) {
    if (p[k] > L[k]) return false;
  }
  return true;
}

bool Hypervolume::partCovers(const double* p, const double* U) const {
  for (int k = 0; k < m_Dimension - 1; k++) {
    if (p[k] >= U[k]) return false;
  }
  return true;
}

int Hypervolume::containsBoundary(const double* p, const double* L, int split) const {
  // The point's edge does not cross the region along split, so it offers no place to cut.
  if (L[split] >= p[split]) return -1;
  for (int k = 0; k < split; k++) {
    if (p[k] > L[k]) return 1;
  }
  return 0;
}

double Hypervolume::getMeasure(const double* L, const double* U) const {
  double volume = 1.0;
  for (int k = 0; k < m_Dimension - 1; k++) volume *= U[k] - L[k];
  return volume;
}

int Hypervolume::isPile(const double* p, const double* L) const {
  int pile = m_Dimension;
  for (int k = 0; k < m_Dimension - 1; k++) {
    if (p[k] > L[k]) {
      // A second coordinate above L rules out the closed form, so the scan stops.
      if (pile < m_Dimension) return -1;
      pile = k;
    }
  }
  return pile;
}

double Hypervolume::getMedian(const std::vector<double>& values) {
  const size_t n = values.size();
  if (n == 1) return values[0];
  if (n == 2) return values[1];
  std::vector<double> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  return sorted[n / 2];
}

unsigned long Hypervolume::bool_vec_to_ulong(const bool* bits, int n) {
  unsigned long value = 0;
  for (int i = 0; i < n; i++) {
    // Element i maps to bit i, so {true, false, true} gives 5. n must not exceed the width of
    // unsigned long, which differs between platforms.
    if (bits[i]) value |= (1UL << i);
  }
  return value;
}

void Hypervolume::ulong_to_bool_vec(unsigned long value, bool* bits, int n) {
  for (int i = 0; i < n; i++) bits[i] = ((value >> i) & 1UL) != 0;
}
