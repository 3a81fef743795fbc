// Inline parts of d3dx9math.h: the operators of the math types and the small
// functions D3DX itself defines inline.
#pragma once

#include <cmath>
#include <cstdlib>

// Division by a scalar multiplies by its reciprocal, as D3DX does; the last
// bit of a result can differ from a true division.

// --- D3DXVECTOR2 -----------------------------------------------------------------

inline D3DXVECTOR2::D3DXVECTOR2(const FLOAT* pf) : x(pf[0]), y(pf[1]) {}

inline D3DXVECTOR2::operator FLOAT*() { return &x; }
inline D3DXVECTOR2::operator const FLOAT*() const { return &x; }

inline D3DXVECTOR2& D3DXVECTOR2::operator+=(const D3DXVECTOR2& v) {
  x += v.x;
  y += v.y;
  return *this;
}
inline D3DXVECTOR2& D3DXVECTOR2::operator-=(const D3DXVECTOR2& v) {
  x -= v.x;
  y -= v.y;
  return *this;
}
inline D3DXVECTOR2& D3DXVECTOR2::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  return *this;
}
inline D3DXVECTOR2& D3DXVECTOR2::operator/=(FLOAT f) {
  const FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  return *this;
}

inline D3DXVECTOR2 D3DXVECTOR2::operator+() const { return *this; }
inline D3DXVECTOR2 D3DXVECTOR2::operator-() const { return D3DXVECTOR2(-x, -y); }

inline D3DXVECTOR2 D3DXVECTOR2::operator+(const D3DXVECTOR2& v) const {
  return D3DXVECTOR2(x + v.x, y + v.y);
}
inline D3DXVECTOR2 D3DXVECTOR2::operator-(const D3DXVECTOR2& v) const {
  return D3DXVECTOR2(x - v.x, y - v.y);
}
inline D3DXVECTOR2 D3DXVECTOR2::operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
inline D3DXVECTOR2 D3DXVECTOR2::operator/(FLOAT f) const {
  const FLOAT inv = 1.0f / f;
  return D3DXVECTOR2(x * inv, y * inv);
}
inline D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }

inline bool operator==(const D3DXVECTOR2& l, const D3DXVECTOR2& r) { return l.x == r.x && l.y == r.y; }
inline bool operator!=(const D3DXVECTOR2& l, const D3DXVECTOR2& r) { return !(l == r); }

// --- D3DXVECTOR3 -----------------------------------------------------------------

inline D3DXVECTOR3::D3DXVECTOR3(const FLOAT* pf) : D3DVECTOR{pf[0], pf[1], pf[2]} {}

inline D3DXVECTOR3::operator FLOAT*() { return &x; }
inline D3DXVECTOR3::operator const FLOAT*() const { return &x; }

inline D3DXVECTOR3& D3DXVECTOR3::operator+=(const D3DXVECTOR3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}
inline D3DXVECTOR3& D3DXVECTOR3::operator-=(const D3DXVECTOR3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}
inline D3DXVECTOR3& D3DXVECTOR3::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  return *this;
}
inline D3DXVECTOR3& D3DXVECTOR3::operator/=(FLOAT f) {
  const FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  z *= inv;
  return *this;
}

inline D3DXVECTOR3 D3DXVECTOR3::operator+() const { return *this; }
inline D3DXVECTOR3 D3DXVECTOR3::operator-() const { return D3DXVECTOR3(-x, -y, -z); }

inline D3DXVECTOR3 D3DXVECTOR3::operator+(const D3DXVECTOR3& v) const {
  return D3DXVECTOR3(x + v.x, y + v.y, z + v.z);
}
inline D3DXVECTOR3 D3DXVECTOR3::operator-(const D3DXVECTOR3& v) const {
  return D3DXVECTOR3(x - v.x, y - v.y, z - v.z);
}
inline D3DXVECTOR3 D3DXVECTOR3::operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
inline D3DXVECTOR3 D3DXVECTOR3::operator/(FLOAT f) const {
  const FLOAT inv = 1.0f / f;
  return D3DXVECTOR3(x * inv, y * inv, z * inv);
}
inline D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }

inline bool operator==(const D3DXVECTOR3& l, const D3DXVECTOR3& r) {
  return l.x == r.x && l.y == r.y && l.z == r.z;
}
inline bool operator!=(const D3DXVECTOR3& l, const D3DXVECTOR3& r) { return !(l == r); }

// --- D3DXVECTOR4 -----------------------------------------------------------------

inline D3DXVECTOR4::D3DXVECTOR4(const FLOAT* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}

inline D3DXVECTOR4::operator FLOAT*() { return &x; }
inline D3DXVECTOR4::operator const FLOAT*() const { return &x; }

inline D3DXVECTOR4& D3DXVECTOR4::operator+=(const D3DXVECTOR4& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  w += v.w;
  return *this;
}
inline D3DXVECTOR4& D3DXVECTOR4::operator-=(const D3DXVECTOR4& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  w -= v.w;
  return *this;
}
inline D3DXVECTOR4& D3DXVECTOR4::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  w *= f;
  return *this;
}
inline D3DXVECTOR4& D3DXVECTOR4::operator/=(FLOAT f) {
  const FLOAT inv = 1.0f / f;
  x *= inv;
  y *= inv;
  z *= inv;
  w *= inv;
  return *this;
}

inline D3DXVECTOR4 D3DXVECTOR4::operator+() const { return *this; }
inline D3DXVECTOR4 D3DXVECTOR4::operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

inline D3DXVECTOR4 D3DXVECTOR4::operator+(const D3DXVECTOR4& v) const {
  return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w);
}
inline D3DXVECTOR4 D3DXVECTOR4::operator-(const D3DXVECTOR4& v) const {
  return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w);
}
inline D3DXVECTOR4 D3DXVECTOR4::operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
inline D3DXVECTOR4 D3DXVECTOR4::operator/(FLOAT f) const {
  const FLOAT inv = 1.0f / f;
  return D3DXVECTOR4(x * inv, y * inv, z * inv, w * inv);
}
inline D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) {
  return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w);
}

inline bool operator==(const D3DXVECTOR4& l, const D3DXVECTOR4& r) {
  return l.x == r.x && l.y == r.y && l.z == r.z && l.w == r.w;
}
inline bool operator!=(const D3DXVECTOR4& l, const D3DXVECTOR4& r) { return !(l == r); }

// --- D3DXMATRIX ------------------------------------------------------------------

inline D3DXMATRIX::D3DXMATRIX(const FLOAT* pf) {
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = pf[i];
}
inline D3DXMATRIX::D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
inline D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23,
                              FLOAT f24, FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42,
                              FLOAT f43, FLOAT f44) {
  // clang-format off
  _11 = f11; _12 = f12; _13 = f13; _14 = f14;
  _21 = f21; _22 = f22; _23 = f23; _24 = f24;
  _31 = f31; _32 = f32; _33 = f33; _34 = f34;
  _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  // clang-format on
}

inline FLOAT& D3DXMATRIX::operator()(UINT row, UINT col) { return m[row][col]; }
inline FLOAT D3DXMATRIX::operator()(UINT row, UINT col) const { return m[row][col]; }

inline D3DXMATRIX::operator FLOAT*() { return &_11; }
inline D3DXMATRIX::operator const FLOAT*() const { return &_11; }

inline D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  D3DXMatrixMultiply(this, this, &mat);
  return *this;
}
inline D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] += mat.m[i][j];
  return *this;
}
inline D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] -= mat.m[i][j];
  return *this;
}
inline D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] *= f;
  return *this;
}
inline D3DXMATRIX& D3DXMATRIX::operator/=(FLOAT f) { return *this *= 1.0f / f; }

inline D3DXMATRIX D3DXMATRIX::operator+() const { return *this; }
inline D3DXMATRIX D3DXMATRIX::operator-() const { return *this * -1.0f; }

inline D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &mat);
  return out;
}
inline D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out += mat;
}
inline D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out -= mat;
}
inline D3DXMATRIX D3DXMATRIX::operator*(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out *= f;
}
inline D3DXMATRIX D3DXMATRIX::operator/(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out *= 1.0f / f;
}
inline D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

inline bool operator==(const D3DXMATRIX& l, const D3DXMATRIX& r) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (l.m[i][j] != r.m[i][j]) return false;
  return true;
}
inline bool operator!=(const D3DXMATRIX& l, const D3DXMATRIX& r) { return !(l == r); }

// --- D3DXMATRIXA16 ---------------------------------------------------------------

inline D3DXMATRIXA16::D3DXMATRIXA16(const FLOAT* pf) : D3DXMATRIX(pf) {}
inline D3DXMATRIXA16::D3DXMATRIXA16(const D3DMATRIX& mat) : D3DXMATRIX(mat) {}
inline D3DXMATRIXA16::D3DXMATRIXA16(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22,
                                    FLOAT f23, FLOAT f24, FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
                                    FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
    : D3DXMATRIX(f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44) {}

// aligned_alloc wants a size that is a multiple of the alignment.
inline void* D3DXMATRIXA16::operator new(std::size_t size) noexcept {
  return std::aligned_alloc(16, (size + 15) & ~static_cast<std::size_t>(15));
}
inline void* D3DXMATRIXA16::operator new[](std::size_t size) noexcept {
  return std::aligned_alloc(16, (size + 15) & ~static_cast<std::size_t>(15));
}
inline void D3DXMATRIXA16::operator delete(void* p) noexcept { std::free(p); }
inline void D3DXMATRIXA16::operator delete[](void* p) noexcept { std::free(p); }

inline D3DXMATRIXA16& D3DXMATRIXA16::operator=(const D3DXMATRIX& mat) {
  D3DXMATRIX::operator=(mat);
  return *this;
}

// --- D3DXQUATERNION --------------------------------------------------------------

inline D3DXQUATERNION::D3DXQUATERNION(const FLOAT* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}

inline D3DXQUATERNION::operator FLOAT*() { return &x; }
inline D3DXQUATERNION::operator const FLOAT*() const { return &x; }

inline D3DXQUATERNION& D3DXQUATERNION::operator+=(const D3DXQUATERNION& q) {
  x += q.x;
  y += q.y;
  z += q.z;
  w += q.w;
  return *this;
}
inline D3DXQUATERNION& D3DXQUATERNION::operator-=(const D3DXQUATERNION& q) {
  x -= q.x;
  y -= q.y;
  z -= q.z;
  w -= q.w;
  return *this;
}
inline D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}
inline D3DXQUATERNION& D3DXQUATERNION::operator*=(FLOAT f) {
  x *= f;
  y *= f;
  z *= f;
  w *= f;
  return *this;
}
inline D3DXQUATERNION& D3DXQUATERNION::operator/=(FLOAT f) { return *this *= 1.0f / f; }

inline D3DXQUATERNION D3DXQUATERNION::operator+() const { return *this; }
inline D3DXQUATERNION D3DXQUATERNION::operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }

inline D3DXQUATERNION D3DXQUATERNION::operator+(const D3DXQUATERNION& q) const {
  return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w);
}
inline D3DXQUATERNION D3DXQUATERNION::operator-(const D3DXQUATERNION& q) const {
  return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w);
}
inline D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION out;
  D3DXQuaternionMultiply(&out, this, &q);
  return out;
}
inline D3DXQUATERNION D3DXQUATERNION::operator*(FLOAT f) const {
  return D3DXQUATERNION(x * f, y * f, z * f, w * f);
}
inline D3DXQUATERNION D3DXQUATERNION::operator/(FLOAT f) const { return *this * (1.0f / f); }
inline D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) {
  return D3DXQUATERNION(f * q.x, f * q.y, f * q.z, f * q.w);
}

inline bool operator==(const D3DXQUATERNION& l, const D3DXQUATERNION& r) {
  return l.x == r.x && l.y == r.y && l.z == r.z && l.w == r.w;
}
inline bool operator!=(const D3DXQUATERNION& l, const D3DXQUATERNION& r) { return !(l == r); }

// --- D3DXPLANE -------------------------------------------------------------------

inline D3DXPLANE::D3DXPLANE(const FLOAT* pf) : a(pf[0]), b(pf[1]), c(pf[2]), d(pf[3]) {}

inline D3DXPLANE::operator FLOAT*() { return &a; }
inline D3DXPLANE::operator const FLOAT*() const { return &a; }

inline D3DXPLANE& D3DXPLANE::operator*=(FLOAT f) {
  a *= f;
  b *= f;
  c *= f;
  d *= f;
  return *this;
}
inline D3DXPLANE& D3DXPLANE::operator/=(FLOAT f) { return *this *= 1.0f / f; }

inline D3DXPLANE D3DXPLANE::operator+() const { return *this; }
inline D3DXPLANE D3DXPLANE::operator-() const { return D3DXPLANE(-a, -b, -c, -d); }

inline D3DXPLANE D3DXPLANE::operator*(FLOAT f) const { return D3DXPLANE(a * f, b * f, c * f, d * f); }
inline D3DXPLANE D3DXPLANE::operator/(FLOAT f) const { return *this * (1.0f / f); }
inline D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p) {
  return D3DXPLANE(f * p.a, f * p.b, f * p.c, f * p.d);
}

inline bool operator==(const D3DXPLANE& l, const D3DXPLANE& r) {
  return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d;
}
inline bool operator!=(const D3DXPLANE& l, const D3DXPLANE& r) { return !(l == r); }

// --- D3DXCOLOR -------------------------------------------------------------------

inline D3DXCOLOR::D3DXCOLOR(DWORD argb) {
  const FLOAT f = 1.0f / 255.0f;
  r = f * static_cast<FLOAT>((argb >> 16) & 0xff);
  g = f * static_cast<FLOAT>((argb >> 8) & 0xff);
  b = f * static_cast<FLOAT>(argb & 0xff);
  a = f * static_cast<FLOAT>((argb >> 24) & 0xff);
}
inline D3DXCOLOR::D3DXCOLOR(const FLOAT* pf) : D3DCOLORVALUE{pf[0], pf[1], pf[2], pf[3]} {}

inline D3DXCOLOR::operator DWORD() const {
  auto channel = [](FLOAT v) -> DWORD {
    if (v >= 1.0f) return 0xff;
    if (v <= 0.0f) return 0x00;
    // D3DX's rounding; v is positive here.
    return static_cast<DWORD>(v * 255.0f + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

inline D3DXCOLOR::operator FLOAT*() { return &r; }
inline D3DXCOLOR::operator const FLOAT*() const { return &r; }
inline D3DXCOLOR::operator D3DCOLORVALUE*() { return this; }
inline D3DXCOLOR::operator const D3DCOLORVALUE*() const { return this; }

inline D3DXCOLOR& D3DXCOLOR::operator+=(const D3DXCOLOR& c) {
  r += c.r;
  g += c.g;
  b += c.b;
  a += c.a;
  return *this;
}
inline D3DXCOLOR& D3DXCOLOR::operator-=(const D3DXCOLOR& c) {
  r -= c.r;
  g -= c.g;
  b -= c.b;
  a -= c.a;
  return *this;
}
inline D3DXCOLOR& D3DXCOLOR::operator*=(FLOAT f) {
  r *= f;
  g *= f;
  b *= f;
  a *= f;
  return *this;
}
inline D3DXCOLOR& D3DXCOLOR::operator/=(FLOAT f) { return *this *= 1.0f / f; }

inline D3DXCOLOR D3DXCOLOR::operator+() const { return *this; }
inline D3DXCOLOR D3DXCOLOR::operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }

inline D3DXCOLOR D3DXCOLOR::operator+(const D3DXCOLOR& c) const {
  return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a);
}
inline D3DXCOLOR D3DXCOLOR::operator-(const D3DXCOLOR& c) const {
  return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a);
}
inline D3DXCOLOR D3DXCOLOR::operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
inline D3DXCOLOR D3DXCOLOR::operator/(FLOAT f) const { return *this * (1.0f / f); }
inline D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) {
  return D3DXCOLOR(f * c.r, f * c.g, f * c.b, f * c.a);
}

inline bool operator==(const D3DXCOLOR& l, const D3DXCOLOR& r) {
  return l.r == r.r && l.g == r.g && l.b == r.b && l.a == r.a;
}
inline bool operator!=(const D3DXCOLOR& l, const D3DXCOLOR& r) { return !(l == r); }

// --- Inline functions: 2-D vectors -------------------------------------------------

inline FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return std::sqrt(pV->x * pV->x + pV->y * pV->y); }
inline FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
inline FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y;
}
inline FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  return pV1->x * pV2->y - pV1->y * pV2->x;
}
inline D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  return pOut;
}
inline D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  return pOut;
}
inline D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  return pOut;
}
inline D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  return pOut;
}
inline D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  return pOut;
}
inline D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  return pOut;
}

// --- Inline functions: 3-D vectors -------------------------------------------------

inline FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) {
  return std::sqrt(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z);
}
inline FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z; }
inline FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  const D3DXVECTOR3 v(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                      pV1->x * pV2->y - pV1->y * pV2->x);
  *pOut = v;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  pOut->z = pV1->z + pV2->z;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  pOut->z = pV1->z - pV2->z;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  pOut->z = pV->z * s;
  return pOut;
}
inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  pOut->z = pV1->z + s * (pV2->z - pV1->z);
  return pOut;
}

// --- Inline functions: 4-D vectors -------------------------------------------------

inline FLOAT D3DXVec4Length(const D3DXVECTOR4* pV) {
  return std::sqrt(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w);
}
inline FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV) {
  return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w;
}
inline FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}
inline D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x + pV2->x;
  pOut->y = pV1->y + pV2->y;
  pOut->z = pV1->z + pV2->z;
  pOut->w = pV1->w + pV2->w;
  return pOut;
}
inline D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x - pV2->x;
  pOut->y = pV1->y - pV2->y;
  pOut->z = pV1->z - pV2->z;
  pOut->w = pV1->w - pV2->w;
  return pOut;
}
inline D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
  pOut->w = pV1->w < pV2->w ? pV1->w : pV2->w;
  return pOut;
}
inline D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
  pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
  pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
  pOut->w = pV1->w > pV2->w ? pV1->w : pV2->w;
  return pOut;
}
inline D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s) {
  pOut->x = pV->x * s;
  pOut->y = pV->y * s;
  pOut->z = pV->z * s;
  pOut->w = pV->w * s;
  return pOut;
}
inline D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s) {
  pOut->x = pV1->x + s * (pV2->x - pV1->x);
  pOut->y = pV1->y + s * (pV2->y - pV1->y);
  pOut->z = pV1->z + s * (pV2->z - pV1->z);
  pOut->w = pV1->w + s * (pV2->w - pV1->w);
  return pOut;
}

// --- Inline functions: matrices ----------------------------------------------------

inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  pOut->_12 = pOut->_13 = pOut->_14 = pOut->_21 = pOut->_23 = pOut->_24 = 0.0f;
  pOut->_31 = pOut->_32 = pOut->_34 = pOut->_41 = pOut->_42 = pOut->_43 = 0.0f;
  pOut->_11 = pOut->_22 = pOut->_33 = pOut->_44 = 1.0f;
  return pOut;
}
inline BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (pM->m[i][j] != (i == j ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

// --- Inline functions: quaternions -------------------------------------------------

inline FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) {
  return std::sqrt(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w);
}
inline FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ) {
  return pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w;
}
inline FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}
inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  pOut->x = pOut->y = pOut->z = 0.0f;
  pOut->w = 1.0f;
  return pOut;
}
inline BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ) {
  return pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}
inline D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  pOut->x = -pQ->x;
  pOut->y = -pQ->y;
  pOut->z = -pQ->z;
  pOut->w = pQ->w;
  return pOut;
}

// --- Inline functions: planes ------------------------------------------------------

inline FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w;
}
inline FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d;
}
inline FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z;
}
inline D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, const D3DXPLANE* pP, FLOAT s) {
  pOut->a = pP->a * s;
  pOut->b = pP->b * s;
  pOut->c = pP->c * s;
  pOut->d = pP->d * s;
  return pOut;
}

// --- Inline functions: colours -----------------------------------------------------

inline D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC) {
  pOut->r = 1.0f - pC->r;
  pOut->g = 1.0f - pC->g;
  pOut->b = 1.0f - pC->b;
  pOut->a = pC->a;
  return pOut;
}
inline D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r + pC2->r;
  pOut->g = pC1->g + pC2->g;
  pOut->b = pC1->b + pC2->b;
  pOut->a = pC1->a + pC2->a;
  return pOut;
}
inline D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r - pC2->r;
  pOut->g = pC1->g - pC2->g;
  pOut->b = pC1->b - pC2->b;
  pOut->a = pC1->a - pC2->a;
  return pOut;
}
inline D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  pOut->r = pC->r * s;
  pOut->g = pC->g * s;
  pOut->b = pC->b * s;
  pOut->a = pC->a * s;
  return pOut;
}
inline D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  pOut->r = pC1->r * pC2->r;
  pOut->g = pC1->g * pC2->g;
  pOut->b = pC1->b * pC2->b;
  pOut->a = pC1->a * pC2->a;
  return pOut;
}
inline D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s) {
  pOut->r = pC1->r + s * (pC2->r - pC1->r);
  pOut->g = pC1->g + s * (pC2->g - pC1->g);
  pOut->b = pC1->b + s * (pC2->b - pC1->b);
  pOut->a = pC1->a + s * (pC2->a - pC1->a);
  return pOut;
}
