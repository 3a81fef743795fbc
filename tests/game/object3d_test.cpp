// The 3-D object's transforms and turns, and the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/cobject3d.h"
#include "platform/d3d9_test_device.h"

namespace {

D3DXVECTOR3 Row(const D3DXMATRIX& m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

float AngleDeg(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const float c = D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b));
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c))) * 57.295776f;
}

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// Rows 1 to 3 stay unit length and at right angles: a pure rotation.
void ExpectRotation(const D3DXMATRIX& m) {
  for (int i = 0; i < 3; ++i) {
    const D3DXVECTOR3 r = Row(m, i);
    EXPECT_NEAR(D3DXVec3Length(&r), 1.0f, 1e-5f) << "row " << i;
    const D3DXVECTOR3 s = Row(m, (i + 1) % 3);
    EXPECT_NEAR(D3DXVec3Dot(&r, &s), 0.0f, 1e-5f) << "rows " << i;
  }
}

TEST(Object3D, PreTransformsActInOwnAxesPostTransformsAboutTheWorld) {
  CObject3D o;
  EXPECT_EQ(alignof(CObject3D), 16u);
  o.TranslateWorld(10, 0, 0);
  CObject3D pre, post;
  pre.CopyFrom(&o)->PreRotateY(90);
  post.CopyFrom(&o)->RotateY(90);
  D3DXVECTOR3 p;
  ExpectNear(*pre.GetPosition(&p), D3DXVECTOR3(10, 0, 0));    // turned in place
  ExpectNear(*post.GetPosition(&p), D3DXVECTOR3(0, 0, -10));  // carried round the world Y axis
  ExpectNear(Row(pre.m_matWorld, 2), D3DXVECTOR3(1, 0, 0));

  // After the turn the object's Z axis is world X.
  CObject3D a, b;
  a.CopyFrom(&pre)->Translate(0, 0, 1);
  b.CopyFrom(&pre)->TranslateWorld(0, 0, 1);
  ExpectNear(*a.GetPosition(&p), D3DXVECTOR3(11, 0, 0));
  ExpectNear(*b.GetPosition(&p), D3DXVECTOR3(10, 0, 1));

  CObject3D s;
  s.CopyFrom(&o)->Scale(2, 2, 2);
  ExpectNear(*s.GetPosition(&p), D3DXVECTOR3(10, 0, 0));
  ExpectNear(Row(s.m_matWorld, 0), D3DXVECTOR3(2, 0, 0));
  s.AddTranslation(&o.m_matWorld);
  ExpectNear(*s.GetPosition(&p), D3DXVECTOR3(20, 0, 0));
  ExpectNear(Row(s.m_matWorld, 0), D3DXVECTOR3(2, 0, 0));
}

TEST(Object3D, TurnTowardLimitsTheRateAndHonoursTheDeadZone) {
  struct Case {
    const char* what;
    D3DXVECTOR3 target;  // relative to the object, before its rotation
    float maxDeg, cosLimit;
    float expectTurn;  // degrees the forward axis turns
  };
  const Case cases[] = {
      {"rate limit, 90 degrees off, far away", {50, 0, 0}, 6, 360, 6},
      {"rate limit, upward", {0, 3, 3}, 8.5f, 360, 8.5f},
      {"whole turn", {0, 40, 30}, 360, 360, 53.130102f},
      {"inside the dead zone", {std::sin(0.35f), 0, std::cos(0.35f)}, 6, 0.9f, 0},   // about 20 degrees off
      {"outside the dead zone", {std::sin(0.52f), 0, std::cos(0.52f)}, 6, 0.9f, 6},  // about 30 degrees off
      {"straight ahead", {0, 0, 7}, 360, 360, 0},
  };
  for (const Case& c : cases) {
    CObject3D o;
    o.RotateY(30);
    o.TranslateWorld(1, 2, 3);
    const D3DXMATRIX before = o.m_matWorld;
    D3DXVECTOR3 target;
    D3DXVec3TransformCoord(&target, &c.target, &before);
    o.TurnToward(&target, c.maxDeg, c.cosLimit);
    D3DXVECTOR3 p;
    ExpectNear(*o.GetPosition(&p), D3DXVECTOR3(1, 2, 3));
    ExpectRotation(o.m_matWorld);
    const D3DXVECTOR3 oldZ = Row(before, 2), newZ = Row(o.m_matWorld, 2);
    EXPECT_NEAR(AngleDeg(oldZ, newZ), c.expectTurn, 1e-3f) << c.what;
    if (c.expectTurn > 0) {
      // In the plane of the old forward axis and the target, toward it.
      const D3DXVECTOR3 toTarget = target - D3DXVECTOR3(1, 2, 3);
      D3DXVECTOR3 n;
      D3DXVec3Cross(&n, &oldZ, &toTarget);
      EXPECT_NEAR(D3DXVec3Dot(&n, &newZ), 0.0f, 1e-4f) << c.what;
      EXPECT_LT(AngleDeg(newZ, toTarget), AngleDeg(oldZ, toTarget)) << c.what;
    }
  }
}

TEST(Object3D, TurnTowardWithAWholeTurnAimsExactlyAndSurvivesATargetBehind) {
  CObject3D o;
  o.RotateX(20);
  o.RotateY(-70);
  o.TranslateWorld(5, -1, 2);
  const D3DXVECTOR3 target(-3, 4, 9);
  o.TurnToward(&target, 360, 360);
  D3DXVECTOR3 z = Row(o.m_matWorld, 2), want = target - D3DXVECTOR3(5, -1, 2);
  D3DXVec3Normalize(&want, &want);
  ExpectNear(z, want);
}

// A target exactly on the negative Z axis gives no axis between forward and
// target: the turn goes about the object's own Y axis, as far as the limit
// allows. Only a target at the object's own position leaves it as it is.
TEST(Object3D, TurnTowardATargetExactlyBehindTurnsAboutTheOwnYAxis) {
  const D3DXVECTOR3 up(0, 1, 0);
  struct Case {
    D3DXVECTOR3 pos, dir, target;
    float maxDeg, wantTurn;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0, -5}, 360, 180},
      {{0, 0, 0}, {0, 0, 1}, {0, 0, -5}, 6, 6},
      {{30, 0, 0}, {1, 0, 0}, {0, 0, 0}, 360, 180},
      {{0, 2, -40}, {0, 0, -1}, {0, 2, 0}, 20, 20},
  };
  for (const Case& c : cases) {
    CObject3D o;
    o.SetDirection(&c.dir, &up);
    o.TranslateWorld(c.pos.x, c.pos.y, c.pos.z);
    const D3DXVECTOR3 oldZ = Row(o.m_matWorld, 2);
    o.TurnToward(&c.target, c.maxDeg, 360);
    const D3DXVECTOR3 newZ = Row(o.m_matWorld, 2);
    EXPECT_NEAR(AngleDeg(oldZ, newZ), c.wantTurn, 1e-3f) << c.maxDeg;
    ExpectNear(Row(o.m_matWorld, 1), up);  // about the own Y axis
    ExpectNear(Row(o.m_matWorld, 3), c.pos);
    if (c.wantTurn == 180) {
      D3DXVECTOR3 want = c.target - c.pos;
      D3DXVec3Normalize(&want, &want);
      ExpectNear(newZ, want);
    }
  }

  CObject3D self;
  self.TranslateWorld(1, 2, 3);
  const D3DXMATRIX before = self.m_matWorld;
  const D3DXVECTOR3 own(1, 2, 3);
  self.TurnToward(&own, 360, 360);
  EXPECT_EQ(self.m_matWorld, before);
}

TEST(Object3D, DirectionsAndTurnsToDirections) {
  CObject3D o;
  o.TranslateWorld(4, 5, 6);
  const D3DXVECTOR3 dir(0, 0, 1), up(0, 1, 0);
  o.SetDirection(&dir, &up);
  D3DXMATRIX expect;
  D3DXMatrixTranslation(&expect, 4, 5, 6);
  EXPECT_EQ(o.m_matWorld, expect);

  const D3DXVECTOR3 target(4, 5, 0);
  o.LookAt(&target, &up);
  ExpectNear(Row(o.m_matWorld, 2), D3DXVECTOR3(0, 0, -1));
  o.FacePoint(&target, &up);
  ExpectNear(Row(o.m_matWorld, 2), D3DXVECTOR3(0, 0, 1));  // away from the target

  CObject3D t;  // m_matOld is identity: forward is +Z
  const D3DXVECTOR3 east(3, 0, 0);
  t.TurnToDirectionLimited(&east, 30);
  EXPECT_NEAR(AngleDeg(Row(t.m_matWorld, 2), D3DXVECTOR3(0, 0, 1)), 30, 1e-3f);
  t.SetIdentity();
  t.TurnToDirection(&east);
  ExpectNear(Row(t.m_matWorld, 2), D3DXVECTOR3(1, 0, 0));

  // Exactly opposite: about the own Y axis, fully or by the limit.
  const D3DXVECTOR3 back(0, 0, -2);
  CObject3D r;
  r.TurnToDirection(&back);
  ExpectNear(Row(r.m_matWorld, 2), D3DXVECTOR3(0, 0, -1));
  ExpectNear(Row(r.m_matWorld, 1), D3DXVECTOR3(0, 1, 0));
  r.SetIdentity();
  r.TurnToDirectionLimited(&back, 30);
  EXPECT_NEAR(AngleDeg(Row(r.m_matWorld, 2), D3DXVECTOR3(0, 0, 1)), 30, 1e-3f);
  ExpectNear(Row(r.m_matWorld, 1), D3DXVECTOR3(0, 1, 0));
  // No direction: no turn.
  r.SetIdentity();
  const D3DXVECTOR3 none(0, 0, 0);
  r.TurnToDirection(&none);
  EXPECT_EQ(r.m_matWorld, r.m_matOld);
}

class Object3DDevice : public d3d9test::DeviceTest {};

TEST_F(Object3DDevice, SetWorldKeepsTheOwnMatrixAndTheCameraSetsTheView) {
  CObject3D o;
  o.TranslateWorld(1, 0, 0);
  D3DXMATRIX parent;
  D3DXMatrixTranslation(&parent, 0, 2, 0);
  o.SetWorldWithParent(device_, &parent);
  D3DXMATRIX world;
  device_->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world, o.m_matWorld * parent);
  EXPECT_EQ(o.m_matOld, o.m_matWorld);  // not the product

  o.Translate(0, 0, 3);
  o.SetWorld(device_);
  device_->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world, o.m_matWorld);
  EXPECT_EQ(o.m_matOld, o.m_matWorld);
  o.Draw(device_);  // no mesh: draws nothing

  CCamera cam;
  cam.TranslateWorld(0, 5, -10);
  cam.SetWorld(device_);
  D3DXMATRIX view;
  device_->GetTransform(D3DTS_VIEW, &view);
  EXPECT_EQ(view, cam.m_matView);
  D3DXVECTOR3 eye(0, 5, -10), p(0, 5, 0), out;
  ExpectNear(*D3DXVec3TransformCoord(&out, &eye, &view), D3DXVECTOR3(0, 0, 0));
  ExpectNear(*D3DXVec3TransformCoord(&out, &p, &view), D3DXVECTOR3(0, 0, 10));
  EXPECT_EQ(cam.m_matOld, cam.m_matWorld);
}

}  // namespace
