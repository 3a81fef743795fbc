// D3DX math against results of the native D3DX 9 library, as published with
// a public conformance test suite for it, plus the conventions the game relies
// on (left-handed rotations, clip z in [0, 1], zero-vector normalisation,
// singular inverses, in-place calls).
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>

namespace {

// The published figures carry six or seven significant digits.
constexpr float kTol = 2e-5f;

::testing::AssertionResult FloatsNear(const float* expected, const float* actual, int count, float tol) {
  for (int i = 0; i < count; ++i) {
    const float limit = tol * std::fmax(1.0f, std::fabs(expected[i]));
    if (!(std::fabs(expected[i] - actual[i]) <= limit)) {
      std::string all;
      for (int j = 0; j < count; ++j) all += " " + std::to_string(actual[j]);
      return ::testing::AssertionFailure() << "element " << i << ": expected " << expected[i] << ", got "
                                           << actual[i] << " (all:" << all << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const D3DXMATRIX& e, const D3DXMATRIX& a, float tol = kTol) {
  return FloatsNear(e, a, 16, tol);
}
::testing::AssertionResult Near(const D3DXVECTOR2& e, const D3DXVECTOR2& a, float tol = kTol) {
  return FloatsNear(e, a, 2, tol);
}
::testing::AssertionResult Near(const D3DXVECTOR3& e, const D3DXVECTOR3& a, float tol = kTol) {
  return FloatsNear(e, a, 3, tol);
}
::testing::AssertionResult Near(const D3DXVECTOR4& e, const D3DXVECTOR4& a, float tol = kTol) {
  return FloatsNear(e, a, 4, tol);
}
::testing::AssertionResult Near(const D3DXQUATERNION& e, const D3DXQUATERNION& a, float tol = kTol) {
  return FloatsNear(e, a, 4, tol);
}
::testing::AssertionResult Near(const D3DXPLANE& e, const D3DXPLANE& a, float tol = kTol) {
  return FloatsNear(e, a, 4, tol);
}
::testing::AssertionResult Near(const D3DXCOLOR& e, const D3DXCOLOR& a, float tol = kTol) {
  return FloatsNear(e, a, 4, tol);
}

D3DXMATRIX Rows(std::initializer_list<float> v) { return D3DXMATRIX(v.begin()); }

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  return *D3DXMatrixIdentity(&m);
}

// The inputs of the published cases.
const D3DXMATRIX kMat = Rows({10, 5, 7, 8, 11, 20, 16, 33, 19, -21, 30, 43, 2, 3, -4, -40});
const D3DXMATRIX kSingular = Rows({1, 5, -8, -4, 2, 6, -7, -3, 3, 7, -6, -2, 4, 8, -5, -1});
const D3DXMATRIX kCount = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const D3DXMATRIX kWorld = Rows({21, 2, 3, 4, 5, 23, 7, 8, -8, -7, 25, -5, -4, -3, -2, 27});
const D3DXPLANE kPlane(-3.0f, -1.0f, 4.0f, 7.0f);
const D3DXQUATERNION kQ(1.0f, -4.0f, 7.0f, -11.0f);
const D3DXQUATERNION kR(0.87f, 0.65f, 0.43f, 0.21f);
const D3DXVECTOR3 kAt(-2.0f, 13.0f, -9.0f);
const D3DXVECTOR3 kAxis(1.0f, -3.0f, 7.0f);
const D3DXVECTOR3 kEye(8.0f, -5.0f, 5.75f);
const D3DXVECTOR3 kLast(9.7f, -8.6f, 1.3f);
const D3DXVECTOR4 kLight(9.6f, 8.5f, 7.4f, 6.3f);
const float kAngle = D3DX_PI / 3.0f;

// --- Types -------------------------------------------------------------------

static_assert(sizeof(D3DXVECTOR2) == 8 && sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR4) == 16);
static_assert(sizeof(D3DXMATRIX) == 64 && sizeof(D3DXMATRIXA16) == 64 && alignof(D3DXMATRIXA16) == 16);
static_assert(sizeof(D3DXQUATERNION) == 16 && sizeof(D3DXPLANE) == 16 && sizeof(D3DXCOLOR) == 16);
static_assert(offsetof(D3DXCOLOR, r) == 0 && offsetof(D3DXCOLOR, a) == 12);
static_assert(std::is_trivial_v<D3DXVECTOR3> && std::is_trivial_v<D3DXMATRIX> &&
              std::is_trivial_v<D3DXMATRIXA16>);
static_assert(std::is_trivial_v<D3DXQUATERNION> && std::is_trivial_v<D3DXPLANE> &&
              std::is_trivial_v<D3DXCOLOR>);
static_assert(std::is_standard_layout_v<D3DXVECTOR3> && std::is_standard_layout_v<D3DXMATRIX>);

TEST(D3DXMathTypes, MatrixOperatorsFollowMultiplyAndRowMajorLayout) {
  const D3DXMATRIX expected =
      Rows({73, 193, -197, -77, 231, 551, -489, -169, 239, 523, -400, -116, -164, -320, 187, 31});
  EXPECT_TRUE(Near(expected, kMat * kSingular));
  D3DXMATRIX m = kMat;
  m *= kSingular;
  EXPECT_TRUE(Near(expected, m));

  EXPECT_EQ(kMat(1, 2), 16.0f);                          // row 2, column 3: _23
  EXPECT_EQ(static_cast<const float*>(kMat)[4], 11.0f);  // _21
  EXPECT_TRUE(kMat == D3DXMATRIX(kMat));
  EXPECT_TRUE(kMat != kSingular);
  EXPECT_TRUE(Near(kMat, (kMat * 2.0f) / 2.0f, 0.0f));
  EXPECT_TRUE(Near(kMat * 2.0f, 2.0f * kMat, 0.0f));
  EXPECT_TRUE(Near(kMat + kMat, kMat * 2.0f, 0.0f));
  EXPECT_TRUE(Near(-kMat, kMat - kMat * 2.0f, 0.0f));

  // A translation applied first moves the point before the rotation turns it.
  D3DXMATRIX t, r;
  D3DXMatrixTranslation(&t, 0.0f, 0.0f, 1.0f);
  D3DXMatrixRotationY(&r, D3DX_PI / 2.0f);
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  const D3DXMATRIX moveThenTurn = t * r, turnThenMove = r * t;
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, &origin, &moveThenTurn);
  EXPECT_TRUE(Near(D3DXVECTOR3(1.0f, 0.0f, 0.0f), p, 1e-6f));
  D3DXVec3TransformCoord(&p, &origin, &turnThenMove);
  EXPECT_TRUE(Near(D3DXVECTOR3(0.0f, 0.0f, 1.0f), p, 1e-6f));
}

TEST(D3DXMathTypes, VectorQuaternionAndPlaneOperators) {
  const D3DXVECTOR3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 8.0f);
  EXPECT_EQ(a + b, D3DXVECTOR3(-3.0f, 2.5f, 11.0f));
  EXPECT_EQ(a - b, D3DXVECTOR3(5.0f, 1.5f, -5.0f));
  EXPECT_EQ(-a, D3DXVECTOR3(-1.0f, -2.0f, -3.0f));
  EXPECT_EQ(a * 2.0f, 2.0f * a);
  EXPECT_EQ(b / 2.0f, D3DXVECTOR3(-2.0f, 0.25f, 4.0f));
  D3DXVECTOR3 c = a;
  c += b;
  c -= a;
  c *= 4.0f;
  c /= 4.0f;
  EXPECT_EQ(c, b);
  EXPECT_NE(a, b);
  const D3DVECTOR plain = a;  // converts to its base and back
  EXPECT_EQ(D3DXVECTOR3(plain), a);

  EXPECT_EQ(D3DXVECTOR2(1.0f, 2.0f) * 3.0f, D3DXVECTOR2(3.0f, 6.0f));
  EXPECT_EQ(D3DXVECTOR4(plain, 1.0f), D3DXVECTOR4(1.0f, 2.0f, 3.0f, 1.0f));
  EXPECT_EQ(0.5f * D3DXVECTOR4(2.0f, 4.0f, 6.0f, 8.0f), D3DXVECTOR4(1.0f, 2.0f, 3.0f, 4.0f));

  // The quaternion product is D3DXQuaternionMultiply: q1 followed by q2.
  const D3DXQUATERNION q1(1.0f, 2.0f, 4.0f, 10.0f), q2(-3.0f, 4.0f, -5.0f, 7.0f);
  EXPECT_EQ(q1 * q2, D3DXQUATERNION(3.0f, 61.0f, -32.0f, 85.0f));
  D3DXQUATERNION q = q1;
  q *= q2;
  EXPECT_EQ(q, q1 * q2);
  EXPECT_EQ(q1 + q2 - q2, q1);
  EXPECT_EQ(q1 / 2.0f, D3DXQUATERNION(0.5f, 1.0f, 2.0f, 5.0f));

  EXPECT_EQ(kPlane * 2.0f, D3DXPLANE(-6.0f, -2.0f, 8.0f, 14.0f));
  EXPECT_EQ(-kPlane, kPlane * -1.0f);
  EXPECT_EQ(2.0f * kPlane / 2.0f, kPlane);
}

TEST(D3DXMathTypes, ColourConvertsToAndFromArgb) {
  const D3DXCOLOR c(0x80FF4000u);
  EXPECT_TRUE(Near(D3DXCOLOR(1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f), c, 1e-6f));

  // Every byte survives the round trip.
  for (DWORD v = 0; v < 256; ++v) {
    const DWORD argb = (v << 24) | ((255 - v) << 16) | (v << 8) | (v ^ 0x5a);
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(argb)), argb) << v;
  }
  // Out-of-range channels clamp; the rest round to nearest.
  EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.5f, -0.2f, 0.5f, 0.25f)), 0x40FF0080u);
  EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(0.0f, 0.0f, 0.0021f, 1.0f)), 0xFF000001u);  // 0.54 of a step
  EXPECT_EQ(static_cast<D3DCOLOR>(D3DXCOLOR(0.0f, 0.0f, 0.0019f, 1.0f)), 0xFF000000u);  // 0.48 of a step

  // A D3DXCOLOR stands in for a D3DCOLORVALUE.
  const D3DCOLORVALUE& value = c;
  EXPECT_EQ(value.g, c.g);
  const D3DCOLORVALUE* pointer = c;
  EXPECT_EQ(pointer, &value);
  EXPECT_EQ(D3DXCOLOR(value), c);
  EXPECT_EQ(-c, D3DXCOLOR(-c.r, -c.g, -c.b, -c.a));
  EXPECT_EQ((c + c) * 0.5f, c);
}

TEST(D3DXMathTypes, AlignedMatrixStaysAlignedOnTheHeap) {
  D3DXMATRIXA16* singles[8];
  for (D3DXMATRIXA16*& m : singles) m = new D3DXMATRIXA16(kMat);
  for (D3DXMATRIXA16* m : singles) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m) % 16, 0u);
    EXPECT_EQ(*m, kMat);
    delete m;
  }
  D3DXMATRIXA16* array = new D3DXMATRIXA16[3];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % 16, 0u);
  array[2] = kMat * kSingular;  // assignment from a plain matrix
  EXPECT_EQ(array[2], kMat * kSingular);
  delete[] array;
}

// --- Matrices: published results -----------------------------------------------

struct MatrixCase {
  const char* name;
  std::function<D3DXMATRIX*(D3DXMATRIX*)> call;
  D3DXMATRIX expected;
  float tol = kTol;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class PublishedMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(PublishedMatrix, MatchesNativeResult) {
  const MatrixCase& c = GetParam();
  D3DXMATRIX out;
  EXPECT_EQ(c.call(&out), &out);
  EXPECT_TRUE(Near(c.expected, out, c.tol));
}

const D3DXMATRIX kInverse =
    Rows({16067.0f / 73944.0f, -10165.0f / 147888.0f, -2729.0f / 147888.0f, -1631.0f / 49296.0f,
          -565.0f / 36972.0f, 2723.0f / 73944.0f, -1073.0f / 73944.0f, 289.0f / 24648.0f, -389.0f / 2054.0f,
          337.0f / 4108.0f, 181.0f / 4108.0f, 317.0f / 4108.0f, 163.0f / 5688.0f, -101.0f / 11376.0f,
          -73.0f / 11376.0f, -127.0f / 3792.0f});
const float kRt3 = std::sqrt(3.0f) / 2.0f;

// The rotation part of D3DXMatrixRotationQuaternion(kR) and of the
// transformations built on it.
constexpr float kRotR[9] = {-0.2148f, 1.3116f, 0.4752f, 0.9504f, -0.8836f,
                            0.9244f,  1.0212f, 0.1936f, -1.3588f};
D3DXMATRIX WithRotR(float tx, float ty, float tz) {
  return Rows({kRotR[0], kRotR[1], kRotR[2], 0, kRotR[3], kRotR[4], kRotR[5], 0, kRotR[6], kRotR[7], kRotR[8],
               0, tx, ty, tz, 1});
}
const D3DXMATRIX kScaledByQ =
    Rows({25521, 39984, 20148, 0, 39984, 4933, -3324, 0, 20148, -3324, -5153, 0, 0, 0, 0, 1});

INSTANTIATE_TEST_SUITE_P(
    D3DXMath, PublishedMatrix,
    ::testing::Values(
        MatrixCase{"Multiply", [](D3DXMATRIX* o) { return D3DXMatrixMultiply(o, &kMat, &kSingular); },
                   Rows({73, 193, -197, -77, 231, 551, -489, -169, 239, 523, -400, -116, -164, -320, 187, 31})},
        MatrixCase{"MultiplyTranspose",
                   [](D3DXMATRIX* o) { return D3DXMatrixMultiplyTranspose(o, &kMat, &kSingular); },
                   Rows({73, 231, 239, -164, 193, 551, 523, -320, -197, -489, -400, 187, -77, -169, -116, 31})},
        MatrixCase{"Transpose", [](D3DXMATRIX* o) { return D3DXMatrixTranspose(o, &kMat); },
                   Rows({10, 11, 19, 2, 5, 20, -21, 3, 7, 16, 30, -4, 8, 33, 43, -40})},
        MatrixCase{"Inverse", [](D3DXMATRIX* o) { return D3DXMatrixInverse(o, nullptr, &kMat); }, kInverse},
        MatrixCase{"LookAtLH", [](D3DXMATRIX* o) { return D3DXMatrixLookAtLH(o, &kEye, &kAt, &kAxis); },
                   Rows({-0.82246518f, -0.40948939f, -0.39480308f, 0, -0.55585691f, 0.43128574f, 0.71064550f, 0,
                         -0.12072885f, 0.80393475f, -0.58233452f, 0, 4.4946337f, 0.80971903f, 10.060076f, 1})},
        MatrixCase{"LookAtRH", [](D3DXMATRIX* o) { return D3DXMatrixLookAtRH(o, &kEye, &kAt, &kAxis); },
                   Rows({0.82246518f, -0.40948939f, 0.39480308f, 0, 0.55585691f, 0.43128574f, -0.71064550f, 0,
                         0.12072885f, 0.80393475f, 0.58233452f, 0, -4.4946337f, 0.80971903f, -10.060076f, 1})},
        MatrixCase{"OrthoLH", [](D3DXMATRIX* o) { return D3DXMatrixOrthoLH(o, 2.5f, 7.4f, -3.2f, -9.8f); },
                   Rows({0.8f, 0, 0, 0, 0, 0.27027027f, 0, 0, 0, 0, -0.15151515f, 0, 0, 0, -0.48484848f, 1})},
        MatrixCase{"OrthoRH", [](D3DXMATRIX* o) { return D3DXMatrixOrthoRH(o, 2.5f, 7.4f, -3.2f, -9.8f); },
                   Rows({0.8f, 0, 0, 0, 0, 0.27027027f, 0, 0, 0, 0, 0.15151515f, 0, 0, 0, -0.48484848f, 1})},
        MatrixCase{"OrthoOffCenterLH",
                   [](D3DXMATRIX* o) { return D3DXMatrixOrthoOffCenterLH(o, 0.2f, 0.75f, -2.4f, 8.7f, 9.3f, -12.6f); },
                   Rows({3.6363636f, 0, 0, 0, 0, 0.18018018f, 0, 0, 0, 0, -0.045662100f, 0, -1.7272727f,
                         -0.56756757f, 0.42465753f, 1})},
        MatrixCase{"OrthoOffCenterRH",
                   [](D3DXMATRIX* o) { return D3DXMatrixOrthoOffCenterRH(o, 0.2f, 0.75f, -2.4f, 8.7f, 9.3f, -12.6f); },
                   Rows({3.6363636f, 0, 0, 0, 0, 0.18018018f, 0, 0, 0, 0, 0.045662100f, 0, -1.7272727f,
                         -0.56756757f, 0.42465753f, 1})},
        MatrixCase{"PerspectiveFovLH",
                   [](D3DXMATRIX* o) { return D3DXMatrixPerspectiveFovLH(o, 0.2f, 0.75f, -2.4f, 8.7f); },
                   Rows({13.288858f, 0, 0, 0, 0, 9.9666444f, 0, 0, 0, 0, 0.78378378f, 1, 0, 0, 1.8810811f, 0})},
        MatrixCase{"PerspectiveFovRH",
                   [](D3DXMATRIX* o) { return D3DXMatrixPerspectiveFovRH(o, 0.2f, 0.75f, -2.4f, 8.7f); },
                   Rows({13.288858f, 0, 0, 0, 0, 9.9666444f, 0, 0, 0, 0, -0.78378378f, -1, 0, 0, 1.8810811f, 0})},
        MatrixCase{"PerspectiveLH",
                   [](D3DXMATRIX* o) { return D3DXMatrixPerspectiveLH(o, 0.2f, 0.75f, -2.4f, 8.7f); },
                   Rows({-24.0f, 0, 0, 0, 0, -6.4f, 0, 0, 0, 0, 0.78378378f, 1, 0, 0, 1.8810811f, 0})},
        MatrixCase{"PerspectiveRH",
                   [](D3DXMATRIX* o) { return D3DXMatrixPerspectiveRH(o, 0.2f, 0.75f, -2.4f, 8.7f); },
                   Rows({-24.0f, 0, 0, 0, 0, -6.4f, 0, 0, 0, 0, -0.78378378f, -1, 0, 0, 1.8810811f, 0})},
        MatrixCase{"PerspectiveOffCenterLH",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixPerspectiveOffCenterLH(o, 0.2f, 0.75f, -2.4f, 8.7f, 3.2f, -16.9f);
                   },
                   Rows({11.636364f, 0, 0, 0, 0, 0.57657658f, 0, 0, -1.7272727f, -0.56756757f, 0.84079602f, 1, 0,
                         0, -2.6905473f, 0})},
        MatrixCase{"PerspectiveOffCenterRH",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixPerspectiveOffCenterRH(o, 0.2f, 0.75f, -2.4f, 8.7f, 3.2f, -16.9f);
                   },
                   Rows({11.636364f, 0, 0, 0, 0, 0.57657658f, 0, 0, 1.7272727f, 0.56756757f, -0.84079602f, -1, 0,
                         0, -2.6905473f, 0})},
        MatrixCase{"Reflect", [](D3DXMATRIX* o) { return D3DXMatrixReflect(o, &kPlane); },
                   Rows({0.30769235f, -0.23076922f, 0.92307687f, 0, -0.23076922f, 0.92307693f, 0.30769232f, 0,
                         0.92307687f, 0.30769232f, -0.23076922f, 0, 1.6153846f, 0.53846157f, -2.1538463f, 1})},
        MatrixCase{"Shadow", [](D3DXMATRIX* o) { return D3DXMatrixShadow(o, &kLight, &kPlane); },
                   Rows({12.786773f, 5.0009613f, 4.3537784f, 3.7065949f, 1.8827150f, 8.8056154f, 1.4512594f,
                         1.2355317f, -7.5308599f, -6.6679487f, 1.3335901f, -4.9421268f, -13.179006f, -11.668910f,
                         -10.158816f, -1.5100943f})},
        MatrixCase{"RotationAxisUnnormalised", [](D3DXMATRIX* o) { return D3DXMatrixRotationAxis(o, &kAxis, kAngle); },
                   Rows({0.50847453f, 0.76380461f, 0.39756277f, 0, -0.81465209f, 0.57627118f, -0.065219201f, 0,
                         -0.27891868f, -0.29071301f, 0.91525424f, 0, 0, 0, 0, 1})},
        MatrixCase{"RotationQuaternionUnnormalised", [](D3DXMATRIX* o) { return D3DXMatrixRotationQuaternion(o, &kQ); },
                   Rows({-129, -162, -74, 0, 146, -99, -78, 0, 102, -34, -33, 0, 0, 0, 0, 1})},
        MatrixCase{"RotationX", [](D3DXMATRIX* o) { return D3DXMatrixRotationX(o, kAngle); },
                   Rows({1, 0, 0, 0, 0, 0.5f, kRt3, 0, 0, -kRt3, 0.5f, 0, 0, 0, 0, 1})},
        MatrixCase{"RotationY", [](D3DXMATRIX* o) { return D3DXMatrixRotationY(o, kAngle); },
                   Rows({0.5f, 0, -kRt3, 0, 0, 1, 0, 0, kRt3, 0, 0.5f, 0, 0, 0, 0, 1})},
        MatrixCase{"RotationZ", [](D3DXMATRIX* o) { return D3DXMatrixRotationZ(o, kAngle); },
                   Rows({0.5f, kRt3, 0, 0, -kRt3, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        MatrixCase{"RotationYawPitchRoll",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixRotationYawPitchRoll(o, 3.0f * kAngle / 5.0f, kAngle, 3.0f * kAngle / 17.0f);
                   },
                   Rows({0.88877726f, 0.091874748f, -0.44903678f, 0, 0.35171318f, 0.49148652f, 0.79670501f, 0,
                         0.29389259f, -0.86602545f, 0.40450847f, 0, 0, 0, 0, 1})},
        MatrixCase{"Scaling", [](D3DXMATRIX* o) { return D3DXMatrixScaling(o, 0.69f, 0.53f, 4.11f); },
                   Rows({0.69f, 0, 0, 0, 0, 0.53f, 0, 0, 0, 0, 4.11f, 0, 0, 0, 0, 1})},
        MatrixCase{"Translation", [](D3DXMATRIX* o) { return D3DXMatrixTranslation(o, 0.69f, 0.53f, 4.11f); },
                   Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.69f, 0.53f, 4.11f, 1})},
        MatrixCase{"AffineTransformation",
                   [](D3DXMATRIX* o) { return D3DXMatrixAffineTransformation(o, 3.56f, &kAt, &kQ, &kAxis); },
                   Rows({-459.239990f, -576.719971f, -263.440002f, 0, 519.760010f, -352.440002f, -277.679993f, 0,
                         363.119995f, -121.040001f, -117.479996f, 0, -1239, 667, 567, 1})},
        MatrixCase{"AffineTransformationNoCentre",
                   [](D3DXMATRIX* o) { return D3DXMatrixAffineTransformation(o, 3.56f, nullptr, &kQ, &kAxis); },
                   Rows({-459.239990f, -576.719971f, -263.440002f, 0, 519.760010f, -352.440002f, -277.679993f, 0,
                         363.119995f, -121.040001f, -117.479996f, 0, 1, -3, 7, 1})},
        MatrixCase{"AffineTransformationNoTranslation",
                   [](D3DXMATRIX* o) { return D3DXMatrixAffineTransformation(o, 3.56f, &kAt, &kQ, nullptr); },
                   Rows({-459.239990f, -576.719971f, -263.440002f, 0, 519.760010f, -352.440002f, -277.679993f, 0,
                         363.119995f, -121.040001f, -117.479996f, 0, -1240, 670, 560, 1})},
        MatrixCase{"AffineTransformationNoRotation",
                   [](D3DXMATRIX* o) { return D3DXMatrixAffineTransformation(o, 3.56f, &kAt, nullptr, &kAxis); },
                   Rows({3.56f, 0, 0, 0, 0, 3.56f, 0, 0, 0, 0, 3.56f, 0, 1, -3, 7, 1})},
        MatrixCase{"TransformationAllNull",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixTransformation(o, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                   },
                   Identity()},
        MatrixCase{"TransformationRotation",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixTransformation(o, nullptr, nullptr, nullptr, nullptr, &kR, nullptr);
                   },
                   WithRotR(0, 0, 0)},
        MatrixCase{"TransformationRotationCentre",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixTransformation(o, nullptr, nullptr, nullptr, &kEye, &kR, nullptr);
                   },
                   WithRotR(8.5985f, -21.024f, 14.383499f)},
        MatrixCase{"TransformationRotationCentreTranslation",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, nullptr, nullptr, nullptr, &kEye, &kR, &kLast); },
                   WithRotR(18.2985f, -29.624001f, 15.683499f)},
        MatrixCase{"TransformationCentreWithoutRotation",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixTransformation(o, nullptr, nullptr, nullptr, &kEye, nullptr, nullptr);
                   },
                   Identity()},
        MatrixCase{"TransformationScalingRotationWithoutScaling",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, &kAt, &kQ, nullptr, nullptr, nullptr, nullptr); },
                   Identity()},
        MatrixCase{"TransformationScalingCentre",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixTransformation(o, &kAt, nullptr, &kAxis, nullptr, nullptr, nullptr);
                   },
                   Rows({1, 0, 0, 0, 0, -3, 0, 0, 0, 0, 7, 0, 0, 52, 54, 1})},
        MatrixCase{"TransformationScalingRotationUnnormalised",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, nullptr, &kQ, &kAxis, nullptr, nullptr, nullptr); },
                   kScaledByQ},
        MatrixCase{"TransformationScalingRotationCentre",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, &kAt, &kQ, &kAxis, nullptr, nullptr, nullptr); },
                   Rows({25521, 39984, 20148, 0, 39984, 4933, -3324, 0, 20148, -3324, -5153, 0, -287420, -14064,
                         37122, 1})},
        MatrixCase{"TransformationScalingRotationUnitSquares",
                   [](D3DXMATRIX* o) {
                     const D3DXQUATERNION q(1, 1, 1, 1);
                     const D3DXVECTOR3 s(1, 1, 2);
                     return D3DXMatrixTransformation(o, nullptr, &q, &s, nullptr, nullptr, nullptr);
                   },
                   Rows({41, -12, -24, 0, -12, 25, -12, 0, -24, -12, 34, 0, 0, 0, 0, 1})},
        MatrixCase{"TransformationScalingAndRotation",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, nullptr, &kQ, &kAxis, nullptr, &kR, nullptr); },
                   Rows({53094.015625f, 2044.133789f, 21711.6875f, 0, -7294.705078f, 47440.683594f, 28077.113281f,
                         0, -12749.161133f, 28365.580078f, 13503.520508f, 0, 0, 0, 0, 1}),
                   1e-5f},
        MatrixCase{"TransformationEverythingButTranslation",
                   [](D3DXMATRIX* o) { return D3DXMatrixTransformation(o, &kAt, &kQ, &kAxis, &kEye, &kR, nullptr); },
                   Rows({53094.015625f, 2044.133789f, 21711.6875f, 0, -7294.705078f, 47440.683594f, 28077.113281f,
                         0, -12749.161133f, 28365.580078f, 13503.520508f, 0, 86280.34375f, -357366.3125f,
                         -200009.75f, 1}),
                   5e-4f},
        MatrixCase{"Transformation2D",
                   [](D3DXMATRIX* o) {
                     const D3DXVECTOR2 sc(9, -5), s(12, -3), rc(3, 4), t(-6, 7);
                     return D3DXMatrixTransformation2D(o, &sc, 5.0f * D3DX_PI / 4.0f, &s, &rc, D3DX_PI / 3.0f, &t);
                   },
                   Rows({-4.245192f, 7.647113f, 0, 0, -0.147116f, 8.745192f, 0, 0, 0, 0, 1, 0, 45.265373f,
                         -13.401899f, 0, 1}),
                   5e-5f},
        MatrixCase{"Transformation2DWithoutScaling",
                   [](D3DXMATRIX* o) {
                     const D3DXVECTOR2 sc(9, -5), t(-6, 7);
                     return D3DXMatrixTransformation2D(o, &sc, 5.0f * D3DX_PI / 4.0f, nullptr, nullptr,
                                                       D3DX_PI / 3.0f, &t);
                   },
                   Rows({0.5f, kRt3, 0, 0, -kRt3, 0.5f, 0, 0, 0, 0, 1, 0, -6, 7, 0, 1})},
        MatrixCase{"AffineTransformation2D",
                   [](D3DXMATRIX* o) {
                     const D3DXVECTOR2 c(3, 4), p(-6, 7);
                     return D3DXMatrixAffineTransformation2D(o, 20.0f, &c, D3DX_PI / 3.0f, &p);
                   },
                   Rows({10, 17.320507f, 0, 0, -17.320507f, 10, 0, 0, 0, 0, 1, 0, -1.035898f, 6.401924f, 0, 1})},
        MatrixCase{"AffineTransformation2DNoTranslation",
                   [](D3DXMATRIX* o) {
                     const D3DXVECTOR2 c(3, 4);
                     return D3DXMatrixAffineTransformation2D(o, 20.0f, &c, D3DX_PI / 3.0f, nullptr);
                   },
                   Rows({10, 17.320507f, 0, 0, -17.320507f, 10, 0, 0, 0, 0, 1, 0, 4.964102f, -0.598076f, 0, 1})},
        MatrixCase{"AffineTransformation2DNegativeScale",
                   [](D3DXMATRIX* o) {
                     return D3DXMatrixAffineTransformation2D(o, -20.0f, nullptr, 5.0f * D3DX_PI / 4.0f, nullptr);
                   },
                   Rows({14.142133f, 14.142133f, 0, 0, -14.142133f, 14.142133f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

// --- Matrices: inverse, determinant, decomposition -------------------------------

TEST(D3DXMathMatrix, DeterminantAndInverseDeterminant) {
  EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&kMat), -147888.0f);
  EXPECT_EQ(D3DXMatrixDeterminant(&kSingular), 0.0f);
  D3DXMATRIX out;
  float det = 0.0f;
  ASSERT_EQ(D3DXMatrixInverse(&out, &det, &kMat), &out);
  EXPECT_FLOAT_EQ(det, -147888.0f);
  EXPECT_TRUE(Near(kInverse, out));
  EXPECT_TRUE(Near(Identity(), out * kMat, 1e-5f));
}

TEST(D3DXMathMatrix, SingularInverseReturnsNullAndTouchesNothing) {
  D3DXMATRIX out = kCount;
  float det = 5.0f;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &kSingular), nullptr);
  EXPECT_EQ(out, kCount);
  EXPECT_EQ(det, 5.0f);

  D3DXMATRIX zero;
  for (int i = 0; i < 16; ++i) static_cast<float*>(zero)[i] = 0.0f;
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &zero), nullptr);
  EXPECT_EQ(out, kCount);
}

TEST(D3DXMathMatrix, InverseGivesUpOnlyWhenTheReciprocalOfTheDeterminantOverflows) {
  // det 1e-30: tiny, but 1 / det is a float, so this still inverts.
  D3DXMATRIX small, out;
  D3DXMatrixScaling(&small, 1e-10f, 1e-10f, 1e-10f);
  ASSERT_EQ(D3DXMatrixInverse(&out, nullptr, &small), &out);
  EXPECT_FLOAT_EQ(out._11, 1e10f);
  EXPECT_EQ(out._44, 1.0f);
  // det 1e-40 is a denormal whose reciprocal overflows.
  D3DXMATRIX tiny;
  D3DXMatrixScaling(&tiny, 1e-20f, 1e-20f, 1.0f);
  out = kCount;
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &tiny), nullptr);
  EXPECT_EQ(out, kCount);
}

struct DecomposeCase {
  const char* name;
  D3DXMATRIX m;
  D3DXVECTOR3 scale;
  D3DXQUATERNION rotation;
  D3DXVECTOR3 translation;
};

void PrintTo(const DecomposeCase& c, std::ostream* os) { *os << c.name; }

class PublishedDecompose : public ::testing::TestWithParam<DecomposeCase> {};

TEST_P(PublishedDecompose, MatchesNativeResult) {
  const DecomposeCase& c = GetParam();
  D3DXVECTOR3 scale, translation;
  D3DXQUATERNION rotation;
  ASSERT_EQ(D3DXMatrixDecompose(&scale, &rotation, &translation, &c.m), S_OK);
  EXPECT_TRUE(Near(c.scale, scale, 1e-5f));
  EXPECT_TRUE(Near(c.rotation, rotation, 1e-5f));
  EXPECT_TRUE(Near(c.translation, translation, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(
    D3DXMath, PublishedDecompose,
    ::testing::Values(
        DecomposeCase{
            "UnitScale",
            Rows({-9.23879206e-01f, 2.70598471e-01f, -2.70598441e-01f, 0, -2.70598412e-01f, 3.80604863e-02f,
                  9.61939573e-01f, 0, 2.70598441e-01f, 9.61939573e-01f, 3.80603075e-02f, 0, -5, 0, 10, 1}),
            D3DXVECTOR3(9.99999881e-01f, 9.99999881e-01f, 9.99999881e-01f),
            D3DXQUATERNION(2.14862776e-08f, 6.93519890e-01f, 6.93519890e-01f, 1.95090637e-01f),
            D3DXVECTOR3(-5, 0, 10)},
        DecomposeCase{
            "UnequalScale",
            Rows({-9.23878908e-01f, 2.70598322e-01f, -2.70598352e-01f, 0, -5.41196704e-01f, 7.61209577e-02f,
                  1.92387879e+00f, 0, 8.11795175e-01f, 2.88581824e+00f, 1.14180908e-01f, 0, -5, 0, 10, 1}),
            D3DXVECTOR3(9.99999583e-01f, 1.99999940e+00f, 2.99999928e+00f),
            D3DXQUATERNION(0.0f, 6.93519890e-01f, 6.93519831e-01f, 1.95090622e-01f), D3DXVECTOR3(-5, 0, 10)},
        DecomposeCase{"AboutY",
                      Rows({2.427051f, 0, -1.763355f, 0, 0, 3, 0, 0, 1.763355f, 0, 2.427051f, 0, 5, 5, 5, 1}),
                      D3DXVECTOR3(2.99999976e+00f, 3.0f, 2.99999976e+00f),
                      D3DXQUATERNION(0.0f, 3.09016883e-01f, 0.0f, 9.51056540e-01f), D3DXVECTOR3(5, 5, 5)},
        DecomposeCase{"NegativeW",
                      Rows({0.06554436f, -0.9617381f, 0.2660144f, 0, -0.6873012f, -0.2367795f, -0.6866967f, 0,
                            0.7234092f, -0.1378230f, -0.6765233f, 0, -5, 0, 10, 1}),
                      D3DXVECTOR3(9.99999940e-01f, 9.99999940e-01f, 9.99999881e-01f),
                      D3DXQUATERNION(7.03357518e-01f, -5.86131275e-01f, 3.51678789e-01f, -1.95090577e-01f),
                      D3DXVECTOR3(-5, 0, 10)}),
    [](const ::testing::TestParamInfo<DecomposeCase>& info) { return std::string(info.param.name); });

TEST(D3DXMathMatrix, DecomposeRefusesAZeroScale) {
  const D3DXMATRIX m =
      Rows({0, 0, 0, 0, 4, -10.6066f, 8.825232f, 0, 5, -8.825232f, 2.727645f, 0, -5, 6, 3, 1});
  D3DXVECTOR3 scale, translation;
  D3DXQUATERNION rotation;
  EXPECT_EQ(D3DXMatrixDecompose(&scale, &rotation, &translation, &m), static_cast<HRESULT>(0x8876086C));
}

// --- Matrices: the conventions the game relies on --------------------------------

D3DXVECTOR3 Transformed(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

TEST(D3DXMathMatrix, RotationsAreLeftHanded) {
  D3DXMATRIX m;
  // RotationY(+90 degrees) turns +Z toward +X; X turns +Y toward +Z; Z turns +X toward +Y.
  EXPECT_TRUE(Near(D3DXVECTOR3(1, 0, 0),
                   Transformed(D3DXVECTOR3(0, 0, 1), *D3DXMatrixRotationY(&m, D3DX_PI / 2)), 1e-6f));
  EXPECT_TRUE(Near(D3DXVECTOR3(0, 0, 1),
                   Transformed(D3DXVECTOR3(0, 1, 0), *D3DXMatrixRotationX(&m, D3DX_PI / 2)), 1e-6f));
  EXPECT_TRUE(Near(D3DXVECTOR3(0, 1, 0),
                   Transformed(D3DXVECTOR3(1, 0, 0), *D3DXMatrixRotationZ(&m, D3DX_PI / 2)), 1e-6f));
  // The axis form agrees with the named axes, whatever the axis length.
  const D3DXVECTOR3 longY(0.0f, 250.0f, 0.0f);
  D3DXMATRIX y;
  EXPECT_TRUE(Near(*D3DXMatrixRotationY(&y, 0.7f), *D3DXMatrixRotationAxis(&m, &longY, 0.7f), 1e-6f));
  // Degrees convert with D3DX_PI / 180 in single precision.
  EXPECT_EQ(D3DXToRadian(90.0f), 90.0f * 0.017453292f);
}

TEST(D3DXMathMatrix, RotationAxisNormalisesAndTreatsAZeroAxisAsNoRotation) {
  const D3DXVECTOR3 axis(3.0f, -4.0f, 12.0f), unit(3.0f / 13.0f, -4.0f / 13.0f, 12.0f / 13.0f);
  D3DXMATRIX a, b;
  EXPECT_TRUE(
      Near(*D3DXMatrixRotationAxis(&b, &unit, 2.0f), *D3DXMatrixRotationAxis(&a, &axis, 2.0f), 1e-6f));
  // The axis is fixed by the rotation.
  EXPECT_TRUE(Near(axis, Transformed(axis, a), 1e-5f));

  const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f), underflowing(1e-30f, 0.0f, 0.0f);
  for (const D3DXVECTOR3& degenerate : {zero, underflowing}) {
    D3DXMATRIX m = kMat;
    EXPECT_EQ(D3DXMatrixRotationAxis(&m, &degenerate, D3DX_PI), &m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
  }
}

TEST(D3DXMathMatrix, YawPitchRollAppliesRollThenPitchThenYaw) {
  const float yaw = 0.9f, pitch = -0.4f, roll = 1.3f;
  D3DXMATRIX ry, rx, rz, ypr;
  D3DXMatrixRotationY(&ry, yaw);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll);
  EXPECT_TRUE(Near(rz * rx * ry, ypr, 1e-6f));
  EXPECT_FALSE(Near(ry * rx * rz, ypr, 1e-3f));

  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
  D3DXMATRIX fromQ;
  EXPECT_TRUE(Near(ypr, *D3DXMatrixRotationQuaternion(&fromQ, &q), 1e-6f));
}

TEST(D3DXMathMatrix, LookAtLHPutsTheTargetInFrontAtPositiveZ) {
  const D3DXVECTOR3 eye(3.0f, 2.0f, -10.0f), at(3.0f, 2.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  EXPECT_TRUE(Near(D3DXVECTOR3(0.0f, 0.0f, 10.0f), Transformed(at, view), 1e-6f));
  // Right stays right and up stays up.
  EXPECT_TRUE(Near(D3DXVECTOR3(1.0f, 1.0f, 10.0f), Transformed(D3DXVECTOR3(4.0f, 3.0f, 0.0f), view), 1e-6f));
  // A camera at the origin looking down +Z is the identity.
  const D3DXVECTOR3 origin(0, 0, 0), ahead(0, 0, 5);
  EXPECT_TRUE(Near(Identity(), *D3DXMatrixLookAtLH(&view, &origin, &ahead, &up), 0.0f));
}

TEST(D3DXMathMatrix, PerspectiveFovLHMapsNearAndFarToZeroAndOne) {
  const float zn = 1.0f, zf = 5000.0f;
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4.0f, 4.0f / 3.0f, zn, zf);
  EXPECT_EQ(proj._34, 1.0f);  // w = view z
  EXPECT_EQ(proj._44, 0.0f);
  EXPECT_NEAR(Transformed(D3DXVECTOR3(0.0f, 0.0f, zn), proj).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Transformed(D3DXVECTOR3(0.0f, 0.0f, zf), proj).z, 1.0f, 1e-6f);
  // The top of the field of view lands on the top edge, y = +1.
  const float top = zf * std::tan(D3DX_PI / 8.0f);
  EXPECT_NEAR(Transformed(D3DXVECTOR3(0.0f, top, zf), proj).y, 1.0f, 1e-5f);
  EXPECT_NEAR(Transformed(D3DXVECTOR3(top * 4.0f / 3.0f, 0.0f, zf), proj).x, 1.0f, 1e-5f);
}

// --- Vectors -------------------------------------------------------------------

TEST(D3DXMathVector, Published2D) {
  const D3DXVECTOR2 u(3, 4), v(-7, 9), w(4, -3), x(2, -11), zero(0, 0);
  D3DXVECTOR2 out;
  D3DXVECTOR4 out4;
  EXPECT_TRUE(Near(D3DXVECTOR2(-12, -21), *D3DXVec2BaryCentric(&out, &u, &v, &w, 2.0f, 5.0f)));
  EXPECT_TRUE(Near(D3DXVECTOR2(5820.25f, -3654.5625f), *D3DXVec2CatmullRom(&out, &u, &v, &w, &x, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR2(2604.625f, -4533.0f), *D3DXVec2Hermite(&out, &u, &v, &w, &x, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR2(68.0f, -28.5f), *D3DXVec2Lerp(&out, &u, &v, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR2(0.6f, 0.8f), *D3DXVec2Normalize(&out, &u)));
  EXPECT_EQ(*D3DXVec2Normalize(&out, &zero), zero);
  EXPECT_TRUE(Near(D3DXVECTOR4(36, 44, 52, 60), *D3DXVec2Transform(&out4, &u, &kCount)));
  EXPECT_TRUE(Near(D3DXVECTOR2(0.6f, 11.0f / 15.0f), *D3DXVec2TransformCoord(&out, &u, &kCount)));
  EXPECT_TRUE(Near(D3DXVECTOR2(23, 30), *D3DXVec2TransformNormal(&out, &u, &kCount)));
  EXPECT_EQ(D3DXVec2CCW(&u, &v), 55.0f);
  EXPECT_EQ(D3DXVec2Dot(&u, &v), 15.0f);
  EXPECT_EQ(D3DXVec2Length(&u), 5.0f);
  EXPECT_EQ(*D3DXVec2Minimize(&out, &u, &v), D3DXVECTOR2(-7, 4));
  EXPECT_EQ(*D3DXVec2Maximize(&out, &u, &v), D3DXVECTOR2(3, 9));
}

const D3DXVECTOR3 kU(9, 6, 2), kV(2, -3, -4), kW(3, -5, 7), kX(4, 1, 11);

TEST(D3DXMathVector, Published3D) {
  D3DXVECTOR3 out;
  D3DXVECTOR4 out4;
  EXPECT_TRUE(Near(D3DXVECTOR3(-35, -67, 15), *D3DXVec3BaryCentric(&out, &kU, &kV, &kW, 2.0f, 5.0f)));
  EXPECT_TRUE(
      Near(D3DXVECTOR3(1458.0f, 22.1875f, 4141.375f), *D3DXVec3CatmullRom(&out, &kU, &kV, &kW, &kX, -6.5f)));
  EXPECT_TRUE(
      Near(D3DXVECTOR3(-6045.75f, -6650.0f, 1358.875f), *D3DXVec3Hermite(&out, &kU, &kV, &kW, &kX, -6.5f)));
  EXPECT_EQ(*D3DXVec3Cross(&out, &kU, &kV), D3DXVECTOR3(-18, 40, -39));
  EXPECT_TRUE(Near(D3DXVECTOR3(54.5f, 64.5f, 41.0f), *D3DXVec3Lerp(&out, &kU, &kV, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR3(9.0f / 11.0f, 6.0f / 11.0f, 2.0f / 11.0f), *D3DXVec3Normalize(&out, &kU)));
  EXPECT_TRUE(Near(D3DXVECTOR3(-58.5f, -39.0f, -13.0f), *D3DXVec3Scale(&out, &kU, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR4(70, 88, 106, 124), *D3DXVec3Transform(&out4, &kU, &kCount)));
  EXPECT_TRUE(Near(D3DXVECTOR3(70.0f / 124.0f, 88.0f / 124.0f, 106.0f / 124.0f),
                   *D3DXVec3TransformCoord(&out, &kU, &kCount)));
  EXPECT_TRUE(Near(D3DXVECTOR3(57, 74, 91), *D3DXVec3TransformNormal(&out, &kU, &kCount)));
  EXPECT_EQ(D3DXVec3Dot(&kU, &kV), -8.0f);
  EXPECT_EQ(D3DXVec3Length(&kU), 11.0f);
  EXPECT_EQ(D3DXVec3LengthSq(&kU), 121.0f);
  EXPECT_EQ(*D3DXVec3Minimize(&out, &kU, &kV), D3DXVECTOR3(2, -3, -4));
  EXPECT_EQ(*D3DXVec3Maximize(&out, &kU, &kV), D3DXVECTOR3(9, 6, 2));
}

TEST(D3DXMathVector, NormalizeOfZeroIsZero) {
  const D3DXVECTOR2 z2(0, 0);
  const D3DXVECTOR3 z3(0, 0, 0);
  const D3DXVECTOR4 z4(0, 0, 0, 0);
  D3DXVECTOR2 o2(7, 7);
  D3DXVECTOR3 o3(7, 7, 7);
  D3DXVECTOR4 o4(7, 7, 7, 7);
  EXPECT_EQ(*D3DXVec2Normalize(&o2, &z2), z2);
  EXPECT_EQ(*D3DXVec3Normalize(&o3, &z3), z3);
  EXPECT_EQ(*D3DXVec4Normalize(&o4, &z4), z4);
  // The vector from a point to itself, as a push-apart of an element against itself makes it.
  const D3DXVECTOR3 p(12.5f, -3.0f, 40.0f);
  D3DXVECTOR3 d = p - p;
  EXPECT_EQ(*D3DXVec3Normalize(&d, &d), z3);
}

TEST(D3DXMathVector, CatmullRomPassesThroughTheInnerPoints) {
  D3DXVECTOR3 out;
  EXPECT_EQ(*D3DXVec3CatmullRom(&out, &kU, &kV, &kW, &kX, 0.0f), kV);
  EXPECT_EQ(*D3DXVec3CatmullRom(&out, &kU, &kV, &kW, &kX, 1.0f), kW);
  D3DXVECTOR3 h;
  D3DXVec3Hermite(&h, &kU, &kV, &kW, &kX, 1.0f);
  EXPECT_EQ(h, kW);
}

struct ProjectCase {
  const char* name;
  bool viewport, projection, view, world;
  D3DXVECTOR3 projected, unprojected;
};

void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.name; }

class PublishedProject : public ::testing::TestWithParam<ProjectCase> {};

TEST_P(PublishedProject, MatchesNativeResult) {
  const ProjectCase& c = GetParam();
  D3DVIEWPORT9 viewport;
  viewport.X = 10;
  viewport.Y = 5;
  viewport.Width = 800;
  viewport.Height = 680;
  viewport.MinZ = 0.2f;
  viewport.MaxZ = 0.9f;
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 20.0f / 17.0f, 1.0f, 1000.0f);
  const D3DVIEWPORT9* vp = c.viewport ? &viewport : nullptr;
  const D3DXMATRIX* p = c.projection ? &projection : nullptr;
  const D3DXMATRIX* v = c.view ? &kMat : nullptr;
  const D3DXMATRIX* w = c.world ? &kWorld : nullptr;
  D3DXVECTOR3 out;
  ASSERT_EQ(D3DXVec3Project(&out, &kU, vp, p, v, w), &out);
  EXPECT_TRUE(Near(c.projected, out, 1e-5f));
  ASSERT_EQ(D3DXVec3Unproject(&out, &kU, vp, p, v, w), &out);
  EXPECT_TRUE(Near(c.unprojected, out, 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(D3DXMath, PublishedProject,
                         ::testing::Values(ProjectCase{"All", true, true, true, true,
                                                       D3DXVECTOR3(1135.721924f, 147.086914f, 0.153412f),
                                                       D3DXVECTOR3(-2.913411f, 1.593215f, 0.380724f)},
                                           ProjectCase{"OnlyViewport", true, false, false, false,
                                                       D3DXVECTOR3(4010.0f, -1695.0f, 1.6f),
                                                       D3DXVECTOR3(-1.0025f, 0.997059f, 2.571429f)},
                                           ProjectCase{"NoViewport", false, true, true, true,
                                                       D3DXVECTOR3(1.814305f, 0.582097f, -0.066555f),
                                                       D3DXVECTOR3(-11.018396f, 3.218991f, 1.380329f)}),
                         [](const ::testing::TestParamInfo<ProjectCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(D3DXMathVector, UnprojectThroughASingularMatrixFails) {
  D3DXVECTOR3 out(1, 2, 3);
  EXPECT_EQ(D3DXVec3Unproject(&out, &kU, nullptr, &kSingular, nullptr, nullptr), nullptr);
  EXPECT_EQ(out, D3DXVECTOR3(1, 2, 3));
}

TEST(D3DXMathVector, Published4D) {
  const D3DXVECTOR4 u(1, 2, 4, 10), v(-3, 4, -5, 7), w(4, 6, -2, 1), x(6, -7, 8, -9);
  D3DXVECTOR4 out;
  EXPECT_TRUE(Near(D3DXVECTOR4(8, 26, -44, -41), *D3DXVec4BaryCentric(&out, &u, &v, &w, 2.0f, 5.0f)));
  EXPECT_TRUE(Near(D3DXVECTOR4(2754.625f, 2367.5625f, 1060.1875f, 131.3125f),
                   *D3DXVec4CatmullRom(&out, &u, &v, &w, &x, -6.5f)));
  EXPECT_EQ(*D3DXVec4Cross(&out, &u, &v, &w), D3DXVECTOR4(390, -393, -316, 166));
  EXPECT_TRUE(Near(D3DXVECTOR4(1224.625f, 3461.625f, -4758.875f, -5781.5f),
                   *D3DXVec4Hermite(&out, &u, &v, &w, &x, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR4(27.0f, -11.0f, 62.5f, 29.5f), *D3DXVec4Lerp(&out, &u, &v, -6.5f)));
  EXPECT_TRUE(Near(D3DXVECTOR4(1.0f / 11, 2.0f / 11, 4.0f / 11, 10.0f / 11), *D3DXVec4Normalize(&out, &u)));
  EXPECT_TRUE(Near(D3DXVECTOR4(177, 194, 211, 228), *D3DXVec4Transform(&out, &u, &kCount)));
  EXPECT_EQ(D3DXVec4Dot(&u, &v), 55.0f);
  EXPECT_EQ(D3DXVec4Length(&u), 11.0f);
  EXPECT_EQ(*D3DXVec4Minimize(&out, &u, &v), D3DXVECTOR4(-3, 2, -5, 7));
  EXPECT_EQ(*D3DXVec4Maximize(&out, &u, &v), D3DXVECTOR4(1, 4, 4, 10));
}

// --- Quaternions ---------------------------------------------------------------

const D3DXQUATERNION kQa(1, 2, 4, 10), kQb(-3, 4, -5, 7), kQt(-1111, 111, -11, 1), kQu(91, -82, 7.3f, -6.4f);

struct QuaternionCase {
  const char* name;
  std::function<D3DXQUATERNION*(D3DXQUATERNION*)> call;
  D3DXQUATERNION expected;
};

void PrintTo(const QuaternionCase& c, std::ostream* os) { *os << c.name; }

class PublishedQuaternion : public ::testing::TestWithParam<QuaternionCase> {};

TEST_P(PublishedQuaternion, MatchesNativeResult) {
  const QuaternionCase& c = GetParam();
  D3DXQUATERNION out;
  EXPECT_EQ(c.call(&out), &out);
  EXPECT_TRUE(Near(c.expected, out));
}

// The matrix of the published rotation-matrix cases, with its diagonal varied.
D3DXMATRIX WithDiagonal(float a, float b, float c) {
  return Rows({a, 5, 7, 8, 11, b, 16, 33, 19, -21, c, 43, 2, 3, -4, 48});
}

QuaternionCase FromMatrix(const char* name, float a, float b, float c, D3DXQUATERNION expected) {
  return {name,
          [=](D3DXQUATERNION* o) {
            const D3DXMATRIX m = WithDiagonal(a, b, c);
            return D3DXQuaternionRotationMatrix(o, &m);
          },
          expected};
}

INSTANTIATE_TEST_SUITE_P(
    D3DXMath, PublishedQuaternion,
    ::testing::Values(
        QuaternionCase{"BaryCentric",
                       [](D3DXQUATERNION* o) { return D3DXQuaternionBaryCentric(o, &kQa, &kQb, &kQt, 0.3f, 0.78f); },
                       D3DXQUATERNION(-867.444458f, 87.851111f, -9.937778f, 3.235555f)},
        QuaternionCase{"Exp", [](D3DXQUATERNION* o) { return D3DXQuaternionExp(o, &kQa); },
                       D3DXQUATERNION(-0.216382f, -0.432764f, -0.865527f, -0.129449f)},
        QuaternionCase{"ExpOfZero",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION zero(0, 0, 0, 0);
                         return D3DXQuaternionExp(o, &zero);
                       },
                       D3DXQUATERNION(0, 0, 0, 1)},
        QuaternionCase{"ExpShort",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(0.2f, 0.1f, 0.3f, 0.9f);
                         return D3DXQuaternionExp(o, &q);
                       },
                       D3DXQUATERNION(0.195366f, 0.097683f, 0.293049f, 0.930813f)},
        QuaternionCase{"Inverse", [](D3DXQUATERNION* o) { return D3DXQuaternionInverse(o, &kQa); },
                       D3DXQUATERNION(-1.0f / 121, -2.0f / 121, -4.0f / 121, 10.0f / 121)},
        QuaternionCase{"LnWAboveOne", [](D3DXQUATERNION* o) { return D3DXQuaternionLn(o, &kQa); },
                       D3DXQUATERNION(1, 2, 4, 0)},
        QuaternionCase{"LnUnit",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(1.0f / 11, 2.0f / 11, 4.0f / 11, 10.0f / 11);
                         return D3DXQuaternionLn(o, &q);
                       },
                       D3DXQUATERNION(0.093768f, 0.187536f, 0.375073f, 0)},
        QuaternionCase{"LnIdentity",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(0, 0, 0, 1);
                         return D3DXQuaternionLn(o, &q);
                       },
                       D3DXQUATERNION(0, 0, 0, 0)},
        QuaternionCase{"LnNegativeW",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(5.4f, 1.2f, -0.3f, -0.3f);
                         return D3DXQuaternionLn(o, &q);
                       },
                       D3DXQUATERNION(10.616652f, 2.359256f, -0.589814f, 0)},
        QuaternionCase{"LnShort",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(0.2f, 0.1f, 0.3f, 0.9f);
                         return D3DXQuaternionLn(o, &q);
                       },
                       D3DXQUATERNION(0.206945f, 0.103473f, 0.310418f, 0)},
        QuaternionCase{"LnWMinusOne",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION q(0.2f, 0.1f, 0.3f, -1.0f);
                         return D3DXQuaternionLn(o, &q);
                       },
                       D3DXQUATERNION(0.2f, 0.1f, 0.3f, 0)},
        QuaternionCase{"Multiply", [](D3DXQUATERNION* o) { return D3DXQuaternionMultiply(o, &kQa, &kQb); },
                       D3DXQUATERNION(3, 61, -32, 85)},
        QuaternionCase{"Normalize", [](D3DXQUATERNION* o) { return D3DXQuaternionNormalize(o, &kQa); },
                       D3DXQUATERNION(1.0f / 11, 2.0f / 11, 4.0f / 11, 10.0f / 11)},
        QuaternionCase{"RotationAxisUnnormalised",
                       [](D3DXQUATERNION* o) {
                         const D3DXVECTOR3 axis(2, 7, 13);
                         return D3DXQuaternionRotationAxis(o, &axis, D3DX_PI / 3.0f);
                       },
                       D3DXQUATERNION(0.067116f, 0.234905f, 0.436251f, 0.866025f)},
        QuaternionCase{"RotationAxisZero",
                       [](D3DXQUATERNION* o) {
                         const D3DXVECTOR3 axis(0, 0, 0);
                         return D3DXQuaternionRotationAxis(o, &axis, D3DX_PI / 3.0f);
                       },
                       D3DXQUATERNION(0, 0, 0, 0.866025f)},
        FromMatrix("RotationMatrixPositiveTrace", 10, 20, 30,
                   D3DXQUATERNION(2.368682f, 0.768221f, -0.384111f, 3.905125f)),
        FromMatrix("RotationMatrixLargestZ", -10, -60, 40,
                   D3DXQUATERNION(1.233905f, -0.237290f, 5.267827f, -0.284747f)),
        FromMatrix("RotationMatrixLargestY", -10, 60, -80,
                   D3DXQUATERNION(0.651031f, 6.144103f, -0.203447f, 0.488273f)),
        FromMatrix("RotationMatrixTraceZero", -10, 10, 0,
                   D3DXQUATERNION(1.745743f, 2.291288f, -0.545545f, 1.309307f)),
        FromMatrix("RotationMatrixTraceJustPositive", -10, 10, 0.01f,
                   D3DXQUATERNION(18.408188f, 5.970223f, -2.985111f, 0.502494f)),
        QuaternionCase{"RotationYawPitchRoll",
                       [](D3DXQUATERNION* o) {
                         return D3DXQuaternionRotationYawPitchRoll(o, D3DX_PI / 4.0f, D3DX_PI / 11.0f,
                                                                   D3DX_PI / 3.0f);
                       },
                       D3DXQUATERNION(0.303261f, 0.262299f, 0.410073f, 0.819190f)},
        QuaternionCase{"Slerp", [](D3DXQUATERNION* o) { return D3DXQuaternionSlerp(o, &kQa, &kQb, 0.3f); },
                       D3DXQUATERNION(-0.2f, 2.6f, 1.3f, 9.1f)},
        QuaternionCase{"SlerpOppositeHemisphere",
                       [](D3DXQUATERNION* o) { return D3DXQuaternionSlerp(o, &kQa, &kQt, 0.3f); },
                       D3DXQUATERNION(334.0f, -31.9f, 6.1f, 6.7f)},
        QuaternionCase{"SlerpShort",
                       [](D3DXQUATERNION* o) {
                         const D3DXQUATERNION a(0.1f, 0.2f, 0.3f, 0.4f), b(0.5f, 0.6f, 0.7f, 0.8f);
                         return D3DXQuaternionSlerp(o, &a, &b, 0.3f);
                       },
                       D3DXQUATERNION(0.239485f, 0.346580f, 0.453676f, 0.560772f)},
        QuaternionCase{"Squad",
                       [](D3DXQUATERNION* o) { return D3DXQuaternionSquad(o, &kQa, &kQb, &kQt, &kQu, 0.3f); },
                       D3DXQUATERNION(-156.296f, 30.242f, -2.5022f, 7.3576f)}),
    [](const ::testing::TestParamInfo<QuaternionCase>& info) { return std::string(info.param.name); });

TEST(D3DXMathQuaternion, ToAxisAngle) {
  const D3DXQUATERNION q(1.0f / 22, 2.0f / 22, 4.0f / 22, 10.0f / 22), zero(0, 0, 0, 0);
  D3DXVECTOR3 axis;
  float angle = 0.0f;
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
  EXPECT_TRUE(Near(D3DXVECTOR3(1.0f / 22, 2.0f / 22, 4.0f / 22), axis, 0.0f));  // not normalised
  EXPECT_NEAR(angle, 2.197869f, 1e-5f);
  D3DXQuaternionToAxisAngle(&zero, &axis, &angle);
  EXPECT_EQ(axis, D3DXVECTOR3(0, 0, 0));
  EXPECT_FLOAT_EQ(angle, D3DX_PI);
  D3DXQuaternionToAxisAngle(&q, nullptr, &angle);
  D3DXQuaternionToAxisAngle(&q, &axis, nullptr);
}

TEST(D3DXMathQuaternion, MultiplyAppliesTheFirstRotationFirst) {
  D3DXQUATERNION a, b, ab;
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXQuaternionRotationAxis(&a, &x, 0.8f);
  D3DXQuaternionRotationAxis(&b, &y, -1.1f);
  D3DXQuaternionMultiply(&ab, &a, &b);
  D3DXMATRIX ma, mb, mab;
  D3DXMatrixRotationQuaternion(&ma, &a);
  D3DXMatrixRotationQuaternion(&mb, &b);
  EXPECT_TRUE(Near(ma * mb, *D3DXMatrixRotationQuaternion(&mab, &ab), 1e-6f));
  // The quaternion of a rotation matrix makes the same matrix again.
  D3DXMATRIX axisRotation;
  D3DXMatrixRotationAxis(&axisRotation, &kAxis, 2.5f);
  D3DXQUATERNION q;
  D3DXQuaternionRotationMatrix(&q, &axisRotation);
  EXPECT_TRUE(Near(axisRotation, *D3DXMatrixRotationQuaternion(&mab, &q), 1e-5f));
}

TEST(D3DXMathQuaternion, SlerpEndsAndTheShortArc) {
  const D3DXVECTOR3 y(0, 1, 0);
  D3DXQUATERNION a, b, out;
  D3DXQuaternionRotationAxis(&a, &y, 0.2f);
  D3DXQuaternionRotationAxis(&b, &y, 1.4f);
  EXPECT_TRUE(Near(a, *D3DXQuaternionSlerp(&out, &a, &b, 0.0f), 1e-6f));
  EXPECT_TRUE(Near(b, *D3DXQuaternionSlerp(&out, &a, &b, 1.0f), 1e-6f));
  D3DXQUATERNION half;
  D3DXQuaternionRotationAxis(&half, &y, 0.8f);
  EXPECT_TRUE(Near(half, *D3DXQuaternionSlerp(&out, &a, &b, 0.5f), 1e-6f));

  // 270 degrees lies in the other hemisphere: D3DX goes the short way, through
  // -45 degrees, and ends on -q (the same rotation).
  const D3DXQUATERNION identity(0, 0, 0, 1);
  D3DXQUATERNION far;
  D3DXQuaternionRotationAxis(&far, &y, 1.5f * D3DX_PI);
  ASSERT_LT(D3DXQuaternionDot(&identity, &far), 0.0f);
  EXPECT_TRUE(Near(-far, *D3DXQuaternionSlerp(&out, &identity, &far, 1.0f), 1e-6f));
  D3DXQUATERNION shortWay;
  D3DXQuaternionRotationAxis(&shortWay, &y, -D3DX_PI / 4.0f);
  EXPECT_TRUE(Near(shortWay, *D3DXQuaternionSlerp(&out, &identity, &far, 0.5f), 1e-6f));
}

TEST(D3DXMathQuaternion, SmallHelpers) {
  D3DXQUATERNION out;
  EXPECT_EQ(*D3DXQuaternionConjugate(&out, &kQa), D3DXQUATERNION(-1, -2, -4, 10));
  EXPECT_EQ(D3DXQuaternionDot(&kQa, &kQb), 55.0f);
  EXPECT_EQ(D3DXQuaternionLength(&kQa), 11.0f);
  EXPECT_EQ(D3DXQuaternionLengthSq(&kQa), 121.0f);
  EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&out)));
  EXPECT_FALSE(D3DXQuaternionIsIdentity(&kQa));
  const D3DXQUATERNION zero(0, 0, 0, 0);
  EXPECT_EQ(*D3DXQuaternionNormalize(&out, &zero), zero);
  EXPECT_TRUE(Near(kQa, *D3DXQuaternionInverse(&out, D3DXQuaternionInverse(&out, &kQa)), 1e-6f));
}

// --- Planes and colours --------------------------------------------------------

TEST(D3DXMathPlane, Published) {
  D3DXPLANE out;
  const D3DXVECTOR3 point(11, 13, 15), normal(17, 31, 24);
  EXPECT_EQ(*D3DXPlaneFromPointNormal(&out, &point, &normal), D3DXPLANE(17, 31, 24, -950));
  const D3DXVECTOR3 a(1, 2, 3), b(1, -6, -5), c(83, 74, 65);
  EXPECT_TRUE(
      Near(D3DXPLANE(0.085914f, -0.704492f, 0.704492f, -0.790406f), *D3DXPlaneFromPoints(&out, &a, &b, &c)));
  const float r26 = std::sqrt(26.0f);
  EXPECT_TRUE(Near(D3DXPLANE(-3 / r26, -1 / r26, 4 / r26, 7 / r26), *D3DXPlaneNormalize(&out, &kPlane)));
  const D3DXPLANE degenerate(0, 0, 0, 4.3f);
  EXPECT_EQ(*D3DXPlaneNormalize(&out, &degenerate), D3DXPLANE(0, 0, 0, 0));
  EXPECT_EQ(*D3DXPlaneTransform(&out, &kPlane, &kMat), D3DXPLANE(49, -98, 55, -165));
  EXPECT_EQ(*D3DXPlaneScale(&out, &kPlane, 2.0f), D3DXPLANE(-6, -2, 8, 14));

  const D3DXVECTOR4 v4(2, 5, -6, 11);
  const D3DXVECTOR3 v3(2, 5, -6);
  EXPECT_EQ(D3DXPlaneDot(&kPlane, &v4), 42.0f);
  EXPECT_EQ(D3DXPlaneDotCoord(&kPlane, &v3), -28.0f);
  EXPECT_EQ(D3DXPlaneDotNormal(&kPlane, &v3), -35.0f);
}

TEST(D3DXMathPlane, IntersectLine) {
  D3DXVECTOR3 out;
  const D3DXVECTOR3 p(9, 6, 3), q(2, 5, 8);
  ASSERT_EQ(D3DXPlaneIntersectLine(&out, &kPlane, &p, &q), &out);
  EXPECT_TRUE(Near(D3DXVECTOR3(20.0f / 3, 17.0f / 3, 14.0f / 3), out));
  // Parallel to the plane: no point, out untouched.
  const D3DXVECTOR3 r(11, 13, 15), s(17, 31, 24);
  out = D3DXVECTOR3(1, 2, 3);
  EXPECT_EQ(D3DXPlaneIntersectLine(&out, &kPlane, &r, &s), nullptr);
  EXPECT_EQ(out, D3DXVECTOR3(1, 2, 3));
}

TEST(D3DXMathColour, Published) {
  const D3DXCOLOR color(0.2f, 0.75f, 0.41f, 0.93f), c1(0.6f, 0.55f, 0.23f, 0.82f),
      c2(0.3f, 0.5f, 0.76f, 0.11f);
  D3DXCOLOR out;
  EXPECT_TRUE(Near(D3DXCOLOR(0.9f, 1.05f, 0.99f, 0.93f), *D3DXColorAdd(&out, &c1, &c2)));
  EXPECT_TRUE(Near(D3DXCOLOR(0.41f, 0.575f, 0.473f, 0.93f), *D3DXColorAdjustContrast(&out, &color, 0.3f)));
  EXPECT_TRUE(Near(D3DXCOLOR(0.486028f, 0.651028f, 0.549028f, 0.93f),
                   *D3DXColorAdjustSaturation(&out, &color, 0.3f)));
  EXPECT_TRUE(Near(D3DXCOLOR(0.32f, 0.69f, 0.356f, 0.897f), *D3DXColorLerp(&out, &color, &c1, 0.3f)));
  EXPECT_TRUE(Near(D3DXCOLOR(0.18f, 0.275f, 0.1748f, 0.0902f), *D3DXColorModulate(&out, &c1, &c2)));
  EXPECT_TRUE(Near(D3DXCOLOR(0.8f, 0.25f, 0.59f, 0.93f), *D3DXColorNegative(&out, &color)));
  const D3DXCOLOR bright(0.2f, 1.75f, 0.41f, 0.93f);
  EXPECT_TRUE(Near(D3DXCOLOR(0.8f, -0.75f, 0.59f, 0.93f), *D3DXColorNegative(&out, &bright)));  // no clamping
  EXPECT_TRUE(Near(D3DXCOLOR(0.06f, 0.225f, 0.123f, 0.279f), *D3DXColorScale(&out, &color, 0.3f)));
  EXPECT_TRUE(Near(D3DXCOLOR(-0.1f, 0.25f, -0.35f, 0.82f), *D3DXColorSubtract(&out, &color, &c2)));
  EXPECT_NEAR(D3DXFresnelTerm(0.5f, 1.5f), 8.91867128e-02f, 1e-7f);
}

// --- The same pointer for out and an input --------------------------------------

// Each call once with a separate out and once with out aliasing the named input.
struct InPlaceCase {
  const char* name;
  std::function<void(D3DXMATRIX* out, const D3DXMATRIX* in)> call;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, GivesTheSameResultAsASeparateOutput) {
  // The inputs live in a matrix so that any of them can be aliased with out.
  const D3DXMATRIX input = Rows({1.5f, -2, 0.25f, 3, 0.5f, 4, -1, 2, 7, 0.125f, 2.5f, -3, 0.75f, 1, -2, 5});
  // Output parts a call does not write hold the input in both runs.
  D3DXMATRIX separate = input;
  GetParam().call(&separate, &input);
  D3DXMATRIX aliased = input;
  GetParam().call(&aliased, &aliased);
  EXPECT_TRUE(Near(separate, aliased, 0.0f));
}

template <class T>
T* As(D3DXMATRIX* m, int row = 0) {
  return reinterpret_cast<T*>(m->m[row]);
}
template <class T>
const T* As(const D3DXMATRIX* m, int row = 0) {
  return reinterpret_cast<const T*>(m->m[row]);
}

INSTANTIATE_TEST_SUITE_P(D3DXMath, InPlace,
                         ::
                             testing::Values(InPlaceCase{"MatrixMultiplyFirst",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXMatrixMultiply(o, m, &kMat);
                                                         }},
                                             InPlaceCase{"MatrixMultiplySecond",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXMatrixMultiply(o, &kMat, m);
                                                         }},
                                             InPlaceCase{"MatrixMultiplyTranspose",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXMatrixMultiplyTranspose(o, m, &kMat);
                                                         }},
                                             InPlaceCase{"MatrixTranspose",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXMatrixTranspose(o, m);
                                                         }},
                                             InPlaceCase{"MatrixInverse",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXMatrixInverse(o, nullptr, m);
                                                         }},
                                             InPlaceCase{"Vec3TransformCoord",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3TransformCoord(As<D3DXVECTOR3>(o),
                                                                                  As<D3DXVECTOR3>(m), &kMat);
                                                         }},
                                             InPlaceCase{"Vec3TransformNormal",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3TransformNormal(As<D3DXVECTOR3>(o),
                                                                                   As<D3DXVECTOR3>(m), &kMat);
                                                         }},
                                             InPlaceCase{"Vec3Transform",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3Transform(As<D3DXVECTOR4>(o),
                                                                             As<D3DXVECTOR3>(m), &kMat);
                                                         }},
                                             InPlaceCase{"Vec2Transform",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec2Transform(As<D3DXVECTOR4>(o),
                                                                             As<D3DXVECTOR2>(m), &kMat);
                                                         }},
                                             InPlaceCase{"Vec4Transform",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec4Transform(As<D3DXVECTOR4>(o),
                                                                             As<D3DXVECTOR4>(m), &kMat);
                                                         }},
                                             InPlaceCase{"Vec3Cross",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3Cross(As<D3DXVECTOR3>(o),
                                                                         As<D3DXVECTOR3>(m),
                                                                         As<D3DXVECTOR3>(m, 1));
                                                         }},
                                             InPlaceCase{"Vec3Normalize",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3Normalize(As<D3DXVECTOR3>(o),
                                                                             As<D3DXVECTOR3>(m));
                                                         }},
                                             InPlaceCase{"Vec4Cross",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec4Cross(
                                                               As<D3DXVECTOR4>(o), As<D3DXVECTOR4>(m),
                                                               As<D3DXVECTOR4>(m, 1), As<D3DXVECTOR4>(m, 2));
                                                         }},
                                             InPlaceCase{"Vec3CatmullRom",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3CatmullRom(As<D3DXVECTOR3>(o), &kU,
                                                                              As<D3DXVECTOR3>(m), &kW, &kX,
                                                                              0.4f);
                                                         }},
                                             InPlaceCase{"Vec3Project",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXVec3Project(As<D3DXVECTOR3>(o),
                                                                           As<D3DXVECTOR3>(m), nullptr,
                                                                           &kWorld, &kMat, nullptr);
                                                         }},
                                             InPlaceCase{"QuaternionMultiply",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXQuaternionMultiply(As<D3DXQUATERNION>(o),
                                                                                  As<D3DXQUATERNION>(m),
                                                                                  &kQb);
                                                         }},
                                             InPlaceCase{"QuaternionSlerp",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXQuaternionSlerp(As<D3DXQUATERNION>(o),
                                                                               As<D3DXQUATERNION>(m), &kQb,
                                                                               0.25f);
                                                         }},
                                             InPlaceCase{"PlaneTransform",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXPlaneTransform(As<D3DXPLANE>(o),
                                                                              As<D3DXPLANE>(m), &kMat);
                                                         }},
                                             InPlaceCase{"PlaneFromPointNormal",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXPlaneFromPointNormal(As<D3DXPLANE>(o),
                                                                                    As<D3DXVECTOR3>(m),
                                                                                    As<D3DXVECTOR3>(m, 1));
                                                         }},
                                             InPlaceCase{"ColorAdjustSaturation",
                                                         [](D3DXMATRIX* o, const D3DXMATRIX* m) {
                                                           D3DXColorAdjustSaturation(As<D3DXCOLOR>(o),
                                                                                     As<D3DXCOLOR>(m), 0.3f);
                                                         }}),
                         [](const ::testing::TestParamInfo<InPlaceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(D3DXMathInPlace, PublishedCrossAndTransform) {
  // Cross of a cross, written over its own first argument.
  D3DXVECTOR3 v;
  D3DXVec3Cross(&v, &kU, &kV);
  EXPECT_EQ(*D3DXVec3Cross(&v, &v, &kV), D3DXVECTOR3(-277, -150, -26));
  D3DXVECTOR4 t(3, 4, 0, 0);
  EXPECT_EQ(*D3DXVec2Transform(&t, reinterpret_cast<const D3DXVECTOR2*>(&t), &kCount),
            D3DXVECTOR4(36, 44, 52, 60));
}

}  // namespace
