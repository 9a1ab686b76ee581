// The built-in model "BoxCox()": the normal probability plot correlation of
// Box-Cox transformed weighted residuals, read from "BoxCoxIn.txt" and
// written to "BoxCoxOut.txt" in the current folder.
#ifndef VORLANE_STATS_BOXCOXMODEL_H
#define VORLANE_STATS_BOXCOXMODEL_H

// 0 after writing the output; -1 when a file cannot be opened.
int BoxCoxModel();
// The Box-Cox transform of value * weight: ln for lambda 0, (x^lambda - 1) /
// lambda otherwise; a product of zero or below is reported on standard
// output and returned unchanged.
double BoxCoxVal(double value, double weight, double lambda);
// Correlation of the n values with their normal scores (Blom's plotting
// positions); sorts the values ascending in place.
double BoxCoxNPP(double* values, int n);

#endif
