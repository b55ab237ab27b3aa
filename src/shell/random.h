#pragma once

#include <cstdint>
#include <functional>

// The one source of chance for the whole program; tests replace it.

// A whole number drawn uniformly from 0 to bound - 1 (bound > 0).
int RandomInt(int bound);

// A whole number from 0 to 32767 divided by 32768.
double RandomFraction();

// Replaces the generator: the function receives the bound and returns the
// draw. An empty function restores the real generator.
void SetRandomForTesting(std::function<int(int bound)> draw);
