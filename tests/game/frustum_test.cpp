// The view frustum's plane tests, the direction-to-angles conversion and the
// view-cone test.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/cfrustum.h"

namespace {

constexpr float kPi = 3.14159265f;

// A camera at (5, 0, 0) looking down -X with +Y up: its right is +Z, so a
// box given in camera terms is still an axis-aligned box in the world.
class FrustumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const D3DXVECTOR3 eye(5.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixInverse(&camera_, nullptr, &view);
    frustum_.Build(60.0f, 4.0f / 3.0f, 1.0f, 100.0f, &camera_);
  }
  // (right, up, forward) in the camera's terms to world.
  D3DXVECTOR3 World(float x, float y, float z) const {
    D3DXVECTOR3 v(x, y, z), w;
    D3DXVec3TransformCoord(&w, &v, &camera_);
    return w;
  }

  D3DXMATRIX camera_;
  CFrustum frustum_;
};

TEST_F(FrustumTest, ClassifiesPointsAndSpheresAgainstEachPlane) {
  // At depth 50 the frustum spans 28.9 up and down and 38.5 left and right.
  struct Case {
    const char* name;
    float x, y, z;
    int outcode;
    int sphere;  // radius 2
    int classify;
  };
  const Case cases[] = {
      {"in front", 0, 0, 50, 0, 1, 2},
      {"between apex and near", 0, 0, 0.5f, FRUSTUM_OUT_NEAR, 1, 1},
      {"behind", 0, 0, -5, 0x1F, 0, 0},
      {"beyond far", 0, 0, 150, FRUSTUM_OUT_FAR, 0, 0},
      {"left", -60, 0, 50, FRUSTUM_OUT_LEFT, 0, 0},
      {"right", 60, 0, 50, FRUSTUM_OUT_RIGHT, 0, 0},
      {"above", 0, 40, 50, FRUSTUM_OUT_TOP, 0, 0},
      {"below", 0, -40, 50, FRUSTUM_OUT_BOTTOM, 0, 0},
      {"above right", 60, 40, 50, FRUSTUM_OUT_TOP | FRUSTUM_OUT_RIGHT, 0, 0},
      {"just outside left", -39.5f, 0, 50, FRUSTUM_OUT_LEFT, 1, 1},
      {"just inside top", 0, 28, 50, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const D3DXVECTOR3 p = World(c.x, c.y, c.z);
    EXPECT_EQ(frustum_.GetOutcode(p.x, p.y, p.z), c.outcode) << c.name;
    EXPECT_EQ(frustum_.IsSphereVisible(p.x, p.y, p.z, 2.0f), c.sphere) << c.name;
    EXPECT_EQ(SphereInFrustum(&frustum_, p.x, p.y, p.z, 2.0f), c.sphere) << c.name;
    EXPECT_EQ(ClassifySphere(&frustum_, p.x, p.y, p.z, 2.0f), c.classify) << c.name;
  }
}

TEST_F(FrustumTest, ClassifiesBoxes) {
  struct Case {
    const char* name;
    D3DXVECTOR3 a, b;  // opposite corners in camera terms
    int expected;
  };
  const Case cases[] = {
      {"inside", {-1, -1, 40}, {1, 1, 60}, 1},
      {"straddles the left plane", {-50, -1, 40}, {-30, 1, 60}, 0},
      {"straddles the far plane", {-1, -1, 90}, {1, 1, 110}, 0},
      {"wholly left", {-90, -1, 40}, {-70, 1, 60}, -1},
      {"wholly behind the apex", {-1, -1, -10}, {1, 1, -5}, -1},
      {"encloses the frustum", {-1000, -1000, -1000}, {1000, 1000, 1000}, 0},
  };
  for (const Case& c : cases) {
    const D3DXVECTOR3 a = World(c.a.x, c.a.y, c.a.z), b = World(c.b.x, c.b.y, c.b.z);
    const D3DXVECTOR3 lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    const D3DXVECTOR3 hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    EXPECT_EQ(frustum_.ClassifyBox(&lo, &hi), c.expected) << c.name;
  }
}

TEST(Frustum, SphereTouchingTheFarDistanceStaysVisible) {
  D3DXMATRIX camera;
  D3DXMatrixTranslation(&camera, 0.0f, 0.0f, 10.0f);
  CFrustum f{};
  BuildFrustum(&f, 45.0f, 1.3333334f, 0.5f, 100.0f, &camera);
  EXPECT_EQ(f.IsSphereVisible(0.0f, 0.0f, 112.0f, 2.0f), 1);
  EXPECT_EQ(f.IsSphereVisible(0.0f, 0.0f, 112.01f, 2.0f), 0);
  EXPECT_EQ(f.GetOutcode(0.0f, 0.0f, 10.0f), FRUSTUM_OUT_NEAR);  // the apex
}

TEST(DirectionToAngles, AxesAndDiagonals) {
  const float diag = std::atan(1.0f / std::sqrt(2.0f));
  struct Case {
    D3DXVECTOR3 from, to;
    float pitch, yaw;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 5}, 0.0f, 0.0f},
      {{0, 0, 0}, {0, 0, -5}, 0.0f, kPi},
      {{0, 0, 0}, {5, 0, 0}, 0.0f, kPi / 2},
      {{0, 0, 0}, {-5, 0, 0}, 0.0f, -kPi / 2},
      {{1, 1, 1}, {3, 1, 3}, 0.0f, kPi / 4},
      {{0, 0, 0}, {1, -1, 1}, diag, kPi / 4},
      {{0, 0, 0}, {-1, 1, -1}, -diag, -3 * kPi / 4},
      {{0, 2, 10}, {0, 0, 0}, std::atan(0.2f), kPi},
  };
  for (const Case& c : cases) {
    float pitch = 99.0f, yaw = 99.0f;
    DirectionToAngles(c.from, c.to, &pitch, &yaw);
    EXPECT_NEAR(pitch, c.pitch, 1e-3f) << c.to.x << "," << c.to.y << "," << c.to.z;
    EXPECT_NEAR(yaw, c.yaw, 1e-3f) << c.to.x << "," << c.to.y << "," << c.to.z;
  }
  // Straight up and down: pitch a quarter turn, yaw still a number.
  float pitch, yaw;
  DirectionToAngles({0, 0, 0}, {0, 3, 0}, &pitch, &yaw);
  EXPECT_NEAR(pitch, -kPi / 2, 1e-3f);
  EXPECT_TRUE(std::isfinite(yaw));
  DirectionToAngles({0, 0, 0}, {0, -3, 0}, &pitch, &yaw);
  EXPECT_NEAR(pitch, kPi / 2, 1e-3f);
  EXPECT_TRUE(std::isfinite(yaw));
}

TEST(IsInViewCone, InsideAtAndBeyondItsAngles) {
  // Viewer at (1, 2, 3) looking along +X (yaw 90): its right is -Z. The cone
  // opens 30 degrees up and down and atan(tan 30 x 4/3) = 37.6 sideways.
  const D3DXVECTOR3 origin(1.0f, 2.0f, 3.0f);
  auto at = [&](float right, float up, float forward) {
    return D3DXVECTOR3(origin.x + forward, origin.y + up, origin.z - right);
  };
  const float deg = 0.017453292f;
  struct Case {
    const char* name;
    D3DXVECTOR3 p;
    float margin;
    int expected;
  };
  const Case cases[] = {
      {"on the axis", at(0, 0, 50), 0, 1},
      {"29 degrees up", at(0, 50 * std::tan(29 * deg), 50), 0, 1},
      {"31 degrees up", at(0, 50 * std::tan(31 * deg), 50), 0, 0},
      {"29 degrees down", at(0, -50 * std::tan(29 * deg), 50), 0, 1},
      {"31 degrees down", at(0, -50 * std::tan(31 * deg), 50), 0, 0},
      {"37 degrees right", at(50 * std::tan(37 * deg), 0, 50), 0, 1},
      {"39 degrees left", at(-50 * std::tan(39 * deg), 0, 50), 0, 0},
      {"31 degrees up within the margin", at(0, 50 * std::tan(31 * deg), 50), 2, 1},
      {"beyond the distance", at(0, 0, 101), 0, 0},
      {"behind", at(0, 0, -5), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInViewCone(c.p, c.margin, origin, 0.0f, 90.0f, 30, 100.0f), c.expected) << c.name;
  }
  // Pitch: looking 45 degrees down, the point below ahead is seen and the
  // horizontal one is not.
  const D3DXVECTOR3 o(0, 0, 0);
  EXPECT_EQ(IsInViewCone({0, -30, 30}, 0, o, 45.0f, 0.0f, 30, 100.0f), 1);
  EXPECT_EQ(IsInViewCone({0, 0, 40}, 0, o, 45.0f, 0.0f, 30, 100.0f), 0);
}

TEST(ProjectOrigin, ReturnsZeroWithoutADevice) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  EXPECT_EQ(ProjectOrigin(&m, &m, &m), 0);
}

}  // namespace
