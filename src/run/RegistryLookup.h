// Look-ups through the registered model: parameters, tied parameters and
// constraints by name, a parameter's name and value text by position, the
// model's file pairs, and the telescoping correction of candidate values.
#ifndef VORLANE_RUN_REGISTRYLOOKUP_H
#define VORLANE_RUN_REGISTRYLOOKUP_H

class ParameterABC;
class TiedParamABC;
class ConstraintABC;
class FilePair;

// The value moved by the registered model's telescoping strategy; unchanged
// without a model or with strategy 0.
double TelescopicCorrection(double lwr, double upr, double best, double fraction, double value);

// Each returns null when there is no registered model (or it has no group).
ParameterABC* GetParameterByName(const char* name);
TiedParamABC* GetTiedParameterByName(const char* name);
ConstraintABC* GetConstraintByName(const char* name);
const char* GetParameterName(int index);
// The text parameter number index would write for value; its estimate is
// left as it was. The buffer is overwritten by the next call.
char* GetParameterValStr(int index, double value);
FilePair* GetFilePairs();

#endif
