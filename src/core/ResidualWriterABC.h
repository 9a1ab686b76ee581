// What the registry needs of the statistics: writing the residual files of an
// iteration. The statistics object implements it, so core stays below it.
#ifndef VORLANE_CORE_RESIDUALWRITERABC_H
#define VORLANE_CORE_RESIDUALWRITERABC_H

class ResidualWriterABC {
 public:
  virtual ~ResidualWriterABC() = default;
  // Writes the residual files of iteration step; prefix is writable.
  virtual void WriteResiduals(int step, char* prefix) = 0;
};

#endif
