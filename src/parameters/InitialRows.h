// The parameter sets listed in the BeginInitParams section: one row per data
// line, one value per parameter in the input file's units, converted into the
// search space. The one reader of the section for every program.
#ifndef VORLANE_PARAMETERS_INITIALROWS_H
#define VORLANE_PARAMETERS_INITIALROWS_H

#include <vector>

#include "core/KeywordTable.h"
class ParameterGroup;

// BeginInitParams ... EndInitParams.
const SectionMarkers& InitialRowsSections();

enum class InitialRowsNeed { kOptional, kRequired };

// The rows of the file (the input file the run reads by default); no rows
// without the section unless it is required. Words after the last parameter
// are ignored. A section without its end ends the run, and so does a row
// that lacks a value, holds a value that is not a finite number, or one that
// the parameter's transformation cannot take: "<file>, BeginInitParams row
// <r>, column <c> (<parameter>): |<value>| <why>". Every process must read
// the rows at the same point.
std::vector<std::vector<double>> ReadInitialRows(ParameterGroup* group,
                                                 const char* fileName = nullptr,
                                                 InitialRowsNeed need = InitialRowsNeed::kOptional);

// The first row of a section that must hold one.
std::vector<double> ReadFirstInitialRow(ParameterGroup* group, const char* fileName);

#endif
