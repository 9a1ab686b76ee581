// The BeginConstraints section, read alike by both constrained objectives;
// each owner states the kinds it accepts and the prefix of its messages.
#ifndef VORLANE_CONSTRAINED_CONSTRAINTSSECTION_H
#define VORLANE_CONSTRAINED_CONSTRAINTSSECTION_H

#include <functional>
#include <memory>
#include <vector>

#include "core/ConstraintABC.h"
#include "parameters/Geometry.h"

class ParameterGroup;
class ResponseVarGroup;

// The markers of the section (the catalogue of sections takes them from here).
constexpr const char* kBeginConstraints = "BeginConstraints";
constexpr const char* kEndConstraints = "EndConstraints";

struct ConstraintOwner {
  const char* prefix;  // "GCOP" or "PATO", the start of every message
  bool allKinds;       // false: only "capacity" and "general"
  ParameterGroup* params;
  ResponseVarGroup* responses;
  // Vertices of the plume of that name (the last of several), or null.
  std::function<std::vector<POINT_2D_STRUCT>*(const char*)> plume;
};

// The constraints in line order; null without a section. Input errors other
// than an unknown type word end the run.
std::unique_ptr<ConstraintABC> ReadConstraints(const ConstraintOwner& owner);

// Number of constraints of the list behind head (head included).
int CountConstraints(ConstraintABC* head);
// The first constraint of that exact name, or null.
ConstraintABC* FindConstraint(ConstraintABC* head, const char* name);
// Every constraint's Write followed by a line end; mode 3 writes the header
// of the first one only.
void WriteConstraintList(ConstraintABC* head, FILE* file, int mode);
// Sum of the penalties in list order.
double SumPenalties(ConstraintABC* head);

#endif
