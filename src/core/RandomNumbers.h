#ifndef VORLANE_CORE_RANDOMNUMBERS_H
#define VORLANE_CORE_RANDOMNUMBERS_H

// One pseudo-random stream per process, seeded once from the RandomSeed keyword (or the clock)
// plus the process number. When "VorRandomNumbers.txt" exists its numbers replace the generator.

// Seed read from the input file (or the clock), plus the process number.
int ReadRandomSeed(void);
// The fixed seed of the process; the first call reads it and fixes it.
int GetRandomSeed(void);
// Re-seeds the generator and moves the fixed-number position to the seed.
void ResetRandomSeed(int seed);
// Warm start: takes the seed from the seed line of an earlier run's "VorOutput0.txt",
// plus the process number.
void RestoreRandomSeed(void);

// Next raw number: rand() or the next entry of the fixed-number table.
int MyRand(void);
// Frees the fixed-number table.
void MyRandCleanup(void);

// Uniform number in [0, 1].
double UniformRandom(void);
// MyRand() / 2147483647.0 with the number taken as signed: the same as UniformRandom for the
// generator's numbers, but a negative table entry gives a negative fraction, not one above 1.
double SignedUniformRandom(void);
// Standard normal deviate (polar method).
double GaussRandom(void);

// Deck of the cards 0..n-1 drawn without putting them back.
// action -1 creates a deck of n cards, -2 refills it, -3 frees it; any other action draws a card.
int SampleWithReplacement(int action, int n);

#endif  // VORLANE_CORE_RANDOMNUMBERS_H
