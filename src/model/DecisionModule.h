// Chooses, evaluation by evaluation, whether the complex model or one of the
// surrogate models answers. Models are ranked by the corrected Akaike
// information criterion of their weighted sums of squared errors; whichever
// answers, the complex model ends the evaluation holding that model's
// objective and computed observations.
#ifndef VORLANE_MODEL_DECISIONMODULE_H
#define VORLANE_MODEL_DECISIONMODULE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/KeywordTable.h"

class ModelABC;
class Model;
class SurrogateModel;

// The keywords of the surrogate block (BeginSurrogateModels), each looked up
// in the whole block, with their defaults.
struct DecisionSettings {
  // SelectionScheme: "unbiased" evaluates every model every time; any other
  // word keeps biased-but-random, after saying so.
  bool m_bBiased = true;
  bool m_bSchemeGiven = false;
  std::string m_Scheme;  // the word as given, lower-cased
  int m_NumSurrogates = 0;

  static KeywordTable Keywords(DecisionSettings* s);
  static const SectionMarkers& Sections();
};

class DecisionModule : public DecisionSettings {
 public:
  // Reads the surrogate section (the temporary copy of the surrogate block)
  // and builds the surrogate models; every input error ends the run.
  explicit DecisionModule(ModelABC* complexModel);
  ~DecisionModule();
  DecisionModule(const DecisionModule&) = delete;
  DecisionModule& operator=(const DecisionModule&) = delete;

  void Destroy();
  // One evaluation; the chosen model's objective value.
  double Execute();
  // Collective: shares the best AICc values, and with final also sums the
  // evaluation counts on process 0.
  void Bookkeep(bool final);
  void WriteMetrics(FILE* file);

  double EvalComplex();
  double EvalSurrogate(int i);
  int GetNumModelParams(int i);
  // 1 plus the number of values below values[i] (order 1) or above it
  // (order 0); 1 for n <= 0 or any other order.
  static int GetRank(int i, const double* values, int n, int order);
  static int GetRank(int i, const int* values, int n, int order);
  void ShareWeights();
  void CollectMetrics();

  int GetNumModels() const { return m_NumModels; }
  bool IsBiased() const { return m_bBiased; }
  int GetWeight(int i) const { return m_Weights[static_cast<size_t>(i)]; }
  int GetWeightSum() const { return m_Weights.back(); }
  ModelABC* GetModel(int i) const { return m_Models[static_cast<size_t>(i)]; }

 private:
  // AICc of an objective F for a model of k parameters.
  double CalcAICc(double f, int k) const;
  void ComputeWeights();
  // Evaluates model i and counts it; the surrogate's values are handed to
  // the complex model.
  double EvalModel(int i);
  void HandOver(int i);

  Model* m_pComplex = nullptr;
  // Entry 0 is the complex model (not owned), then the surrogates of m_Surrogates.
  std::vector<ModelABC*> m_Models;
  std::vector<std::unique_ptr<SurrogateModel>> m_Surrogates;
  std::vector<int> m_Weights;  // one per model, then their sum
  int m_NumModels = 1;
  int m_TotalEvals = 0;
  std::vector<int> m_Evals;
  std::vector<double> m_BestAICc;
  std::vector<double> m_BestWSSE;
  std::vector<double> m_CurAICc;
  std::vector<double> m_CurWSSE;
  bool m_bDestroyed = false;
};

#endif
