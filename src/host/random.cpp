/*
 * Keeps two generators in the shared Random state. Random_int lets the run-time one choose how
 * often Random_step advances the lag table, then scales the last value. Its result therefore
 * depends on both RuntimeSeed and the table Seed_random filled.
 */
#include "host/random.h"

RandomState Random;

namespace {
constexpr int32_t One = 1 << 24;  // 1.0 at the generator's scale
}

// Until start-up seeds it from the clock, the generator stands on the
// published seeds, so a draw never finds it empty.
[[maybe_unused]] static const bool Seeded_at_load = (Seed_random(1802, 9373), true);

void Seed_runtime_random(uint32_t seed) { Random.RuntimeSeed = seed; }

uint16_t Runtime_random(uint16_t n) {
  Random.RuntimeSeed = Random.RuntimeSeed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(Random.RuntimeSeed) * n) >> 32);
}

uint32_t Runtime_seed_from_time(int hours, int minutes, int seconds, int hundredths) {
  uint32_t low = static_cast<uint32_t>(hours * 256 + minutes) & 0xFFFF;
  uint32_t high = static_cast<uint32_t>(seconds * 256 + hundredths) & 0xFFFF;
  return (high << 16) | low;
}

void Seed_random(int32_t ij, int32_t kl) {
  // The clamps keep i, j and k within 1..178 and l within 0..168; 1802 and 9373 give 12, 34, 56
  // and 78.
  if (ij < 0) ij = 0;
  if (ij > 31328) ij = 31328;
  if (kl < 0) kl = 0;
  if (kl > 30081) kl = 30081;
  int32_t i = ((ij / 177) % 177) + 2;
  int32_t j = (ij % 177) + 2;
  int32_t k = ((kl / 169) % 178) + 1;
  int32_t l = kl % 169;
  for (int ii = 1; ii <= 97; ++ii) {
    int32_t s = 0;
    int32_t t = One / 2;
    // Each pass settles one bit, from 2^23 down to 1, so s stays below One.
    for (int n = 0; n < 24; ++n) {
      int32_t m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t /= 2;
    }
    Random.U[ii] = s;
  }
  Random.C = 362436;
  Random.Cd = 7654321;
  Random.Cm = 16777213;
  Random.I97 = 97;
  Random.J97 = 33;
}

int32_t Random_step() {
  int32_t uni = Random.U[Random.I97] - Random.U[Random.J97];
  if (uni < 0) uni += One;
  Random.U[Random.I97] = uni;
  if (--Random.I97 == 0) Random.I97 = 97;
  if (--Random.J97 == 0) Random.J97 = 97;
  Random.C -= Random.Cd;
  if (Random.C < 0) Random.C += Random.Cm;
  // C is below One, so a single addition brings uni back into range.
  uni -= Random.C;
  if (uni < 0) uni += One;
  return uni;
}

uint16_t Random_int(uint16_t n) {
  int steps = Runtime_random(3) + Runtime_random(6) + 3;
  int32_t uni = 0;
  for (int s = 0; s < steps; ++s) uni = Random_step();
  // The product can take 40 bits, hence int64_t; uni is below 2^24, so the result is below n, or 0
  // when n is 0.
  return static_cast<uint16_t>((static_cast<int64_t>(uni) * n) >> 24);
}
