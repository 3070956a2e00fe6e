// The random generators against values worked out by hand from the
// algorithm (a floating-point reference run separately), and the published
// check of the lagged-Fibonacci generator: after 20000 draws from seeds
// 1802 and 9373 the next six values times 2^24 are fixed.
#include <gtest/gtest.h>

#include "host/random.h"

TEST(SeedRandom, FirstStepsForSeeds) {
  struct Case {
    int32_t ij, kl;
    int32_t first[5];
  };
  const Case cases[] = {
      {1802, 9373, {1952718, 16187443, 14813785, 7054599, 8319089}},
      {0, 0, {5790094, 1344571, 2990437, 11091400, 5494037}},
      {12345, 6789, {2582435, 1555572, 14065688, 4340450, 7187333}},
      {31328, 30081, {11917343, 1358106, 15243129, 12750450, 9217884}},
      // Out of range: clamped to 31328 / 0.
      {31329, 30081, {11917343, 1358106, 15243129, 12750450, 9217884}},
      {-5, -5, {5790094, 1344571, 2990437, 11091400, 5494037}},
  };
  for (const auto& c : cases) {
    Seed_random(c.ij, c.kl);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(Random_step(), c.first[n]) << c.ij << "," << c.kl << " step " << n;
  }
}

TEST(SeedRandom, PublishedCheckAfter20000Draws) {
  Seed_random(1802, 9373);
  for (int n = 0; n < 20000; ++n) Random_step();
  const int32_t expected[6] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (int32_t e : expected) EXPECT_EQ(Random_step(), e);
}

TEST(RuntimeRandom, LinearCongruentialDraws) {
  Seed_runtime_random(0x12345678);
  const uint16_t expected[5] = {794, 476, 850, 946, 898};
  for (uint16_t e : expected) EXPECT_EQ(Runtime_random(1000), e);
  // Low word hours * 256 + minutes, high word seconds * 256 + hundredths.
  EXPECT_EQ(Runtime_seed_from_time(13, 7, 45, 99), 0x2d630d07u);
}

TEST(RandomInt, StepsChosenByTheRuntimeGenerator) {
  Seed_random(1802, 9373);
  Seed_runtime_random(0x12345678);
  const uint16_t expected[6] = {94, 89, 38, 39, 16, 51};
  for (uint16_t e : expected) EXPECT_EQ(Random_int(100), e);
}

TEST(RandomInt, StaysBelowN) {
  Seed_random(4711, 42);
  Seed_runtime_random(99);
  for (int n = 0; n < 2000; ++n) {
    EXPECT_EQ(Random_int(1), 0);
    EXPECT_LT(Random_int(7), 7);
  }
}
