/*
 * Keeps a binary tree of intervals over one range, each node holding its midpoint, and turns
 * several such trees into grid points. Init builds the root, Expand deepens the whole tree by one
 * level, GetLevel collects one level's midpoints and GetTreeCombo picks one midpoint per tree.
 * Init has to come before Expand, because the expansion count stands for the tree's depth and
 * GetLevel checks requests against it.
 */
#include "population/QuadTree.h"

#include <climits>
#include <cmath>
#include <cstddef>

namespace {
// Both halves meet at the node's midpoint: a node over 0 to 8 gets children centred on 2 and 6.
void Split(QUAD_NODE_STRUCT* node) {
  auto lower = std::make_unique<QUAD_NODE_STRUCT>();
  lower->level = node->level + 1;
  lower->lwr = node->lwr;
  lower->upr = node->mid;
  lower->mid = (node->lwr + node->mid) / 2.0;
  auto upper = std::make_unique<QUAD_NODE_STRUCT>();
  upper->level = node->level + 1;
  upper->lwr = node->mid;
  upper->upr = node->upr;
  upper->mid = (node->mid + node->upr) / 2.0;
  node->lower = std::move(lower);
  node->upper = std::move(upper);
}
}  // namespace

void QuadTree::Init(double lower, double upper) {
  m_pRoot = std::make_unique<QUAD_NODE_STRUCT>();
  m_pRoot->lwr = lower;
  m_pRoot->upr = upper;
  m_pRoot->mid = (lower + upper) / 2.0;
  m_NumExpansions = 0;
}

void ExpandQuadTree(QUAD_NODE_STRUCT* node) {
  if (node == nullptr) return;
  // Returning right after the split keeps this pass off the new children, so the leaves stay at
  // one depth.
  if (!node->lower && !node->upper) {
    Split(node);
    return;
  }
  ExpandQuadTree(node->lower.get());
  ExpandQuadTree(node->upper.get());
}

void QuadTree::Expand() {
  if (m_pRoot) ExpandQuadTree(m_pRoot.get());
  m_NumExpansions++;
}

int GetQuadTreeLevel(const QUAD_NODE_STRUCT* node, int level, std::vector<double>* out, int k) {
  if (node == nullptr) return k;
  if (node->level == level) {
    (*out)[static_cast<size_t>(k)] = node->mid;
    return k + 1;
  }
  // Lower before upper gives increasing order; k carries the next free slot through the recursion.
  k = GetQuadTreeLevel(node->lower.get(), level, out, k);
  return GetQuadTreeLevel(node->upper.get(), level, out, k);
}

std::vector<double> QuadTree::GetLevel(int level) const {
  if (!m_pRoot || level < 0 || level > m_NumExpansions) return {};
  std::vector<double> out(static_cast<size_t>(1) << level, 0.0);
  GetQuadTreeLevel(m_pRoot.get(), level, &out, 0);
  return out;
}

void QuadTree::Destroy() {
  m_pRoot.reset();
  m_NumExpansions = 0;
}

std::vector<double> GetTreeCombo(int level, int index, const std::vector<QuadTree>& trees) {
  const int n = static_cast<int>(trees.size());
  if (level < 0 || level > 30 || index < 0) return {};
  const double base = std::ldexp(1.0, level);
  // Compared in double: the count of a wide level would not survive an int.
  const double total = std::pow(base, static_cast<double>(n));
  if (total > static_cast<double>(INT_MAX) || static_cast<double>(index) >= total) return {};
  std::vector<double> values(static_cast<size_t>(n), 0.0);
  // The last tree takes the highest digit: at level 1 with two trees, index 2 becomes digit 1 for
  // tree 1 and digit 0 for tree 0.
  long rest = index;
  for (int i = n - 1; i >= 0; i--) {
    const long w = static_cast<long>(std::pow(base, static_cast<double>(i)));
    const long d = rest / w;
    std::vector<double> mids = trees[static_cast<size_t>(i)].GetLevel(level);
    if (mids.empty()) return {};
    values[static_cast<size_t>(i)] = mids[static_cast<size_t>(d)];
    rest -= d * w;
  }
  return values;
}
