// Random numbers: the run-time's linear congruential generator (seeding and
// draw counts only) and the program's lagged-Fibonacci generator of
// Marsaglia and Zaman, which picks taglines and signatures.
//
// The fractions of the lag table are multiples of 2^-24 in [0, 1); they are
// held here as integers scaled by 2^24, which keeps every step exact.
#pragma once

#include <array>
#include <cstdint>

struct RandomState {
  uint32_t RuntimeSeed;
  std::array<int32_t, 98> U;  // u[1..97]
  int32_t C, Cd, Cm;
  int I97, J97;
};

extern RandomState Random;

// The run-time generator: seed := seed * 134775813 + 1; below n = seed * n div 2^32.
void Seed_runtime_random(uint32_t seed);
uint16_t Runtime_random(uint16_t n);
// The run-time seed from a time of day, as DOS gives it.
uint32_t Runtime_seed_from_time(int hours, int minutes, int seconds, int hundredths);

void Seed_random(int32_t ij, int32_t kl);
// One lagged-Fibonacci step; the result scaled by 2^24.
int32_t Random_step();
// 0..n-1, from 3 to 10 steps as the run-time generator decides.
uint16_t Random_int(uint16_t n);
