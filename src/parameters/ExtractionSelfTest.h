// Self-test of the extraction of parameter values from a model input file by
// comparison with its template: prints six extracted values.
#ifndef VORLANE_PARAMETERS_EXTRACTIONSELFTEST_H
#define VORLANE_PARAMETERS_EXTRACTIONSELFTEST_H

// Extracts "____DUR____", "____VEL____", "___F__", "__A_", "__P_" and "___H__"
// from "input.txt" against "input.tpl" in the current folder and prints each
// as "<name> = <value>" by its descriptor; always 0.
int TestSupportUtilities();

#endif
