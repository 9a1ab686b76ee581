// Exact hypervolume of a set of objective vectors (all minimised): the
// measure of the part of objective space below a reference point that the set
// weakly dominates. The last coordinate is swept; the others are split into
// regions recursively until every point of a region reaches into it along a
// single coordinate, where the covered measure has a closed form.
#ifndef VORLANE_DDS_HYPERVOLUME_H
#define VORLANE_DDS_HYPERVOLUME_H

#include <vector>

class Hypervolume {
 public:
  // Hypervolume of the n points of d coordinates against ref; the caller's
  // arrays are left unchanged. Points that do not lie strictly below ref in
  // every coordinate (or hold a NaN) dominate nothing inside the box and are
  // left out.
  double HV(int n, int d, const double* ref, const double* const* points);

  // Adds the measure the n points (sorted by ascending last coordinate)
  // dominate inside the region L..U between their sweep values and cover.
  void stream(const double* L, const double* U, const std::vector<const double*>& points, int split,
              double cover);
  // Measure of the region covered by the slabs x[k] >= t[k].
  double computeTrellis(const double* L, const double* U, const double* t) const;
  bool covers(const double* p, const double* L) const;
  bool partCovers(const double* p, const double* U) const;
  int containsBoundary(const double* p, const double* L, int split) const;
  double getMeasure(const double* L, const double* U) const;
  // The only region coordinate along which p reaches into the region; -1
  // for two or more, the dimension for none.
  int isPile(const double* p, const double* L) const;
  // The upper median: element n / 2 of a sorted copy (the second of two).
  static double getMedian(const std::vector<double>& values);
  static unsigned long bool_vec_to_ulong(const bool* bits, int n);
  static void ulong_to_bool_vec(unsigned long value, bool* bits, int n);
  // Exchange sort of point rows by ascending coordinate col; equal keys keep
  // their order.
  static void SortPoints(const double** points, int n, int col);

 protected:
  int m_Dimension = 0;
  double m_SqrtNumPoints = 0.0;
  double m_Volume = 0.0;
};

#endif
