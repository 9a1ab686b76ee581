/*
 * Carries candidates between chromosomes and the model's parameter group, and remembers the best
 * point for telescoping. MakeParameterCorrections pulls a candidate towards that point and
 * EvalFitness then runs it; TakeResult feeds in runs made elsewhere. The lowest objective and the
 * telescoping fraction are shared by the whole process, while the best values belong to each
 * communicator.
 */
#include "population/ChromosomeCommunicator.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "population/BinaryGene.h"
#include "population/Chromosome.h"
#include "population/RealGene.h"
#include "run/RegistryLookup.h"

namespace {
// Once per process, shared by every communicator of the run.
double m_LowestObjective = std::numeric_limits<double>::infinity();
// Starts at 0 and grows by 1 / budget with each corrected chromosome, reaching about 1 when the
// budget is used up.
double m_TelescopeFraction = 0.0;
}  // namespace

ModelChromoComm::ModelChromoComm(ModelABC* model) : m_pModel(model) { IncCtorCount(); }

void ModelChromoComm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Best.clear();
  IncDtorCount();
}

ParameterGroup* ModelChromoComm::GetParamGroupPtr() { return m_pModel->GetParamGroupPtr(); }

void ModelChromoComm::CheckGeneCount(Chromosome* chromosome) {
  if (chromosome->GetNumGenes() != GetParamGroupPtr()->GetNumParams()) {
    FatalF(ERR_PRM_MISMATCH, "Number of genes != Number of parameters");
  }
}

// Until a result arrives, the group's present values serve as the best point, so this has to run
// before a candidate overwrites the group. The extra entry keeps the vector from being empty,
// which is what marks it as filled.
void ModelChromoComm::FillBestValues() {
  if (!m_Best.empty()) return;
  ParameterGroup* group = GetParamGroupPtr();
  m_Best.assign(static_cast<size_t>(group->GetNumParams()) + 1, 0.0);
  group->ReadParams(m_Best.data());
}

Chromosome* ModelChromoComm::CreateProto(double mutationRate) {
  ParameterGroup* group = GetParamGroupPtr();
  const int n = group->GetNumParams();
  // Chosen so that n independent gene tests all fail with probability one half, whatever n is: one
  // gene gets rate 0.5, two get about 0.293 each, and 0.707 * 0.707 = 0.5.
  const double crossoverRate = 1.0 - std::pow(0.5, 1.0 / n);
  const bool real = (GetProgramType() == PROG_GA);
  Chromosome* proto = new Chromosome(0.0, n);
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    const double lwr = p->GetLwrBnd();
    const double upr = p->GetUprBnd();
    const double mid = (lwr + upr) / 2.0;
    Gene* gene =
        real
            ? static_cast<Gene*>(new RealEncodedGene(mid, lwr, upr, mutationRate, crossoverRate))
            : static_cast<Gene*>(new BinaryEncodedGene(mid, lwr, upr, mutationRate, crossoverRate));
    proto->SetGenePtr(gene, i);
  }
  return proto;
}

ParameterGroup* ModelChromoComm::ConvertChromosome(Chromosome* chromosome) {
  CheckGeneCount(chromosome);
  ParameterGroup* group = GetParamGroupPtr();
  for (int i = 0; i < chromosome->GetNumGenes(); i++) {
    group->GetParamPtr(i)->SetEstVal(chromosome->GetGenePtr(i)->GetValue());
  }
  return group;
}

double ModelChromoComm::EvalFitness(Chromosome* chromosome) {
  FillBestValues();
  ConvertChromosome(chromosome);
  const double objective = m_pModel->Execute();
  // A tie moves the best point to the newer candidate. The starting value of infinity lets the
  // first ordinary result in.
  if (objective <= m_LowestObjective) {
    m_LowestObjective = objective;
    GetParamGroupPtr()->ReadParams(m_Best.data());
  }
  // The sign flips because the model minimises while selection prefers larger fitness.
  chromosome->SetFitness(-objective);
  return -objective;
}

// Follows the same rule as EvalFitness, but takes the point from the array because the group does
// not hold a candidate that ran elsewhere.
void ModelChromoComm::TakeResult(const double* values, double objective) {
  FillBestValues();
  if (objective <= m_LowestObjective) {
    m_LowestObjective = objective;
    for (int i = 0; i < GetParamGroupPtr()->GetNumParams(); i++) m_Best[i] = values[i];
  }
}

// Works in two stages: each gene is first telescoped towards the best point, then the model
// corrects the group as a whole. The second stage needs every parameter already set, hence the
// separate loops.
void ModelChromoComm::MakeParameterCorrections(Chromosome* chromosome) {
  FillBestValues();
  CheckGeneCount(chromosome);
  ParameterGroup* group = GetParamGroupPtr();
  const int n = chromosome->GetNumGenes();
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    Gene* gene = chromosome->GetGenePtr(i);
    const double y = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), m_Best[i],
                                          m_TelescopeFraction, gene->GetValue());
    gene->SetValue(y);
    p->SetEstVal(y);
  }
  m_pModel->PerformParameterCorrections();
  // The corrected values go back into the genes, so that fitness and breeding refer to the point
  // that is run.
  for (int i = 0; i < n; i++)
    chromosome->GetGenePtr(i)->SetValue(group->GetParamPtr(i)->GetEstVal());
  // A budget of 1000 evaluations adds 0.001 per chromosome, so the budget has to be set to a
  // nonzero count beforehand.
  m_TelescopeFraction += 1.0 / static_cast<double>(m_Budget);
}
