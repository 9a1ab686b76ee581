// The bridge between chromosomes and the model: the prototype chromosome
// built from the parameter group, chromosomes written into the group, model
// runs as fitness (minus the objective), and the telescoping and parameter
// corrections applied to a chromosome before it runs.
#ifndef VORLANE_POPULATION_CHROMOSOMECOMMUNICATOR_H
#define VORLANE_POPULATION_CHROMOSOMECOMMUNICATOR_H

#include <vector>

class Chromosome;
class ModelABC;
class ParameterGroup;

class ChromosomeCommunicator {
 public:
  virtual ~ChromosomeCommunicator() = default;
  virtual void Destroy() = 0;
  virtual double EvalFitness(Chromosome* chromosome) = 0;
  virtual Chromosome* CreateProto(double mutationRate) = 0;
  virtual ParameterGroup* ConvertChromosome(Chromosome* chromosome) = 0;
  virtual ParameterGroup* GetParamGroupPtr() = 0;
  virtual void MakeParameterCorrections(Chromosome* chromosome) = 0;
};

class ModelChromoComm : public ChromosomeCommunicator {
 public:
  explicit ModelChromoComm(ModelABC* model);
  ~ModelChromoComm() override { Destroy(); }
  ModelChromoComm(const ModelChromoComm&) = delete;
  ModelChromoComm& operator=(const ModelChromoComm&) = delete;

  void Destroy() override;
  double EvalFitness(Chromosome* chromosome) override;
  // Real genes for the real-coded program, binary genes otherwise; every
  // gene starts at the middle of its range.
  Chromosome* CreateProto(double mutationRate) override;
  ParameterGroup* ConvertChromosome(Chromosome* chromosome) override;
  ParameterGroup* GetParamGroupPtr() override;
  void MakeParameterCorrections(Chromosome* chromosome) override;

  void SetBudget(long long budget) { m_Budget = budget; }
  // Takes the objective of a candidate evaluated elsewhere (values in group
  // order) into the best values used for telescoping.
  void TakeResult(const double* values, double objective);

 private:
  void CheckGeneCount(Chromosome* chromosome);
  void FillBestValues();

  ModelABC* m_pModel;
  std::vector<double> m_Best;
  long long m_Budget = 1;
  bool m_bDestroyed = false;
};

#endif
