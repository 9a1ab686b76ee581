/*
 * Runs a generational search over a ChromosomePool and leaves the model at the best point it
 * found. Optimize has the pool build its members, may overwrite member 0 with a known point, then
 * repeats evaluate, measure, save the best and breed. Fitness is the negated objective, so a
 * higher fitness means a lower objective. Breeding happens on process 0 alone; the other processes
 * follow the same loop, and a broadcast after it puts them all at the same point for the final
 * run.
 */
#include "population/GeneticAlgorithm.h"

#include <mpi.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "model/Model.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"
#include "stats/StatUtility.h"

GeneticAlgorithm::GeneticAlgorithm(ModelABC* model)
    : m_pModel(model), m_pPool(std::make_unique<ChromosomePool>()) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

GeneticAlgorithm::~GeneticAlgorithm() { Destroy(); }

// The flag keeps an explicit call followed by the destructor from counting the destruction twice.
void GeneticAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pPool.reset();
  IncDtorCount();
}

void GeneticAlgorithm::WarmStart() {
  const std::vector<double> values = RecordedBestPoint(m_pModel);
  m_pPool->SetChromosome(0, values.data());
}

void GeneticAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const bool root = (ProcessNumber() == 0);

  m_pPool->CreateComm(m_pModel);
  m_pPool->Initialize();
  // Both known starts go into member 0, so the extracted values, written second, win over the
  // recorded best point.
  if (m_pModel->CheckWarmStart()) WarmStart();
  if (group->m_bExtracted) {
    std::vector<double> values(static_cast<size_t>(np) + 1, 0.0);
    group->ReadParams(values.data());
    m_pPool->SetChromosome(0, values.data());
  }
  m_StopVal = m_pPool->GetConvergenceVal();
  m_MaxGens = m_pPool->GetNumGenerations();
  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, AlgorithmName());
  if (root) {
    WriteBanner(m_pModel, "gen    best fitness   ", " convergence value");
  }

  STATUS_STRUCT status;
  status.pct = 0.0f;
  status.maxIter = m_MaxGens;
  status.curIter = 0;
  status.numRuns = 0;
  // The objective of the best member of the last evaluated generation; none
  // while no generation was evaluated.
  double bestObj = DBL_MAX;
  bool evaluated = false;
  std::vector<double> bestValues(static_cast<size_t>(np) + 1, 0.0);
  // A stop before the first evaluation leaves these values as the best point, so the final run
  // happens where the group already stands.
  group->ReadParams(bestValues.data());

  // The count starts at 0 and includes the budget: 10 generations give up to 11 evaluations and 10
  // breedings.
  for (int g = 0; g <= m_MaxGens; g++) {
    m_CurGen = g;
    if (StopRequested()) break;
    m_pPool->EvalFitness();
    Chromosome* best = m_pPool->GetBestFit();
    const double fb = best->GetFitness();
    const double fm = m_pPool->CalcMedianFitness();
    // A median fitness of -12 and a best of -10 give |(-12 + 10) / -12|, about 0.167.
    m_CurStop = MedianConvergence(fm, fb);
    bestObj = -fb;
    evaluated = true;
    // Saved before breeding changes the member.
    m_pPool->ConvertChromosome(best);
    group->ReadParams(bestValues.data());
    if (root) {
      WriteRecord(m_pModel, g, fb, m_CurStop);
      status.pct = 100.0f * static_cast<float>(g) / static_cast<float>(m_MaxGens);
      status.curIter = g;
      status.numRuns = m_pModel->GetCounter() + m_pPool->GetRunsElsewhere();
      WriteStatus(&status);
      // The last generation breeds nothing, since no evaluation would follow.
      if (g < m_MaxGens) m_pPool->CreateNxtGen();
    }
    // The measure is never negative, so a threshold of 0 cannot end the loop here.
    if (m_StopVal > m_CurStop) {
      status.pct = 100.0f;
      break;
    }
    m_pModel->Bookkeep(false);
  }

  // Every process runs the final evaluation (and the statistics after it) at
  // process 0's best point.
  MPI_Bcast(bestValues.data(), np, MPI_DOUBLE, 0, MPI_COMM_WORLD);
  group->WriteParams(bestValues.data());
  m_pModel->Execute();
  m_pModel->Bookkeep(true);
  if (root) {
    WriteOptimal(m_pModel, bestObj);
    if (!evaluated) WriteNoEvaluationNote();
    status.numRuns = m_pModel->GetCounter();
    WriteStatus(&status);
    WriteAlgMetrics(this);
  }
  group->WriteParams(bestValues.data());
}

void GeneticAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void GeneticAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : %s\n", AlgorithmName());
  std::fprintf(file, "Desired Convergence Val : %E\n", m_StopVal);
  std::fprintf(file, "Actual Convergence Val  : %E\n", m_CurStop);
  std::fprintf(file, "Max Generations         : %d\n", m_MaxGens);
  std::fprintf(file, "Actual Generations      : %d\n", m_CurGen);
  m_pPool->WriteMetrics(file);
  m_pModel->WriteMetrics(file);
  // Judged on the last evaluated generation, so reaching the threshold just as the budget runs out
  // still counts.
  if (m_StopVal >= m_CurStop) {
    std::fprintf(file, "Algorithm successfully converged on a solution\n");
  } else {
    std::fprintf(file,
                 "Algorithm failed to converge on a solution, more generations may be needed\n");
  }
}

void GA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<GeneticAlgorithm>(); }
