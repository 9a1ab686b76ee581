/*
 * Holds one candidate's genes and passes breeding, mutation and copying on to them one by one.
 * Slots start out null and have to be filled through SetGenePtr before the other operations run,
 * since these call each gene without a null test. CreateRandomChromo and CreateChromo use an
 * existing chromosome as the pattern and return one the caller owns.
 */
#include "population/Chromosome.h"

#include "core/Exception.h"

Chromosome::Chromosome(double fitness, int numGenes)
    : m_Fitness(fitness), m_Genes(static_cast<size_t>(numGenes > 0 ? numGenes : 0)) {
  IncCtorCount();
}

void Chromosome::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Genes.clear();
  IncDtorCount();
}

Gene* Chromosome::GetGenePtr(int i) const {
  if (i < 0 || i >= GetNumGenes()) FatalF(ERR_ARR_BNDS, "GetGenePtr(): index out of bounds");
  return m_Genes[static_cast<size_t>(i)].get();
}

void Chromosome::SetGenePtr(Gene* gene, int i) {
  if (i < 0 || i >= GetNumGenes()) {
    LogErrorF(ERR_ARR_BNDS, "SetGenePtr(): index out of bounds");
    // Ownership passed with the call, so a refused gene is deleted here rather than leaked.
    delete gene;
    return;
  }
  m_Genes[static_cast<size_t>(i)].reset(gene);
}

// Both fitnesses and the gene count go along for gene types that weigh the parents by them; binary
// genes ignore them. The other chromosome needs at least as many genes, or GetGenePtr ends the
// run.
void Chromosome::Crossover(Chromosome* other) {
  const int n = GetNumGenes();
  for (int i = 0; i < n; i++) {
    GetGenePtr(i)->Crossover(other->GetGenePtr(i), m_Fitness, other->GetFitness(), n);
  }
}

// Adds to counts, which needs one entry per gene, so totals build up over many calls.
void Chromosome::Mutate(int* counts) {
  for (int i = 0; i < GetNumGenes(); i++) counts[i] += GetGenePtr(i)->Mutate();
}

// Values go into the existing genes, so no gene changes owner and pointers to them stay valid.
void Chromosome::Copy(Chromosome* other) {
  if (other->GetNumGenes() != GetNumGenes()) return;
  m_Fitness = other->GetFitness();
  for (int i = 0; i < GetNumGenes(); i++) GetGenePtr(i)->Copy(other->GetGenePtr(i));
}

// The new chromosome carries this one's fitness until it is evaluated.
Chromosome* Chromosome::CreateRandomChromo() const {
  Chromosome* c = new Chromosome(m_Fitness, GetNumGenes());
  for (int i = 0; i < GetNumGenes(); i++) c->SetGenePtr(GetGenePtr(i)->CreateRandomGene(), i);
  return c;
}

Chromosome* Chromosome::CreateChromo(const double* values) const {
  Chromosome* c = new Chromosome(m_Fitness, GetNumGenes());
  for (int i = 0; i < GetNumGenes(); i++) c->SetGenePtr(GetGenePtr(i)->CreateGene(values[i]), i);
  return c;
}

void Chromosome::SetMutationRate(double rate) {
  for (int i = 0; i < GetNumGenes(); i++) GetGenePtr(i)->SetMutationRate(rate);
}
