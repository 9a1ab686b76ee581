// What the five constraint kinds share: the interval violation, the penalty
// of a violation, the row and header texts and the head of the detail block,
// and the list link every kind keeps.
#ifndef VORLANE_CONSTRAINED_CONSTRAINTCOMMON_H
#define VORLANE_CONSTRAINED_CONSTRAINTCOMMON_H

#include <cstdio>
#include <memory>

#include "constrained/ConstraintABC.h"

// Distance of q outside [lower, upper]; the upper test comes last, so with
// crossed limits the upper limit decides.
double IntervalViolation(double q, double lower, double upper);
double PenaltyOf(double violation, double conversion);

// Modes 1, 2 and 3 (row, fixed row, header); false for the other modes,
// which the caller answers with its detail block.
bool WriteConstraintRow(FILE* file, int mode, const char* name, double violation,
                        double conversion);
// Detail block up to the penalty line; limits is false for a kind without
// stored limits.
void WriteConstraintHead(FILE* file, const char* name, const char* label, bool limits, double lower,
                         double upper, double conversion, double violation);

// The link to the next constraint; deleting the link deletes the rest.
class ConstraintLink {
 public:
  ConstraintABC* Get() const { return m_pNext.get(); }
  void Add(ConstraintABC* constraint);
  void Reset() { m_pNext.reset(); }

 private:
  std::unique_ptr<ConstraintABC> m_pNext;
};

#endif
