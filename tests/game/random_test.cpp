// The Mersenne Twister against the published reference sequences (the
// standard library's mt19937 is the same generator), the exact bounded
// integers, and each sampler's range, edges and mean.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "lib/crandom.h"

namespace {

// The only test that uses g_Random or unseeded generators, so the module's
// seed counter starts from its first value here.
TEST(Random, UnseededGeneratorsFollowTheReferenceSeeds) {
  std::mt19937 ref;  // seed 5489
  EXPECT_EQ(g_Random.NextDword(), 3499211612u);
  ref();
  for (int i = 1; i < 2000; ++i) ASSERT_EQ(g_Random.NextDword(), ref()) << i;

  CRandom a{}, b{};
  EXPECT_EQ(a.NextDword(), std::mt19937(5490)());
  EXPECT_EQ(b.NextDword(), std::mt19937(5491)());
}

TEST(Random, SeedMatchesTheReferenceAndRestarts) {
  CRandom r{};
  r.Seed(5489);
  uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) last = r.NextDword();
  EXPECT_EQ(last, 4123659995u);  // the 10000th output

  r.Seed(42);
  std::mt19937 ref(42);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(r.NextDword(), ref()) << i;
}

TEST(Random, SeedArrayMatchesTheReference) {
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  CRandom r{};
  r.SeedArray(key, 4);
  const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  for (uint32_t e : expected) EXPECT_EQ(r.NextDword(), e);

  // An empty key seeds without reading it.
  r.SeedArray(nullptr, 0);
  EXPECT_EQ(r.m_bSeeded, 1);
}

TEST(Random, NextRealTakesTwoOutputs) {
  CRandom r{};
  r.Seed(7);
  std::mt19937 ref(7);
  for (int i = 0; i < 1000; ++i) {
    const uint32_t a = ref() >> 5, b = ref() >> 6;
    const double x = r.NextReal();
    ASSERT_EQ(x, (a * 67108864.0 + b) / 9007199254740992.0);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
}

TEST(Random, NextBelowEdges) {
  CRandom r{};
  r.Seed(11);
  EXPECT_EQ(r.NextBelow(0), 0);
  EXPECT_EQ(r.NextBelow(-5), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.NextBelow(1), 0);

  // A power of two gives the top bits of one output, also when the bound
  // changes between calls.
  r.Seed(11);
  std::mt19937 ref(11);
  for (int i = 0; i < 400; ++i) {
    const int k = 1 + i % 30;
    ASSERT_EQ(r.NextBelow(1 << k), (int)(ref() >> (32 - k))) << k;
  }
}

TEST(Random, NextBelowIsUniform) {
  // Bounds just over a power of two reject most often and reuse the rest of
  // a draw; each value must still come up equally often.
  CRandom r{};
  r.Seed(3);
  for (int n : {3, 5, 6, 7, 1000, 0x40000001}) {
    const int buckets = n < 8 ? n : 4;
    std::vector<int> count(buckets, 0);
    const int draws = 6000 * buckets;
    for (int i = 0; i < draws; ++i) {
      const int v = r.NextBelow(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
      ++count[(int)((long long)v * buckets / n)];
    }
    for (int c : count) EXPECT_NEAR(c, 6000, 400) << n;
  }
}

TEST(Random, SamplersStayInRangeWithTheRightMean) {
  CRandom r{};
  r.Seed(2024);
  struct Case {
    const char* name;
    std::function<double()> draw;
    double lo, hi, mean, tol;
  };
  const double inf = INFINITY;
  const Case cases[] = {
      {"Exponential", [&] { return r.Exponential(); }, 0, inf, 1.0, 0.05},
      {"Normal", [&] { return r.Normal(); }, -inf, inf, 0.0, 0.05},
      {"Gamma(3)", [&] { return r.Gamma(3.0); }, 0, inf, 3.0, 0.1},
      {"Gamma(0.5)", [&] { return r.Gamma(0.5); }, 0, inf, 0.5, 0.03},
      {"Gamma(1)", [&] { return r.Gamma(1.0); }, 0, inf, 1.0, 0.05},
      {"ChiSquare(4)", [&] { return r.ChiSquare(4.0); }, 0, inf, 4.0, 0.15},
      {"Beta(2,3)", [&] { return r.Beta(2.0, 3.0); }, 0, 1, 0.4, 0.02},
      {"FDist(5,10)", [&] { return r.FDist(5.0, 10.0); }, 0, inf, 1.25, 0.1},
      {"TDist(10)", [&] { return r.TDist(10.0); }, -inf, inf, 0.0, 0.05},
      {"TDist(2)", [&] { return r.TDist(2.0); }, -inf, inf, 0.0, 0.2},
      {"Weibull(2)", [&] { return r.Weibull(2.0); }, 0, inf, 0.886227, 0.03},
      {"Power(2)", [&] { return r.Power(2.0); }, 0, 1, 0.75, 0.02},
      {"Logistic", [&] { return r.Logistic(); }, -inf, inf, 0.0, 0.1},
      {"Triangle", [&] { return r.Triangle(); }, -1, 1, 0.0, 0.03},
      {"Geometric(0.25)", [&] { return r.Geometric(0.25); }, 1, inf, 4.0, 0.15},
      {"Binomial(10,0.3)", [&] { return r.Binomial(10, 0.3); }, 0, 10, 3.0, 0.1},
      {"Poisson(4)", [&] { return r.Poisson(4.0); }, 0, inf, 4.0, 0.1},
  };
  for (const Case& c : cases) {
    double sum = 0.0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
      const double x = c.draw();
      ASSERT_TRUE(std::isfinite(x)) << c.name;
      ASSERT_GE(x, c.lo) << c.name;
      ASSERT_LE(x, c.hi) << c.name;
      sum += x;
    }
    EXPECT_NEAR(sum / n, c.mean, c.tol) << c.name;
  }
  // Spread of the normal, and the t distribution's heavier spread.
  double sq = 0.0, tsq = 0.0;
  for (int i = 0; i < 20000; ++i) {
    const double z = r.Normal(), t = r.TDist(10.0);
    sq += z * z;
    tsq += t * t;
  }
  EXPECT_NEAR(sq / 20000, 1.0, 0.05);
  EXPECT_NEAR(tsq / 20000, 1.25, 0.08);
  // Half of a standard Cauchy lies within 1 of 0.
  int within = 0;
  for (int i = 0; i < 20000; ++i) within += std::fabs(r.Cauchy()) < 1.0;
  EXPECT_NEAR(within / 20000.0, 0.5, 0.02);
  // A large mean, past where e^lambda overflows.
  double big = 0.0;
  for (int i = 0; i < 100; ++i) big += r.Poisson(800.0);
  EXPECT_NEAR(big / 100, 800.0, 10.0);
}

TEST(Random, SamplerEdgeValues) {
  CRandom r{};
  r.Seed(5);
  EXPECT_EQ(r.Geometric(1.0), 1);
  EXPECT_EQ(r.Geometric(0.0), 0);
  EXPECT_EQ(r.Binomial(10, 0.0), 0);
  EXPECT_EQ(r.Binomial(10, 1.0), 10);
  EXPECT_EQ(r.Poisson(0.0), 0);
  EXPECT_EQ(r.Gamma(0.0), 0.0);
  EXPECT_EQ(r.Gamma(-1.0), 0.0);

  double v[3];
  EXPECT_EQ(r.UnitSphere(v, 3), 3);
  EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-12);
  EXPECT_EQ(r.UnitSphere(v, 1), 1);
  EXPECT_EQ(std::fabs(v[0]), 1.0);
  EXPECT_EQ(r.UnitSphere(v, 0), 0);

  // Correlation 1 and -1 give equal and opposite pairs; 0.8 about 0.8.
  double a, b;
  r.BiNormal(1.0, &a, &b);
  EXPECT_EQ(a, b);
  r.BiNormal(-1.0, &a, &b);
  EXPECT_EQ(a, -b);
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (int i = 0; i < 20000; ++i) {
    r.BiNormal(0.8, &a, &b);
    sab += a * b;
    saa += a * a;
    sbb += b * b;
  }
  EXPECT_NEAR(sab / std::sqrt(saa * sbb), 0.8, 0.02);
  EXPECT_NEAR(saa / 20000, 1.0, 0.05);

  // Normal draws in pairs: two calls take two outputs.
  r.Seed(9);
  std::mt19937 ref(9);
  r.Normal();
  r.Normal();
  ref();
  ref();
  EXPECT_EQ(r.NextDword(), ref());
  // Reseeding drops a waiting variate.
  r.Seed(9);
  const double first = r.Normal();
  r.Seed(9);
  EXPECT_EQ(r.Normal(), first);
}

}  // namespace
