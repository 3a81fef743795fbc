#include "lib/crandom.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
constexpr double kPi = 3.14159265358979323846;
constexpr double kE = 2.718281828459045;

// Seeds handed to generators other than g_Random that are used unseeded.
uint32_t s_dwNextSeed = 5489;

}  // namespace

void CRandom::Seed(uint32_t dwSeed) {
  m_State[0] = dwSeed;
  for (int i = 1; i < kN; ++i) {
    m_State[i] = 1812433253u * (m_State[i - 1] ^ (m_State[i - 1] >> 30)) + (uint32_t)i;
  }
  m_nIndex = 0;
  m_bSeeded = 1;
  m_nCachedBound = 0;
  m_bNormalCached = 0;
}

void CRandom::SeedArray(const uint32_t* pKey, int nCount) {
  Seed(19650218u);
  // An empty key mixes in zeros rather than reading past its end.
  const bool bHaveKey = pKey && nCount > 0;
  int i = 1, j = 0;
  for (int k = std::max(kN, bHaveKey ? nCount : 0); k > 0; --k) {
    const uint32_t dwKey = bHaveKey ? pKey[j] : 0u;
    m_State[i] = (m_State[i] ^ ((m_State[i - 1] ^ (m_State[i - 1] >> 30)) * 1664525u)) + dwKey + (uint32_t)j;
    ++i;
    ++j;
    if (i >= kN) {
      m_State[0] = m_State[kN - 1];
      i = 1;
    }
    if (!bHaveKey || j >= nCount) j = 0;
  }
  for (int k = kN - 1; k > 0; --k) {
    m_State[i] = (m_State[i] ^ ((m_State[i - 1] ^ (m_State[i - 1] >> 30)) * 1566083941u)) - (uint32_t)i;
    ++i;
    if (i >= kN) {
      m_State[0] = m_State[kN - 1];
      i = 1;
    }
  }
  m_State[0] = 0x80000000u;  // keeps the state from being all zero
}

void CRandom::Regenerate() {
  for (int k = 0; k < kN; ++k) {
    const uint32_t y = (m_State[k] & kUpper) | (m_State[(k + 1) % kN] & kLower);
    m_State[k] = m_State[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
}

uint32_t CRandom::NextDword() {
  if (!m_bSeeded) {
    if (this == &g_Random) {
      Seed(5489u);
    } else {
      Seed(++s_dwNextSeed);
    }
  }
  if (m_nIndex <= 0 || m_nIndex >= kN) {
    Regenerate();
    m_nIndex = 0;
  }
  uint32_t y = m_State[m_nIndex];
  m_nIndex = (m_nIndex + 1) % kN;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double CRandom::NextReal() {
  const uint32_t a = NextDword() >> 5;
  const uint32_t b = NextDword() >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

double CRandom::Uniform() { return NextDword() * (1.0 / 4294967296.0); }

int CRandom::NextBelow(int n) {
  if (n <= 0) return 0;
  if (n != m_nCachedBound) {
    m_nCachedBound = n;
    m_dwCachedRange = (uint32_t)n;
    m_nCachedShift = 0;
    while (m_dwCachedRange <= 0x40000000u) {
      m_dwCachedRange <<= 1;
      ++m_nCachedShift;
    }
  }
  const uint32_t dwBound = (uint32_t)n;
  for (;;) {
    uint32_t b = NextDword() >> 1;
    if (b < m_dwCachedRange) return (int)(b >> m_nCachedShift);
    // Reuse the part of the draw past the range: it is uniform over what
    // remains, so cut that into the largest multiple of n that fits.
    uint32_t r = m_dwCachedRange;
    int s = m_nCachedShift;
    b -= r;
    uint32_t dwRemaining = 0x80000000u - r;
    while (dwRemaining >= dwBound) {
      while (r > dwRemaining) {
        r >>= 1;
        --s;
      }
      if (b < r) return (int)(b >> s);
      b -= r;
      dwRemaining -= r;
    }
  }
}

double CRandom::Exponential() { return -std::log(1.0 - Uniform()); }

double CRandom::Normal() {
  if (m_bNormalCached) {
    m_bNormalCached = 0;
    return m_fCachedNormal;
  }
  const double r = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
  const double theta = 2.0 * kPi * Uniform();
  m_fCachedNormal = r * std::sin(theta);
  m_bNormalCached = 1;
  return r * std::cos(theta);
}

void CRandom::BiNormal(double fRho, double* pOut1, double* pOut2) {
  fRho = std::clamp(fRho, -1.0, 1.0);
  double x, y, w;
  do {
    x = 2.0 * Uniform() - 1.0;
    y = 2.0 * Uniform() - 1.0;
    w = x * x + y * y;
  } while (w > 1.0 || w == 0.0);
  const double s = -std::log(w) / w;
  const double xs = x * std::sqrt((1.0 + fRho) * s);
  const double ys = y * std::sqrt((1.0 - fRho) * s);
  *pOut1 = xs + ys;
  *pOut2 = xs - ys;
}

int CRandom::UnitSphere(double* v, int n) {
  if (!v || n <= 0) return 0;
  double fLength;
  do {
    double fSum = 0.0;
    for (int i = 0; i < n; ++i) {
      v[i] = Normal();
      fSum += v[i] * v[i];
    }
    fLength = std::sqrt(fSum);
  } while (fLength == 0.0);
  for (int i = 0; i < n; ++i) v[i] /= fLength;
  return n;
}

double CRandom::Gamma(double a) {
  if (!(a > 0.0)) return 0.0;
  if (a > 1.0) {
    // Rejection from a Cauchy hump centred on the mode a - 1.
    const double b = std::sqrt(2.0 * a - 1.0);
    const double am = a - 1.0;
    for (;;) {
      const double y = std::tan(kPi * Uniform());
      const double x = am + b * y;
      if (x <= 0.0) continue;
      const double h = am * std::log(x / am) - b * y;
      if (h < -50.0) continue;
      if (Uniform() <= std::exp(h) * (1.0 + y * y)) return x;
    }
  }
  // Shape at most 1: a power-law head and an exponential tail.
  const double p0 = kE / (a + kE);
  for (;;) {
    const double u = Uniform();
    const double v = Uniform();
    if (u < p0) {
      const double x = std::pow(u / p0, 1.0 / a);
      if (v <= std::exp(-x)) return x;
    } else {
      const double x = -std::log((1.0 - u) / (p0 * a));
      if (v <= std::pow(x, a - 1.0)) return x;
    }
  }
}

double CRandom::ChiSquare(double n) { return 2.0 * Gamma(n / 2.0); }

double CRandom::Beta(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  for (;;) {
    const double ga = Gamma(a);
    const double gb = Gamma(b);
    if (ga + gb > 0.0) return ga / (ga + gb);
  }
}

double CRandom::FDist(double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  const double ca = ChiSquare(a);
  double cb;
  do {
    cb = ChiSquare(b);
  } while (cb == 0.0);
  return (b * ca) / (a * cb);
}

double CRandom::TDist(double n) {
  if (!(n > 0.0)) return 0.0;
  if (n <= 2.0) {
    const double z = Normal();
    double c;
    do {
      c = ChiSquare(n);
    } while (c == 0.0);
    return z / std::sqrt(c / n);
  }
  // Rejection on a normal: accept when 1 - c >= exp(-c - e / (n/2 - 1)).
  // With the divisor 1 - n/2 instead, the bound exceeds 1 - c for every c
  // and nothing would ever be accepted.
  for (;;) {
    const double d = Normal();
    const double c = d * d / (n - 2.0);
    const double e = Exponential();
    if (1.0 - c >= std::exp(-c - e / (n / 2.0 - 1.0))) {
      return d / std::sqrt((1.0 - c) * (1.0 - 2.0 / n));
    }
  }
}

double CRandom::Weibull(double a) {
  if (!(a > 0.0)) return 0.0;
  return std::pow(-std::log(1.0 - Uniform()), 1.0 / a);
}

double CRandom::Power(double n) {
  if (!(n > -1.0)) return 0.0;
  return std::pow(Uniform(), 1.0 / (n + 1.0));
}

double CRandom::Logistic() {
  double x;
  do {
    x = Uniform();
  } while (x == 0.0);
  return std::log(x / (1.0 - x));
}

double CRandom::Triangle() {
  const double u1 = Uniform();
  return u1 - Uniform();
}

double CRandom::Cauchy() {
  for (;;) {
    const double x = 1.0 - Uniform();
    const double y = 2.0 * Uniform() - 1.0;
    if (x * x + y * y <= 1.0) return y / x;
  }
}

int CRandom::Geometric(double p) {
  if (!(p > 0.0)) return 0;
  if (p >= 1.0) return 1;
  const double t = std::ceil(std::log(1.0 - Uniform()) / std::log(1.0 - p));
  // A draw of exactly 0 would give 0 trials.
  if (t < 1.0) return 1;
  if (t >= (double)INT_MAX) return INT_MAX;
  return (int)t;
}

int CRandom::Binomial(int n, double p) {
  int nCount = 0;
  for (int i = 0; i < n; ++i) {
    if (Uniform() < p) ++nCount;
  }
  return nCount;
}

int CRandom::Poisson(double fLambda) {
  int nCount = 0;
  if (fLambda < 700.0) {
    double d = Uniform() * std::exp(fLambda);
    while (d > 1.0) {
      d *= Uniform();
      ++nCount;
    }
    return nCount;
  }
  // e^lambda would overflow: the same product, in logarithms.
  double fLog = std::log(Uniform()) + fLambda;
  while (fLog > 0.0 && nCount < INT_MAX) {
    fLog += std::log(Uniform());
    ++nCount;
  }
  return nCount;
}
