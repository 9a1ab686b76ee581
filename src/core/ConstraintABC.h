// A penalty constraint of the constrained design objectives: a quantity of the
// current candidate outside an allowed interval becomes a penalty in cost
// units. The constraints of one objective form a singly linked list that the
// head owns. The kinds live in src/constrained; the interface lives here
// because the special parameters, two layers lower, read it.
#ifndef VORLANE_CORE_CONSTRAINTABC_H
#define VORLANE_CORE_CONSTRAINTABC_H

#include <cstdio>

class ConstraintABC {
 public:
  virtual ~ConstraintABC() = default;
  // Frees what the constraint owns and deletes the rest of the list.
  virtual void Destroy() = 0;
  // Computes and stores the violation; returns the penalty.
  virtual double CalcPenalty() = 0;
  virtual ConstraintABC* GetNext() = 0;
  // Appends at the end of the list; the list takes ownership.
  virtual void AddConstraint(ConstraintABC* constraint) = 0;
  virtual void Write(FILE* file, int mode) = 0;
  virtual double GetLowerLimit() = 0;
  virtual double GetUpperLimit() = 0;
  // The current response value as the special parameters see it.
  virtual double GetResponseVar() = 0;
  virtual const char* GetName() = 0;
};

#endif
