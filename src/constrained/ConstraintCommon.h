// What the five constraint kinds share: the interval violation, the penalty
// of a violation, the row and header texts and the head of the detail block,
// and the list link every kind keeps.
#ifndef VORLANE_CONSTRAINED_CONSTRAINTCOMMON_H
#define VORLANE_CONSTRAINED_CONSTRAINTCOMMON_H

#include <cstdio>
#include <memory>
#include <string>

#include "core/ConstraintABC.h"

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

// The kinds that keep one quantity inside [lower, upper]: the list link, the
// name, the limits and the last violation.
class IntervalConstraint : public ConstraintABC {
 public:
  ~IntervalConstraint() override;
  IntervalConstraint(const IntervalConstraint&) = delete;
  IntervalConstraint& operator=(const IntervalConstraint&) = delete;

  void Destroy() override;
  ConstraintABC* GetNext() override { return m_Next.Get(); }
  void AddConstraint(ConstraintABC* constraint) override { m_Next.Add(constraint); }
  double GetLowerLimit() override { return m_Lwr; }
  double GetUpperLimit() override { return m_Upr; }
  const char* GetName() override { return m_Name.c_str(); }

 protected:
  // label names the kind in the detail block.
  IntervalConstraint(const char* name, const char* label, double lower, double upper,
                     double conversion);
  // Stores the violation of q and returns its penalty.
  double PenaltyFor(double q);
  // The row modes, or the detail block up to the penalty line; true when
  // the mode was a row and nothing follows.
  bool WriteRowOrHead(FILE* file, int mode);

 private:
  ConstraintLink m_Next;
  std::string m_Name;
  std::string m_TypeStr;
  double m_Lwr;
  double m_Upr;
  double m_Conv;
  double m_Viol = 0.0;
  bool m_bDestroyed = false;
};

#endif
