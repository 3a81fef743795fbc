// A Mersenne Twister (MT19937, with its authors' seedings and outputs, so a
// seed gives their reference sequence) and samplers of common
// distributions drawn from it.
#pragma once

#include <cstdint>

class CRandom {
 public:
  void Seed(uint32_t dwSeed);
  void SeedArray(const uint32_t* pKey, int nCount);
  uint32_t NextDword();
  // [0, 1) with 53 bits, from two outputs.
  double NextReal();
  // [0, n) exactly uniform; 0 when n <= 0.
  int NextBelow(int n);

  double Exponential();
  double Normal();
  // Two standard normals with correlation fRho (held to [-1, 1]).
  void BiNormal(double fRho, double* pOut1, double* pOut2);
  // A point on the unit sphere in n dimensions into v[0..n-1]; returns n.
  int UnitSphere(double* v, int n);
  // The shape-parameter samplers return 0 for a parameter outside the
  // distribution's domain.
  double Gamma(double a);
  double ChiSquare(double n);
  double Beta(double a, double b);
  double FDist(double a, double b);
  double TDist(double n);
  double Weibull(double a);
  double Power(double n);
  double Logistic();
  double Triangle();
  double Cauchy();
  // Trials up to and including the first success (at least 1); 0 when p <= 0.
  int Geometric(double p);
  int Binomial(int n, double p);
  int Poisson(double fLambda);

  // A plain record: zero means unseeded.
  uint32_t m_State[624];
  int m_nIndex;  // next output; 0 regenerates the state first
  int m_bSeeded;
  int m_nCachedBound;
  uint32_t m_dwCachedRange;
  int m_nCachedShift;
  int m_bNormalCached;
  double m_fCachedNormal;

 private:
  double Uniform();  // NextDword * 2^-32
  void Regenerate();
};

extern CRandom g_Random;
