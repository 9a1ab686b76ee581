// Entry functions of the programs, one per program type.
#ifndef VORLANE_RUN_ENTRYPOINTS_H
#define VORLANE_RUN_ENTRYPOINTS_H

// Declares the functions through which a run is started, be it a search, an analysis of given
// points or the text conversion. The functions from GA_Program to BEERS_Program share one
// signature, so a caller can choose one by program type and hand it the command line in the same
// way. ConvertToASCII takes no arguments because it finds the main input file by itself. None of
// them returns a value, so the call itself tells the caller nothing about the outcome.
void GA_Program(int argc, char** argv);
void BGA_Program(int argc, char** argv);
void SCEUA_Program(int argc, char** argv);
void BIS_Program(int argc, char** argv);
void SMP_Program(int argc, char** argv);
void PSO_Program(int argc, char** argv);
void APPSO_Program(int argc, char** argv);
void PSO_LEVMAR_Program(int argc, char** argv);
void SA_Program(int argc, char** argv);
void CSA_Program(int argc, char** argv);
void VSA_Program(int argc, char** argv);
void LEV_Program(int argc, char** argv);
void GMLMS_Program(int argc, char** argv);
void PWL_Program(int argc, char** argv);
void STPDSC_Program(int argc, char** argv);
void FLRV_Program(int argc, char** argv);
void STATS_Program(int argc, char** argv);
void Jacobian_Program(int argc, char** argv);
void Hessian_Program(int argc, char** argv);
void Gradient_Program(int argc, char** argv);
void EVAL_Program(int argc, char** argv);
void GRID_Program(int argc, char** argv);
void DDSAU_Program(int argc, char** argv);
void DDS_Program(int argc, char** argv);
void PDDS_Program(int argc, char** argv);
void DiscreteDDS_Program(int argc, char** argv);
void GLUE_Program(int argc, char** argv);
void RJSMP_Program(int argc, char** argv);
void METRO_Program(int argc, char** argv);
void SMOOTH_Program(int argc, char** argv);
void PADDS_Program(int argc, char** argv);
void PARA_PADDS_Program(int argc, char** argv);
void BEERS_Program(int argc, char** argv);

// Program type 17: text conversion of database files.
void ConvertToASCII();

#endif
