// Nested regular grids over one parameter's range: the root holds the centre,
// each expansion halves every leaf interval, so level L lists the 2^L
// midpoints of an even split. GetTreeCombo reads a running index as digits
// of a number in base 2^L, one digit per tree, to walk a level's grid.
#ifndef VORLANE_POPULATION_QUADTREE_H
#define VORLANE_POPULATION_QUADTREE_H

#include <cstddef>
#include <memory>
#include <vector>

struct QUAD_NODE_STRUCT {
  int level = 0;
  double upr = 0.0;
  double lwr = 0.0;
  double mid = 0.0;
  std::unique_ptr<QUAD_NODE_STRUCT> lower;
  std::unique_ptr<QUAD_NODE_STRUCT> upper;
};

class QuadTree {
 public:
  QuadTree() = default;
  QuadTree(double lower, double upper) { Init(lower, upper); }
  void Init(double lower, double upper);
  void Expand();
  // The midpoints of level L in increasing order; empty beyond the
  // expansions made so far.
  std::vector<double> GetLevel(int level) const;
  int GetNumExpansions() const { return m_NumExpansions; }
  void Destroy();

 private:
  std::unique_ptr<QUAD_NODE_STRUCT> m_pRoot;
  int m_NumExpansions = 0;
};

void ExpandQuadTree(QUAD_NODE_STRUCT* node);
int GetQuadTreeLevel(const QUAD_NODE_STRUCT* node, int level, std::vector<double>* out, int k);
// One midpoint of level L per tree for the index; empty when the index has
// run through the level (or the level's combinations exceed a 32-bit count,
// or a tree lacks the level).
std::vector<double> GetTreeCombo(int level, int index, const std::vector<QuadTree>& trees);

#endif
