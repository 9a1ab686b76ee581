// Diagnostic probes of the memory the process and the machine use, written as
// comma-separated lines. They read the kernel's process-status text on Linux;
// elsewhere GetMemUsage returns -1 and LogMemUsage writes nothing.
#ifndef VORLANE_CORE_MEMORYPROBES_H
#define VORLANE_CORE_MEMORYPROBES_H

// The process's virtual and resident size in kB; -1 when the line is missing.
double getVmSize();
double getVmRSS();
// The number from the first decimal digit of a status line on.
double parseLine(const char* line);
// The whole kB of the first line of the status file that begins with label;
// -1 when there is none (or the file cannot be read).
double ReadStatusValue(const char* statusFile, const char* label);
// The resident size in kB times 1000.
double GetMemUsage();
// Six lines "<label>,<figure>,<value>" to standard output (null path) or
// appended to the file at path.
void LogMemUsage(const char* path, const char* label);

#endif
