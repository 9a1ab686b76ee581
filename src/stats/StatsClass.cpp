/*
 * Builds the Jacobian of the observations by finite differences and, from it, the reduced
 * matrices, normal matrix and residuals the regression statistics rest on. CalcJacobian starts
 * each pass: it clears the insensitivity marks, then has the columns filled serially, split over
 * MPI processes or through SuperMUSE tasks. A column runs the model at one or two trial points
 * around a stored centre, and the best point met is kept in m_pMinJac. The marks then steer
 * AdjustJacobian, AdjustResiduals and AdjustVector, so these have to follow CalcJacobian. Settings
 * come from up to two sections of the input file.
 */
#include "stats/StatsClass.h"

#include <mpi.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/BoxCox.h"
#include "model/ModelBackup.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterGroup.h"

namespace {

// Residual files this process has written in this run. Files of an earlier
// run with the same names must not take part in the "keep the better point"
// test, so only these count as existing.
std::set<std::string>& ResidualFilesOfThisRun() {
  // The set lives as long as the process. WriteResiduals adds a name after the file was opened or
  // copied, so a listed name stands for a file this process made.
  static std::set<std::string> files;
  return files;
}

// Reads the objective line of a residual file; false when there is none.
bool ReadResidualFileObjective(const std::string& name, double* value) {
  FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  int step = 0;
  int rank = 0;
  double w = 0.0;
  // The three formats mirror the first lines WriteResiduals prints; a change to either side has to
  // be made in both. On a mismatch *value stays as the caller set it.
  bool ok = (std::fscanf(file, "Iteration/Step : %d\n", &step) == 1) &&
            (std::fscanf(file, "Processor/Rank : %d\n", &rank) == 1) &&
            (std::fscanf(file, "Min WSSE       : %lf\n", &w) == 1);
  std::fclose(file);
  if (ok) *value = w;
  return ok;
}

// A null prefix counts as empty: rank 2 and step 15 then give VorResiduals_P002_S015.txt.
std::string ResidualFileName(const char* prefix, int rank, int step) {
  char name[TEXT_SIZE + 1000];
  std::snprintf(name, sizeof(name), "VorResiduals%s_P%03d_S%03d.txt",
                (prefix != nullptr) ? prefix : "", rank, step);
  return name;
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction, options and tear-down

StatsClass::StatsClass(ModelABC* model) : m_pModel(model) {
  ObservationGroup* obsGroup = (model != nullptr) ? model->GetObsGroupPtr() : nullptr;
  ParameterGroup* paramGroup = (model != nullptr) ? model->GetParamGroupPtr() : nullptr;
  // The lines below use both groups without another test, so they depend on this one.
  if ((obsGroup == nullptr) || (paramGroup == nullptr)) {
    FatalF(ERR_BAD_ARGS,
           "StatsClass(): the statistics need observations, but the %s objective keeps "
           "none",
           (model != nullptr) ? model->GetObjFuncStr() : "missing");
  }

  m_pParabolaMat.Resize(3, 3);
  m_pParabolaInv.Resize(3, 3);

  m_NumParams = paramGroup->GetNumParams();
  m_NumObs = obsGroup->GetNumObs();
  const int np = m_NumParams;
  const int nobs = m_NumObs;
  const size_t unp = static_cast<size_t>(np);
  const size_t unobs = static_cast<size_t>(nobs);

  m_NumExclParams = 0;
  m_NumExclObs = 0;
  m_bAdjusted = false;

  m_pExclParams.assign(unp, false);
  m_pExclObs.assign(unobs, false);
  // One flat point: the objective at 0, the parameters from 1, the observations from 1 + np. With
  // 2 parameters and 3 observations there are 6 entries and the observations start at 3.
  // StoreMinJac and BcastJacobian use the same layout.
  m_pMinJac.assign(1 + unp + unobs, 0.0);
  m_pTaskDiffType.assign(unp, FD_FORWARD);
  m_pTaskInc.assign(unp, 0.0);
  m_pTaskCenter.assign(unp, 0.0);
  m_pTaskPlus.assign(unp, 0.0);
  m_pTaskMinus.assign(unp, 0.0);
  m_pDiffInc.assign(unp, 0.001);

  m_pSortedRes.assign(unobs, 0.0);
  m_pNormScores.assign(unobs, 0.0);
  m_pResiduals.assign(unobs, 0.0);
  // Rows are observations and columns are parameters; m_pJacobT holds the transpose and has to be
  // kept in step with it.
  m_pJacob.Resize(nobs, np);
  m_pJacobUW.Resize(nobs, np);
  m_pJacobT.Resize(np, nobs);
  m_pNormal.Resize(np, np);
  m_pInvNormal.Resize(np, np);
  m_pLeverage.assign(unobs, 0.0);
  m_pChange.Resize(np, nobs);
  m_pCovar.Resize(np, np);
  m_pCooksD.assign(unobs, 0.0);
  m_pDFBETAS.Resize(nobs, np);
  m_pDSS.Resize(nobs, np);
  m_pCSS.assign(unp, 0.0);
  m_pOnePctSS.Resize(nobs, np);
  m_pLowerCI.assign(unp, 0.0);
  m_pUpperCI.assign(unp, 0.0);

  // The centre backup holds the point the derivatives belong to; the other two hold the model's
  // results at the trial points of the current column.
  m_pCenterBackup = std::make_unique<ModelBackup>(model);
  m_pMinusBackup = std::make_unique<ModelBackup>(model);
  m_pPlusBackup = std::make_unique<ModelBackup>(model);

  // The settings are read after m_pDiffInc has its final size, because ReadDiffIncrements takes no
  // more numbers than the vector has entries.
  InitFromFile(GetInFileName());
  IncCtorCount();
}

StatsClass::~StatsClass() {
  Destroy();
  UnregisterStatsPtr(this);
}

void StatsClass::Destroy() {
  // A caller may run Destroy before the destructor does; the flag makes the second call do
  // nothing, so the destruction is counted once.
  if (m_bDestroyed) return;
  m_bDestroyed = true;

  FreePredictions();

  m_pDiffInc.clear();
  m_pSortedRes.clear();
  m_pNormScores.clear();
  m_pResiduals.clear();
  m_pMinJac.clear();
  m_pJacob.Clear();
  m_pJacobUW.Clear();
  m_pJacobT.Clear();
  m_pNormal.Clear();
  m_pInvNormal.Clear();
  m_pLeverage.clear();
  m_pChange.Clear();
  m_pCovar.Clear();
  m_pCooksD.clear();
  m_pDFBETAS.Clear();
  m_pDSS.Clear();
  m_pCSS.clear();
  m_pOnePctSS.Clear();
  m_pLowerCI.clear();
  m_pUpperCI.clear();
  m_pExclParams.clear();
  m_pExclObs.clear();
  m_pParabolaMat.Clear();
  m_pParabolaInv.Clear();

  for (std::unique_ptr<ModelBackup>* backup : {&m_pCenterBackup, &m_pMinusBackup, &m_pPlusBackup}) {
    if (*backup) (*backup)->Destroy();
    backup->reset();
  }

  m_pPredVal.clear();
  m_pPredStdDev.clear();
  m_pPredLower.clear();
  m_pPredUpper.clear();
  m_pBcastBuf.clear();
  m_pJacobBuf.clear();
  m_pTaskDiffType.clear();
  m_pTaskInc.clear();
  m_pTaskCenter.clear();
  m_pTaskPlus.clear();
  m_pTaskMinus.clear();

  IncDtorCount();
}

// Reads one increment per parameter from the text behind the keyword. Numbers beyond the vector's
// size are ignored, and parameters without one get the first number: with 3 parameters,
// "DiffIncrement 0.01 0.02" gives 0.01, 0.02 and 0.01.
void ReadDiffIncrements(const char* line, const char* keyword, std::vector<double>* increments) {
  double value = 0.0;
  KeywordTable number;
  number.Real(keyword, &value).Above(0.0);
  // A line that does not hold the keyword in exactly this spelling is read from behind its first
  // word instead.
  const char* at = std::strstr(line, keyword);
  const char* p = (at != nullptr) ? at + std::strlen(keyword) : TextAfterFirstWord(line);
  size_t count = 0;
  for (;;) {
    while ((*p != '\0') && (std::isspace(static_cast<unsigned char>(*p)) != 0)) p++;
    if ((*p == '\0') || (count >= increments->size())) break;
    const char* word = p;
    while ((*p != '\0') && (std::isspace(static_cast<unsigned char>(*p)) == 0)) p++;
    // Judged as "keyword value", so that the message is the table's own.
    std::string text = std::string(keyword) + " " + std::string(word, p);
    // Take stores the number in value through the pointer given to Real above, and the next line
    // copies it from there.
    number.Take(&text[0]);
    (*increments)[count++] = value;
  }
  if (count == 0) {
    std::string text = keyword;
    number.Take(&text[0]);  // refused: a number must follow the keyword
    return;
  }
  for (size_t i = count; i < increments->size(); i++) (*increments)[i] = (*increments)[0];
}

// Entry 0 is the main section and entry 1 the additional one. Keywords and InitFromFile rely on
// this order.
const SectionMarkers& StatsSettings::Sections() {
  static const SectionMarkers markers = {{"BeginMathAndStats", "EndMathAndStats"},
                                         {"BeginMoreStats", "EndMoreStats"}};
  return markers;
}

// The table keeps pointers into *s, and the handlers capture s, so the settings have to outlive
// the table.
void FiniteDiffSettings::AddKeywords(KeywordTable& keywords, FiniteDiffSettings* s) {
  keywords
      .Choice<FiniteDiffType>("DiffType", &s->m_DiffType,
                              {{"forward", FD_FORWARD},
                               {"outside", FD_OUTSIDE_CENTRAL},
                               {"parabolic", FD_PARABOLIC},
                               {"best-fit", FD_BEST_FIT}},
                              WordMatch::kContains)
      .Choice<FiniteDiffIncType>("DiffIncType", &s->m_DiffIncType,
                                 {{"range-relative", FD_RANGE_REL},
                                  {"value-relative", FD_VALUE_REL},
                                  {"absolute", FD_ABSOLUTE},
                                  {"optimal", FD_OPTIMAL}},
                                 WordMatch::kContains)
      .Call(
          "DiffRelIncrement",
          [s](char* line) {
            // Unlike DiffIncrement, this keyword also selects the range-relative type and so
            // overwrites a DiffIncType taken before it.
            ReadDiffIncrements(line, "DiffRelIncrement", &s->m_pDiffInc);
            s->m_DiffIncType = FD_RANGE_REL;
          },
          "text", "0.001")
      .Call(
          "DiffIncrement",
          [s](char* line) { ReadDiffIncrements(line, "DiffIncrement", &s->m_pDiffInc); }, "text",
          "0.001")
      // A value-relative step of 0 at a value of 0 has no slope.
      .Real("DiffMinIncrement", &s->m_MinInc)
      .Above(0.0);
}

KeywordTable StatsSettings::Keywords(const char* section, StatsSettings* s) {
  // This compares the text, not the pointers, since the left side is a std::string. The main
  // section differs in two ways: a statistic's switch there cancels NoStats, and
  // WriteResidualsEachIteration is known there alone.
  const bool mainSection = (Sections()[0].first == section);
  KeywordTable keywords(section);
  FiniteDiffSettings::AddKeywords(keywords, s);
  keywords
      // A level of 0 or 100 percent has no finite quantile.
      .Real("CI_Pct", &s->m_CIPct)
      .Above(0.0)
      .AtMost(99.9999)
      .OrDefault(95.0)
      .Call(
          "Default",
          [s](char*) {
            // Default, AllStats and NoStats each set the whole group of switches, so they override
            // switches taken before them and can be refined by later ones. None of the three
            // touches m_bWriteIterResiduals.
            s->m_bNoStats = false;
            s->m_bStdDev = s->m_bStdErr = s->m_bCorrCoeff = true;
            s->m_bNormPlot = s->m_bBeale = s->m_bLinssen = s->m_bCooksD = false;
            s->m_bDFBETAS = s->m_bMatrices = s->m_bConfidence = s->m_bSensitivity = false;
            s->m_bRunsTest = s->m_bMMRI = false;
            s->m_bAutorun = false;
            s->m_bExcludeParams = s->m_bExcludeObs = true;
            s->m_bBestBoxCox = false;
          },
          "flag")
      .Call(
          "AllStats",
          [s](char*) {
            s->m_bNoStats = false;
            s->m_bStdDev = s->m_bStdErr = s->m_bCorrCoeff = s->m_bNormPlot = true;
            s->m_bBeale = s->m_bLinssen = s->m_bCooksD = s->m_bDFBETAS = true;
            s->m_bMatrices = s->m_bConfidence = s->m_bSensitivity = true;
            s->m_bRunsTest = s->m_bMMRI = true;
            s->m_bExcludeParams = s->m_bExcludeObs = s->m_bBestBoxCox = s->m_bAutorun = true;
          },
          "flag")
      .Call(
          "NoStats",
          [s](char*) {
            // After this, a single switch in the main section clears m_bNoStats again, while the
            // same switch in the second section sets its own flag and leaves m_bNoStats true.
            s->m_bNoStats = true;
            s->m_bStdDev = s->m_bStdErr = s->m_bCorrCoeff = s->m_bNormPlot = false;
            s->m_bBeale = s->m_bLinssen = s->m_bCooksD = s->m_bDFBETAS = false;
            s->m_bMatrices = s->m_bConfidence = s->m_bSensitivity = false;
            s->m_bRunsTest = s->m_bMMRI = false;
            s->m_bExcludeParams = s->m_bExcludeObs = s->m_bBestBoxCox = s->m_bAutorun = false;
          },
          "flag");
  // Keywords that switch one statistic on, in the order they are tested.
  const std::pair<const char*, bool*> switches[] = {
      {"BestBoxCox", &s->m_bBestBoxCox},
      {"StdDev", &s->m_bStdDev},
      {"StdErr", &s->m_bStdErr},
      {"CorrCoeff", &s->m_bCorrCoeff},
      {"NormPlot", &s->m_bNormPlot},
      {"Beale", &s->m_bBeale},
      {"Linssen", &s->m_bLinssen},
      {"CooksD", &s->m_bCooksD},
      {"DFBETAS", &s->m_bDFBETAS},
      {"Matrices", &s->m_bMatrices},
      {"Confidence", &s->m_bConfidence},
      {"Sensitivity", &s->m_bSensitivity},
      {"RunsTest", &s->m_bRunsTest},
      {"AutorunFunction", &s->m_bAutorun},
      {"MMRI", &s->m_bMMRI},
  };
  for (const auto& sw : switches) {
    // The handler captures the pointer to the setting itself. A reference to the array entry would
    // dangle, as the array ends with this function while the table is returned.
    bool* flag = sw.second;
    keywords.Call(
        sw.first,
        [s, flag, mainSection](char*) {
          *flag = true;
          if (mainSection) s->m_bNoStats = false;
        },
        "flag");
  }
  keywords.Set("ExcludeInsensitiveParameters", &s->m_bExcludeParams, true)
      .Set("IncludeInsensitiveParameters", &s->m_bExcludeParams, false)
      .Set("ExcludeInsensitiveObservations", &s->m_bExcludeObs, true)
      .Set("IncludeInsensitiveObservations", &s->m_bExcludeObs, false);
  if (mainSection) keywords.Set("WriteResidualsEachIteration", &s->m_bWriteIterResiduals, true);
  return keywords;
}

// Without a readable file the settings keep the values they had. If the main section is present,
// its statistics switches are cleared first, so the section turns on just what it names; the
// second section then adds to that result without clearing anything.
void StatsClass::InitFromFile(const char* fileName) {
  m_NumJacEvals = 0;
  m_NumOptStepEvals = 0;
  m_NumStatsEvals = 0;

  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open stats. config. file. Using Defaults");
    return;
  }

  const auto& main = Sections()[0];
  // The exclusion flags are not cleared here: they say how insensitive rows and columns are
  // treated and keep their values unless a keyword changes them.
  if (CheckToken(file, main.first.c_str())) {
    m_bNoStats = false;
    m_bStdDev = m_bStdErr = m_bCorrCoeff = m_bNormPlot = m_bBeale = m_bLinssen = false;
    m_bCooksD = m_bDFBETAS = m_bMatrices = m_bConfidence = m_bSensitivity = false;
    m_bRunsTest = m_bMMRI = false;
    m_bAutorun = false;
    m_bWriteIterResiduals = false;
    Keywords(main.first.c_str(), this)
        .ReadSection(file, fileName, main.first.c_str(), main.second.c_str());
  }

  // Searched from behind the first section, or from the top without one.
  const auto& more = Sections()[1];
  if (CheckToken(file, more.first.c_str())) {
    Keywords(more.first.c_str(), this)
        .ReadSection(file, fileName, more.first.c_str(), more.second.c_str());
  }

  std::fclose(file);
}

void WriteFiniteDiffTypes(FILE* file, int diffType, int incType) {
  std::fprintf(file, "Difference Type    : ");
  switch (diffType) {
    case FD_FORWARD:
      std::fprintf(file, "Forward\n");
      break;
    case FD_OUTSIDE_CENTRAL:
      std::fprintf(file, "Outside Central\n");
      break;
    case FD_PARABOLIC:
      std::fprintf(file, "Parabolic Central\n");
      break;
    case FD_BEST_FIT:
      std::fprintf(file, "Best-fit Central\n");
      break;
    default:
      std::fprintf(file, "Unknown\n");
      break;
  }
  std::fprintf(file, "Increment Type    : ");
  switch (incType) {
    case FD_VALUE_REL:
      std::fprintf(file, "Value-Relative\n");
      break;
    case FD_ABSOLUTE:
      std::fprintf(file, "Absolute\n");
      break;
    case FD_OPTIMAL:
      std::fprintf(file, "Optimal\n");
      break;
    // FD_RANGE_REL has no case of its own and is reported here.
    default:
      std::fprintf(file, "Range-Relative\n");
      break;
  }
}

void WriteFiniteDiffIncrement(FILE* file, const char* name, int incType, double increment) {
  std::fprintf(file, "%-12s : ", name);
  // An optimal increment is worked out anew for each column by CalcOptimalStepSize, so there is no
  // fixed number to print.
  if (incType == FD_OPTIMAL)
    std::fprintf(file, "optimal\n");
  else
    std::fprintf(file, "%lf\n", increment);
}

// The result is that of the last fprintf: the number of characters written, or a negative value on
// failure.
int StatsClass::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nFinite Difference Metrics\n");
  WriteFiniteDiffTypes(file, m_DiffType, m_DiffIncType);
  std::fprintf(file, "Finite Difference Increments\n");
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < m_NumParams; i++) {
    WriteFiniteDiffIncrement(file, group->GetParamPtr(i)->GetName(), m_DiffIncType,
                             m_pDiffInc[static_cast<size_t>(i)]);
  }
  std::fprintf(file, "Finite Difference Mimumum Increment : %E\n", m_MinInc);
  // This counts trial runs of the model rather than whole Jacobians: a forward column adds 1, a
  // central one 2, and a retried column adds its runs again. Each process counts its own runs.
  std::fprintf(file, "Jacobian Evals     : %d\n", m_NumJacEvals);
  std::fprintf(file, "Optimal Step Evals : %d\n", m_NumOptStepEvals);
  return std::fprintf(file, "Statistics Evals   : %d\n", m_NumStatsEvals);
}

// ---------------------------------------------------------------------------
// Jacobian entries

double** StatsClass::CalcJacobian(bool excludeParams, bool excludeObs, double* best) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();

  // The marks and counts belong to the previous Jacobian. The test below adds to the counts, so
  // without this reset a second pass would count old exclusions again.
  m_bAdjusted = false;
  m_NumExclParams = 0;
  m_NumExclObs = 0;
  m_pExclObs.assign(m_pExclObs.size(), false);
  m_pExclParams.assign(m_pExclParams.size(), false);
  // The serial and parallel evaluations set this to true when the prediction slopes are filled.
  // The SuperMUSE path does not fill them, so there it stays false unless that path falls back to
  // serial execution.
  m_bPredJacobOk = false;

  if (size == 1) {
    if (IsSuperMUSE() && GetSuperMusePtr() != nullptr)
      EvalJacSuperMUSE();
    else
      EvalJacSerial(best);
  } else {
    // Both calls are collective: each process has to reach them, in this order, with the same
    // numbers of parameters and observations, or the MPI calls wait for each other.
    bool stop = BcastJacobian();
    EvalJacParallel(stop);
  }

  // Tested after the last column: the runs after a stop all return the same
  // value, and the columns they make look insensitive. Every process has
  // finished its columns here, so a stop file that one of them made is seen.
  m_bJacobStopped = StopRequested();
  // The insensitivity test is skipped after a stop, as zero columns made by the stop would be
  // marked or would end the program.
  if (m_bJacobStopped) {
    CalcUnweightedJacobian();
    return m_pJacob.Ptr();
  }
  // In a parallel run the other processes hold a zero Jacobian at this point, which the test would
  // take for a completely insensitive one.
  if (rank == 0) TestInsensitivity(excludeParams, excludeObs);
  CalcUnweightedJacobian();
  return m_pJacob.Ptr();
}

double** StatsClass::CalcJacobian(double* best) {
  // Levenberg-Marquardt always takes insensitive rows and columns out.
  return CalcJacobian(true, true, best);
}

// Records the model's present objective, parameters and observations as the best point of this
// Jacobian. It has to be called while the model still holds the results of that run.
void StatsClass::StoreMinJac() {
  m_pMinJac[0] = m_pModel->GetObjFuncVal();
  m_pModel->GetParamGroupPtr()->ReadParams(&m_pMinJac[1]);
  // Without observations the index 1 + np lies one past the end of the vector, hence the guard.
  if (m_NumObs > 0)
    m_pModel->GetObsGroupPtr()->ReadObservations(&m_pMinJac[1 + static_cast<size_t>(m_NumParams)]);
}

// Fills the columns one after another in this process. The centre is stored first, since
// BuildColumn takes its middle values from the backup and returns the model to it after each
// column.
void StatsClass::EvalJacSerial(double* best) {
  m_pCenterBackup->Store();
  StoreMinJac();
  // The Jacobian program keeps zero columns as they are and lives with a
  // completely insensitive Jacobian.
  const bool retryAllowed = (GetProgramType() != PROG_JACOBIAN);
  for (int i = 0; i < m_NumParams; i++) {
    // A copy for each parameter: BuildColumn may change it to forward at a bound, and that must
    // not carry over to the next parameter.
    FiniteDiffType type = m_DiffType;
    double sum = BuildColumn(i, type, m_DiffIncType, best, nullptr);
    // A vanishing column may come from too small an increment: try once more
    // with the range-relative one, keeping a type forced by a bound.
    if ((sum <= STATS_NEARLY_ZERO) && (m_DiffIncType != FD_RANGE_REL) && retryAllowed) {
      // The second call overwrites the same column, so the slopes of the failed attempt leave no
      // trace.
      BuildColumn(i, type, FD_RANGE_REL, best, nullptr);
    }
  }
  m_bPredJacobOk = true;
}

// Returns the size of the step as a value of at least 0; PlanColumn chooses the direction.
// Range-relative, bounds 0 and 10 with a factor of 0.001 give 0.01. Value-relative, a parameter at
// 0 gives m_MinInc.
double StatsClass::CalcIncrement(int i, FiniteDiffIncType incType) {
  ParameterABC* param = m_pModel->GetParamGroupPtr()->GetParamPtr(i);
  const double x = param->GetEstVal();
  const double c = m_pDiffInc[static_cast<size_t>(i)];
  switch (incType) {
    case FD_VALUE_REL:
      return MyMax(std::fabs(x * c), m_MinInc);
    case FD_ABSOLUTE:
      return std::fabs(c);
    case FD_OPTIMAL: {
      // A working copy of all parameters, which CalcOptimalStepSize changes in place for its trial
      // runs.
      std::vector<double> values(static_cast<size_t>(m_NumParams));
      m_pModel->GetParamGroupPtr()->ReadParams(values.data());
      return CalcOptimalStepSize(i, values.data());
    }
    case FD_RANGE_REL:
    default:
      return std::fabs((param->GetUprBnd() - param->GetLwrBnd()) * c);
  }
}

// Iterates h = sqrt(4e-6 * f0 / f''), with f'' estimated from runs at x0 - h and x0 + h. For f0 =
// 100 and f'' = 4 the ratio is 4e-4 / 4 = 1e-4 and h is 0.01. If this does not settle within five
// rounds, or the curvature is unusable, the starting step h0 is returned. The cost is one run and
// up to ten more per parameter.
double StatsClass::CalcOptimalStepSize(int i, double* x) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  ParameterABC* param = group->GetParamPtr(i);
  const size_t k = static_cast<size_t>(i);
  const double x0 = x[k];

  const double f0 = m_pModel->Execute();
  m_NumOptStepEvals++;

  double h0 = 0.002 * std::fabs(x0);
  // A parameter at 0 has no value-scaled start: use the range-relative one.
  if (h0 == 0.0) h0 = std::fabs((param->GetUprBnd() - param->GetLwrBnd()) * m_pDiffInc[k]);
  double h = h0;
  const double target = 4e-6 * f0;
  double result = h0;

  // A parameter at 0 whose bounds coincide has a start of 0, which would divide by zero below;
  // that 0 is then returned as it is.
  if (h0 > 0.0) {
    for (int round = 0; round < 5; round++) {
      x[k] = x0 + h;
      group->WriteParams(x);
      const double fPlus = m_pModel->Execute();
      m_NumOptStepEvals++;
      x[k] = x0 - h;
      group->WriteParams(x);
      const double fMinus = m_pModel->Execute();
      m_NumOptStepEvals++;

      // The central second difference of the objective. A value of 0 means no curvature, so there
      // is no step to derive from it.
      const double fpp = (fPlus - f0 - f0 + fMinus) / (h * h);
      if (fpp == 0.0) break;
      const double ratio = target / fpp;
      // Also refuses NaN, which would otherwise become the next step.
      if (!(ratio > 0.0)) break;
      const double hn = std::sqrt(std::fabs(ratio));
      if (!std::isfinite(hn)) break;
      // The tolerance is absolute, in the units of the parameter.
      if (std::fabs(hn - h) <= 1e-6) {
        result = hn;
        break;
      }
      h = hn;
    }
  }

  // This puts the parameters back but not the model's results, which are still those of the last
  // trial. The centre's observations are in m_pCenterBackup, which the callers store before they
  // plan a column.
  x[k] = x0;
  group->WriteParams(x);
  return result;
}

// Runs the model with parameter i at value and stores the outcome in store. The parameter stays at
// the trial point; BuildColumn restores the centre after its last trial. The caller needs
// *applied, because the slope has to be divided by the step really taken.
double StatsClass::RunTrial(int i, double value, double* best, ModelBackup* store,
                            double* applied) {
  ParameterABC* param = m_pModel->GetParamGroupPtr()->GetParamPtr(i);
  param->SetEstVal(value);
  // The value the model really gets (clamped, rounded or thresholded).
  *applied = param->GetEstVal();
  const double f = m_pModel->Execute();
  // best may be null, as in the parallel evaluation, where no trial is saved here and the best
  // point travels through m_pMinJac instead.
  if ((best != nullptr) && (f < *best)) {
    m_pModel->SaveBest(0);
    *best = f;
  }
  m_NumJacEvals++;
  store->Store();
  // This has to follow Execute directly, before the model is moved back to the centre, since
  // StoreMinJac reads the model's present state.
  if (m_pMinJac[0] > f) StoreMinJac();
  return f;
}

// Gives the derivative at the centre from the values there (y0) and at the trial points x1 (y1)
// and x2 (y2). Trial points that fell together after clamping or rounding give a slope of 0
// instead of a division by zero.
double StatsClass::Slope(const Column& col, double y0, double y1, double y2) {
  switch (col.type) {
    case FD_OUTSIDE_CENTRAL: {
      const double step = col.x1 - col.x2;
      return (step != 0.0) ? (y1 - y2) / step : 0.0;
    }
    case FD_PARABOLIC: {
      double** inv = m_pParabolaInv.Ptr();
      // The order y2, y0, y1 matches the rows x2, x, x1 that FitParabola puts into the matrix. For
      // y = x * x at 1, 2 and 3 this gives a = 1 and b = 0, and the slope at 2 is 4.
      const double a = inv[0][0] * y2 + inv[0][1] * y0 + inv[0][2] * y1;
      const double b = inv[1][0] * y2 + inv[1][1] * y0 + inv[1][2] * y1;
      return 2.0 * a * col.x + b;
    }
    case FD_BEST_FIT: {
      // The least-squares line through three points: (3 * sum(xy) - sum(x) * sum(y)) / (3 *
      // sum(xx) - sum(x)^2). For the points (1, 1), (2, 4) and (3, 9), s is 6 and d is 42 - 36 =
      // 6, so the slope is (108 - 84) / 6 = 4.
      const double s = col.x + col.x2 + col.x1;
      const double d = 3.0 * (col.x * col.x + col.x2 * col.x2 + col.x1 * col.x1) - s * s;
      if (d == 0.0) return 0.0;
      return (3.0 * (col.x * y0 + col.x1 * y1 + col.x2 * y2) - (y0 + y1 + y2) * s) / d;
    }
    case FD_FORWARD:
    default: {
      const double step = col.x1 - col.x;
      return (step != 0.0) ? (y1 - y0) / step : 0.0;
    }
  }
}

// Has to run after both trial positions are known and before Slope is used, as it fills the
// inverse that Slope reads and may change col.type. The inverse is shared, so it holds for the
// current column alone.
void StatsClass::FitParabola(Column& col) {
  if (col.type != FD_PARABOLIC) return;
  // Built from the points the model really saw.
  double** mat = m_pParabolaMat.Ptr();
  const double pts[3] = {col.x2, col.x, col.x1};
  for (int r = 0; r < 3; r++) {
    mat[r][0] = pts[r] * pts[r];
    mat[r][1] = pts[r];
    mat[r][2] = 1.0;
  }
  // A singular design (points too close together) has no parabola; the
  // outside central slope through the same two trials stands in for it.
  if (!MatInv(m_pParabolaMat.Ptr(), m_pParabolaInv.Ptr(), 3)) col.type = FD_OUTSIDE_CENTRAL;
}

// Writes column i into the Jacobian and its transpose and returns the sum of the absolute slopes,
// by which the callers recognise a vanishing column. Absolute values keep slopes of opposite sign
// from cancelling.
double StatsClass::StoreSlopes(int i, const Column& col, double* jacobBuf) {
  double sum = 0.0;
  const size_t np = static_cast<size_t>(m_NumParams);
  for (int j = 0; j < m_NumObs; j++) {
    const double y0 = m_pCenterBackup->GetObs(j, true, true);
    const double y1 = m_pPlusBackup->GetObs(j, true, true);
    // A forward column has made no second run, so the minus backup may still hold another column's
    // results and is not read.
    const double y2 = (col.type != FD_FORWARD) ? m_pMinusBackup->GetObs(j, true, true) : 0.0;
    const double d = Slope(col, y0, y1, y2);
    m_pJacob.Ptr()[j][i] = d;
    m_pJacobT.Ptr()[i][j] = d;
    // The buffer is stored row by row: with 3 parameters, parameter 2 of observation 1 goes to 2 +
    // 1 * 3 = 5. EvalJacParallel reads it back by the same rule.
    if (jacobBuf != nullptr) jacobBuf[static_cast<size_t>(i) + static_cast<size_t>(j) * np] = d;
    sum += std::fabs(d);
  }
  return sum;
}

// Plans the trial points, runs them, and turns the stored results into slopes for the observations
// and predictions. The model has to stand at the centre on entry, because PlanColumn takes the
// current value as the centre. On return type is forward if a bound forced it, and the sum of the
// observation slopes decides on a retry.
double StatsClass::BuildColumn(int i, FiniteDiffType& type, FiniteDiffIncType incType, double* best,
                               double* jacobBuf) {
  double h = 0.0;
  Column col = PlanColumn(i, type, incType, &h);
  const double x1 = col.x1;
  const double x2 = col.x2;
  // RunTrial replaces the planned position in col by the one the parameter accepted, so Slope and
  // FitParabola work with real distances.
  RunTrial(i, x1, best, m_pPlusBackup.get(), &col.x1);
  if (col.type != FD_FORWARD) RunTrial(i, x2, best, m_pMinusBackup.get(), &col.x2);

  FitParabola(col);
  const double sum = StoreSlopes(i, col, jacobBuf);

  // The same slopes for the predictions, from the stored response values
  // (unweighted, untransformed); they do not count as sensitivity.
  const int npred = NumPredictions();
  for (int k = 0; k < npred; k++) {
    const size_t uk = static_cast<size_t>(k);
    const double y0 = m_pCenterBackup->m_pRespVals[uk];
    const double y1 = m_pPlusBackup->m_pRespVals[uk];
    const double y2 = (col.type != FD_FORWARD) ? m_pMinusBackup->m_pRespVals[uk] : 0.0;
    m_pPredJacob.Ptr()[k][i] = Slope(col, y0, y1, y2);
  }

  // Without this the next column would start from this one's last trial point, and two parameters
  // would differ from the centre at once.
  m_pCenterBackup->SemiRestore();
  // A type forced to forward by a bound stays forward for a retry; a
  // parabola replaced for singularity does not.
  if (col.type == FD_FORWARD) type = FD_FORWARD;
  return sum;
}

// ---------------------------------------------------------------------------
// Parallel and SuperMUSE evaluation

bool StatsClass::BcastJacobian() {
  // Process 0 alone decides on the stop file, so that every process runs the
  // same columns and meets the same collective calls.
  const bool stop = StopRequested();

  const size_t np = static_cast<size_t>(m_NumParams);
  const size_t nobs = static_cast<size_t>(m_NumObs);
  if (m_pBcastBuf.empty()) m_pBcastBuf.assign(1 + np + nobs, 0.0);

  ParameterGroup* params = m_pModel->GetParamGroupPtr();
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  // Each process fills the buffer with its own point, and the broadcast replaces it by that of
  // process 0. Writing it back gives all processes the same centre without another model run.
  m_pBcastBuf[0] = m_pModel->GetObjFuncVal();
  params->ReadParams(&m_pBcastBuf[1]);
  if (nobs > 0) obs->ReadObservations(&m_pBcastBuf[1 + np]);

  MPI_Bcast(m_pBcastBuf.data(), static_cast<int>(m_pBcastBuf.size()), MPI_DOUBLE, 0,
            MPI_COMM_WORLD);

  m_pModel->SetObjFuncVal(m_pBcastBuf[0]);
  params->WriteParams(&m_pBcastBuf[1]);
  if (nobs > 0) obs->WriteObservations(&m_pBcastBuf[1 + np]);
  return stop;
}

// Columns are dealt out in turn: with 3 processes and 8 parameters, process 1 computes columns 1,
// 4 and 7. The others stay 0 in its buffer, so the sum over the processes puts each column
// together on process 0. BcastJacobian has to come first, to give all of them one centre.
void StatsClass::EvalJacParallel(bool stop) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  const size_t np = static_cast<size_t>(m_NumParams);
  const size_t nobs = static_cast<size_t>(m_NumObs);
  const size_t cells = np * nobs;

  StoreMinJac();
  // The zeros matter: a cell left from an earlier Jacobian would be added to the sum.
  m_pJacobBuf.assign(cells, 0.0);
  m_pCenterBackup->Store();

  // The prediction rows are split like the observation columns. Their centre
  // is process 0's, as for the observations: each process read its own
  // output files, which hold its own point.
  const int npred = NumPredictions();
  const size_t predCells = static_cast<size_t>(npred) * np;
  if (npred > 0) {
    MPI_Bcast(m_pCenterBackup->m_pRespVals.data(), npred, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    // Puts the received prediction values into the model as well, so that it agrees with the
    // centre backup.
    m_pCenterBackup->SemiRestore();
    m_pPredJacob.Fill(0.0);
  }

  const bool retryAllowed = (GetProgramType() != PROG_JACOBIAN);
  // After a stop every column stays zero, on every process alike.
  for (int k = rank; !stop && (k < m_NumParams); k += size) {
    FiniteDiffType type = m_DiffType;
    double sum = BuildColumn(k, type, m_DiffIncType, nullptr, m_pJacobBuf.data());
    if ((sum <= STATS_NEARLY_ZERO) && (m_DiffIncType != FD_RANGE_REL) && retryAllowed) {
      BuildColumn(k, type, FD_RANGE_REL, nullptr, m_pJacobBuf.data());
    }
  }

  std::vector<double> total(cells, 0.0);
  MPI_Reduce(m_pJacobBuf.data(), total.data(), static_cast<int>(cells), MPI_DOUBLE, MPI_SUM, 0,
             MPI_COMM_WORLD);
  for (size_t j = 0; j < nobs; j++) {
    for (size_t k = 0; k < np; k++) {
      // The full matrix exists on process 0 alone; the other processes are set to 0 rather than
      // left with their own columns.
      const double d = (rank == 0) ? total[k + j * np] : 0.0;
      m_pJacob[j][k] = d;
      m_pJacobT[k][j] = d;
    }
  }

  if (npred > 0) {
    std::vector<double> predTotal(predCells, 0.0);
    MPI_Reduce(m_pPredJacob.Data(), predTotal.data(), static_cast<int>(predCells), MPI_DOUBLE,
               MPI_SUM, 0, MPI_COMM_WORLD);
    // Copied in place: the row pointers point into the cells.
    if (rank == 0)
      std::copy(predTotal.begin(), predTotal.end(), m_pPredJacob.Data());
    else
      m_pPredJacob.Fill(0.0);
  }
  m_bPredJacobOk = true;

  BcastMinJac();
}

// Leaves each process with a point of the lowest objective found by any of them. Each round
// broadcasts one process's best so far: from 5, 3 and 4, round 0 sends 5 and changes nothing,
// round 1 sends 3 and all hold 3, and round 2 sends 3 again.
void StatsClass::BcastMinJac() {
  const int size = NumProcesses();
  if (m_pBcastBuf.empty()) m_pBcastBuf.assign(m_pMinJac.size(), 0.0);
  m_pBcastBuf = m_pMinJac;
  for (int r = 0; r < size; r++) {
    MPI_Bcast(m_pBcastBuf.data(), static_cast<int>(m_pBcastBuf.size()), MPI_DOUBLE, r,
              MPI_COMM_WORLD);
    if (m_pMinJac[0] > m_pBcastBuf[0]) m_pMinJac = m_pBcastBuf;
    // The buffer is both input and output of the broadcast, so it has to hold this process's best
    // before its turn to send comes.
    m_pBcastBuf = m_pMinJac;
  }
}

// Chooses the trial points around the current value. If a full step up would pass the upper bound,
// the column becomes a forward one with a step down and *h turns negative: at 9.999 with a bound
// of 10 and a step of 0.01, x1 is 9.989. If a full step down would pass the lower bound, it
// becomes a forward one with a step up.
StatsClass::Column StatsClass::PlanColumn(int i, FiniteDiffType type, FiniteDiffIncType incType,
                                          double* h) {
  ParameterABC* param = m_pModel->GetParamGroupPtr()->GetParamPtr(i);
  const double x = param->GetEstVal();
  *h = CalcIncrement(i, incType);
  Column col{type, x, x, x};
  if (x + *h > param->GetUprBnd()) {
    col.x1 = x - *h;
    *h = -*h;
    col.type = FD_FORWARD;
  } else if (x - *h < param->GetLwrBnd()) {
    col.type = FD_FORWARD;
    col.x1 = x + *h;
  } else if (col.type == FD_FORWARD) {
    col.x1 = x + *h;
  } else {
    // Central types go half a step to each side, so the points lie one step apart: a centre of 5
    // and a step of 0.01 give 5.005 and 4.995.
    col.x1 = x + *h / 2.0;
    col.x2 = x - *h / 2.0;
  }
  return col;
}

// Works in two passes: the first writes all trial points as tasks, the second collects the results
// once the tasker has finished. What the second pass needs of the plan is kept in the m_pTask
// vectors.
void StatsClass::EvalJacSuperMUSE() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  SuperMUSE* tasker = GetSuperMusePtr();
  m_pCenterBackup->Store();
  StoreMinJac();

  // One task per trial point, in parameter order.
  for (int i = 0; i < m_NumParams; i++) {
    const size_t k = static_cast<size_t>(i);
    ParameterABC* param = group->GetParamPtr(i);
    double h = 0.0;
    Column col = PlanColumn(i, m_DiffType, m_DiffIncType, &h);
    param->SetEstVal(col.x1);
    // The accepted value is kept, not the planned one, as the slopes are formed from it in the
    // second pass.
    m_pTaskPlus[k] = param->GetEstVal();
    tasker->WriteTask(group);
    m_pTaskMinus[k] = col.x2;
    if (col.type != FD_FORWARD) {
      param->SetEstVal(col.x2);
      m_pTaskMinus[k] = param->GetEstVal();
      tasker->WriteTask(group);
    }
    m_pTaskDiffType[k] = col.type;
    m_pTaskInc[k] = h;
    m_pTaskCenter[k] = col.x;
    m_pCenterBackup->SemiRestore();
  }
  tasker->FinishTaskFile();

  if (!tasker->WaitForTasker()) {
    LogError(ERR_SMUSE, "Reverting to serial execution.");
    // Switched off for good measure of consistency: later Jacobians take the serial path instead
    // of waiting for the tasker again.
    DisableSuperMUSE();
    // No trial point of the serial columns counts as a new best.
    double best = -1.0;
    EvalJacSerial(&best);
    return;
  }

  // Results are matched by position alone, so this pass has to count tasks as the first one wrote
  // them. With a forward column followed by a central one, task 0 belongs to the first and tasks 1
  // and 2 to the second.
  int task = 0;
  for (int i = 0; i < m_NumParams; i++) {
    const size_t k = static_cast<size_t>(i);
    ParameterABC* param = group->GetParamPtr(i);
    Column col{m_pTaskDiffType[k], m_pTaskCenter[k], m_pTaskPlus[k], m_pTaskMinus[k]};
    FitParabola(col);
    // The parameter is set before the result is gathered, so that the backup and StoreMinJac
    // record the trial position together with its results.
    param->SetEstVal(col.x1);
    double f = tasker->GatherResult(task++);
    m_NumJacEvals++;
    m_pPlusBackup->Store();
    if (m_pMinJac[0] > f) StoreMinJac();
    if (col.type != FD_FORWARD) {
      param->SetEstVal(col.x2);
      f = tasker->GatherResult(task++);
      m_NumJacEvals++;
      m_pMinusBackup->Store();
      if (m_pMinJac[0] > f) StoreMinJac();
    }
    StoreSlopes(i, col, nullptr);
    m_pCenterBackup->SemiRestore();
  }
}

// ---------------------------------------------------------------------------
// Insensitivity tests and the unweighted copy

void StatsClass::TestInsensitivity(bool excludeParams, bool excludeObs) {
  double** jac = m_pJacob.Ptr();
  double total = 0.0;
  for (int j = 0; j < m_NumObs; j++)
    for (int i = 0; i < m_NumParams; i++) total += std::fabs(jac[j][i]);

  // Without any slope the statistics switched off here cannot be formed, so the rest is written
  // out and the program ends. A Jacobian run goes on instead, and the tests below then mark or
  // report its rows and columns.
  if (total <= STATS_NEARLY_ZERO) {
    LogError(ERR_JACOBIAN, "Jacobian matrix is completely insensitive");
    if (GetProgramType() != PROG_JACOBIAN) {
      m_bStdDev = m_bStdErr = m_bCorrCoeff = m_bNormPlot = m_bBeale = m_bLinssen = false;
      m_bCooksD = m_bDFBETAS = m_bMatrices = m_bConfidence = m_bSensitivity = false;
      AppendStats(false);
      ExitProgram(1);
    }
  }

  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (int j = 0; j < m_NumObs; j++) {
    double sum = 0.0;
    for (int i = 0; i < m_NumParams; i++) sum += std::fabs(jac[j][i]);
    if (sum > STATS_NEARLY_ZERO) continue;
    // Rows are just marked here and the matrix stays whole; AdjustJacobian takes them out later.
    // Without exclusion the observation is reported and stays in.
    if (excludeObs) {
      m_pExclObs[static_cast<size_t>(j)] = true;
      m_NumExclObs++;
    } else {
      LogErrorF(ERR_INS_OBS, "%s appears to be insensitive", obs->GetObsPtr(j)->GetName());
    }
  }
  if (m_NumExclObs > 0) {
    LogErrorF(ERR_JACOBIAN, "Jacobian has %d insensitive observations", m_NumExclObs);
  }

  ParameterGroup* params = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < m_NumParams; i++) {
    double sum = 0.0;
    // The sum runs over all observations, marked ones included; their slopes add next to nothing.
    for (int j = 0; j < m_NumObs; j++) sum += std::fabs(jac[j][i]);
    if (sum > STATS_NEARLY_ZERO) continue;
    if (excludeParams) {
      m_pExclParams[static_cast<size_t>(i)] = true;
      m_NumExclParams++;
    } else {
      LogErrorF(ERR_INS_PARM, "%s appears to be insensitive", params->GetParamPtr(i)->GetName());
    }
  }
  if (m_NumExclParams > 0) {
    LogErrorF(ERR_JACOBIAN, "Jacobian has %d insensitive parameters", m_NumExclParams);
  }
}

// Divides the weight back out row by row, as the weight belongs to the observation. It has to run
// before AdjustJacobian, which moves the rows of both matrices and would break the match between
// row j and observation j.
void StatsClass::CalcUnweightedJacobian() {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (int j = 0; j < m_NumObs; j++) {
    const double w = GetObsWeight(obs->GetObsPtr(j));
    for (int i = 0; i < m_NumParams; i++) {
      m_pJacobUW.Ptr()[j][i] = UnWeightJacobian(m_pJacob.Ptr()[j][i], w);
    }
  }
}

// ---------------------------------------------------------------------------
// Reduction, normal matrix and residuals

void StatsClass::AdjustJacobian() {
  // Takes the marked rows and columns out by closing the gaps, so the kept ones form the top left
  // block and zeros fill the rest. Call it once per CalcJacobian: the marks refer to the original
  // positions, and a second call would remove kept rows or columns.
  m_bAdjusted = true;
  const int np = m_NumParams;
  const int nobs = m_NumObs;
  double** jac = m_pJacob.Ptr();
  double** juw = m_pJacobUW.Ptr();

  if (m_NumExclObs > 0) {
    // kept counts the kept rows so far and does not advance at a marked one. With rows 1 and 2 of
    // four marked, row 1 is overwritten by row 2, which then stands at index 1 and is overwritten
    // by row 3; rows 0 and 3 remain, followed by two zero rows.
    int kept = 0;
    for (int j = 0; j < nobs; j++) {
      if (!m_pExclObs[static_cast<size_t>(j)]) {
        kept++;
        continue;
      }
      // The marked row now stands at index kept.
      for (int i = 0; i < np; i++) {
        for (int r = kept; r < nobs - 1; r++) {
          jac[r][i] = jac[r + 1][i];
          juw[r][i] = juw[r + 1][i];
        }
        jac[nobs - 1][i] = 0.0;
        juw[nobs - 1][i] = 0.0;
      }
    }
  }

  if (m_NumExclParams > 0) {
    int kept = 0;
    for (int i = 0; i < np; i++) {
      if (!m_pExclParams[static_cast<size_t>(i)]) {
        kept++;
        continue;
      }
      for (int j = 0; j < nobs; j++) {
        for (int c = kept; c < np - 1; c++) {
          jac[j][c] = jac[j][c + 1];
          juw[j][c] = juw[j][c + 1];
        }
        jac[j][np - 1] = 0.0;
        juw[j][np - 1] = 0.0;
      }
    }
  }

  double** jt = m_pJacobT.Ptr();
  // The transpose is rebuilt from the reduced matrix, since CalcNormal multiplies the two and
  // needs them in the same order.
  for (int j = 0; j < nobs; j++)
    for (int i = 0; i < np; i++) jt[i][j] = jac[j][i];
}

// Forms the product of the transposed Jacobian and the Jacobian. After AdjustJacobian it covers
// the kept block alone: 5 parameters with 1 excluded give a 4 by 4 matrix.
double** StatsClass::CalcNormal() {
  int np = m_NumParams;
  int nobs = m_NumObs;
  if (m_bAdjusted) {
    np -= m_NumExclParams;
    nobs -= m_NumExclObs;
  }
  MatMult(m_pJacobT.Ptr(), m_pJacob.Ptr(), m_pNormal.Ptr(), np, nobs, np);
  return m_pNormal.Ptr();
}

// The reverse of the reduction: spreads a vector of kept entries back to full length, with 0 at
// the marked places. With entry 1 of four marked, (a, b, c, 0) becomes (a, 0, b, c). v needs room
// for the full length, and its padding at the end is what falls off.
void StatsClass::AdjustVector(double* v, bool obs) {
  const int n = obs ? m_NumObs : m_NumParams;
  const int marked = obs ? m_NumExclObs : m_NumExclParams;
  const std::vector<bool>& marks = obs ? m_pExclObs : m_pExclParams;
  if (marked <= 0) return;
  // Ascending order is needed: once the marked places before i are filled, index i is the entry's
  // final position.
  for (int i = 0; i < n; i++) {
    if (!marks[static_cast<size_t>(i)]) continue;
    for (int k = n - 1; k > i; k--) v[k] = v[k - 1];
    v[i] = 0.0;
  }
}

// Fills the whole vector in observation order, which also undoes an earlier AdjustResiduals. The
// pointer leads into the member and does not outlive its contents.
double* StatsClass::CalcResiduals() {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (int j = 0; j < m_NumObs; j++) {
    m_pResiduals[static_cast<size_t>(j)] = obs->GetObsPtr(j)->CalcResidual(true, true);
  }
  return m_pResiduals.data();
}

// Closes the gaps as AdjustJacobian does for rows, so residual and row numbers agree again. It
// expects the full vector from CalcResiduals, not one already reduced.
void StatsClass::AdjustResiduals() {
  if (m_NumExclObs <= 0) return;
  const int n = m_NumObs;
  int kept = 0;
  for (int j = 0; j < n; j++) {
    if (!m_pExclObs[static_cast<size_t>(j)]) {
      kept++;
      continue;
    }
    for (int r = kept; r < n - 1; r++) m_pResiduals[static_cast<size_t>(r)] = m_pResiduals[r + 1];
    m_pResiduals[static_cast<size_t>(n - 1)] = 0.0;
  }
}

// Takes the squared residuals of the marked observations out of f, which has to be a sum of
// squares over all observations. With residuals 1, 2 and 3, f = 14 and the second marked, the
// result is 10. The squares are read before AdjustResiduals moves the entries.
double StatsClass::AdjustObjFunc(double f) {
  CalcResiduals();
  for (int j = 0; j < m_NumObs; j++) {
    if (m_pExclObs[static_cast<size_t>(j)]) {
      const double r = m_pResiduals[static_cast<size_t>(j)];
      f -= r * r;
    }
  }
  AdjustResiduals();
  return f;
}

// Keeps the better point for each step. A file this process already wrote for the step stays if
// its objective is lower than the present one; otherwise the previous step's file is the one to
// beat and is copied forward if it is lower.
void StatsClass::WriteResiduals(int step, char* prefix) {
  if (m_bNoStats || !m_bWriteIterResiduals) return;

  const int rank = ProcessNumber();
  const std::string name = ResidualFileName(prefix, rank, step);
  const std::string previous = ResidualFileName(prefix, rank, step - 1);
  std::set<std::string>& ours = ResidualFilesOfThisRun();

  const double w = m_pModel->GetObjFuncVal();
  // Infinity stands for "nothing to compare with": no finite objective is larger, so a missing or
  // unreadable file lets the present point be written.
  double a = std::numeric_limits<double>::infinity();
  double b = a;
  if (ours.count(name) > 0) {
    ReadResidualFileObjective(name, &a);
  } else if (ours.count(previous) > 0) {
    ReadResidualFileObjective(previous, &b);
  }

  if (w > a) return;
  if (w > b) {
    // This step starts from the previous step's better point.
    std::error_code ec;
    std::filesystem::copy_file(previous, name, std::filesystem::copy_options::overwrite_existing,
                               ec);
    // A failed copy is not listed, so the next call does not take the name for a file of this run.
    if (!ec) ours.insert(name);
    return;
  }

  FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) return;
  ours.insert(name);
  std::fprintf(file, "Iteration/Step : %d\n", step);
  std::fprintf(file, "Processor/Rank : %d\n", rank);
  std::fprintf(file, "Min WSSE       : %E\n", w);
  std::fprintf(file, "\nParameter Values\n");
  m_pModel->GetParamGroupPtr()->Write(file, WRITE_OPT);
  std::fprintf(file, "\n\nObservation Residuals\n");
  std::fprintf(file, "\nObservation   Measured      Simulated     Weight        Residual        ");
  if (m_bExcludeObs) std::fprintf(file, "   Sensitive?");
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (int j = 0; j < m_NumObs; j++) {
    Observation* o = obs->GetObsPtr(j);
    std::fprintf(file, "\n");
    std::fprintf(file, "%-12s  %E  %E  %E  %+E   ", o->GetName(), o->GetMeasuredVal(false, false),
                 o->GetComputedVal(false, false), GetObsWeight(o), o->CalcResidual(true, true));
    // The heading of this column depends on the same flag, so the two have to change together.
    if (m_bExcludeObs) std::fprintf(file, m_pExclObs[static_cast<size_t>(j)] ? "   NO" : "   YES");
  }
  std::fprintf(file, "\n");
  std::fclose(file);
}
