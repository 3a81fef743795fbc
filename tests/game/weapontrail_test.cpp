// The weapon trail: the ten-entry hand history and its copy into the trail
// frames, the hand item drawn at the hand, and the band as the device is
// asked to draw it: eight segments of two curves through the hand's tip and
// inner points, each strip three times, fading from the newest position.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/cd3dbase.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"
#include "platform/d3d9_test_device.h"
#include "support/scratch_dir.h"

namespace {

// A model whose right hand sits one unit to the left of the character.
const char kHand[] =
    "xof 0303txt 0032\n"
    "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame HandEnd_Right_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1;; } } }\n"
    "AnimationSet Still { Animation { { Root }\n"
    "  AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 0,0,0;;; } } }\n";

const int kSamples = 101;
const int kSegments = 8;
const int kTrailSlot = 30;

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

// The list the battle makes: nine frames after the head sentinel.
void MakeFrames(CTrailFrameList& list, int nCount) {
  list.Init();
  for (int i = 0; i < nCount; i++) list.CreateAfterEqual(1);
}

std::vector<CTrailFrame*> Frames(CTrailFrameList& list) {
  std::vector<CTrailFrame*> v;
  for (CTrailFrame* p = list.m_pHead; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) v.push_back(p);
  return v;
}

class WeaponTrailTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    FILE* f = fopen("hand.x", "wb");
    fwrite(kHand, 1, sizeof kHand - 1, f);
    fclose(f);
    ASSERT_EQ(model_.LoadMeshOnly(device_, "hand.x"), 1);
    ASSERT_EQ(chara_.SetSkinMesh(&model_), 1);
    chara_.m_bActive = 1;
    chara_.SetHoldRight(1);
    saved_ = g_App.m_ppTexture;
    g_App.m_ppTexture = new IDirect3DTexture9*[TEXTURE_TABLE_SIZE]();
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &g_App.m_ppTexture[kTrailSlot], nullptr),
              D3D_OK);
    MakeFrames(list_, 9);
    device_->BeginScene();
  }
  void TearDown() override {
    device_->EndScene();
    list_.DeleteAll();
    ReleaseTextureSlots(g_App.m_ppTexture);
    delete[] g_App.m_ppTexture;
    g_App.m_ppTexture = saved_;
    chara_.ReleaseController();
    model_.Release();
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }
  // One frame of the draw pass with the character standing at x.
  void Record(float x) {
    chara_.m_matWorld = Translation(x, 0, 0);
    chara_.UpdateFrames();
    chara_.UpdateWeaponTrail(&list_, &hand_);
  }
  // Sets the ten frames' matrices directly.
  void SetFrames(const std::function<D3DXMATRIX(int)>& matrix) {
    int n = 0;
    for (CTrailFrame* p : Frames(list_)) p->m_matOld = matrix(n++);
  }
  // The draws of one DrawWeaponTrail.
  std::vector<platform::d3d9::DrawRecord> Draw() {
    log_->Clear();
    chara_.DrawWeaponTrail(&list_);
    return std::vector<platform::d3d9::DrawRecord>(log_->draws.begin(), log_->draws.end());
  }

  ScratchDir dir_{"weapontrail"};
  CSkinMesh model_;
  CBattleChara chara_;
  CObject3D hand_;
  CTrailFrameList list_;
  IDirect3DTexture9** saved_ = nullptr;
};

TEST_F(WeaponTrailTest, TheHistoryKeepsTenHandMatricesNewestFirstInTheListFrames) {
  for (int nFrame = 0; nFrame < 14; nFrame++) {
    Record((float)nFrame);
    // The hand item is placed and applied at the hand.
    EXPECT_EQ(Pos(hand_.m_matOld), D3DXVECTOR3((float)nFrame - 1, 0, 0)) << nFrame;
    EXPECT_EQ(Pos(chara_.m_matHand), D3DXVECTOR3((float)nFrame - 1, 0, 0)) << nFrame;
    const std::vector<CTrailFrame*> frames = Frames(list_);
    ASSERT_EQ(frames.size(), 10u);
    for (int n = 0; n < 10; n++) {
      // Entry n is n frames old; before the tenth frame the oldest are
      // still the identity the character was built with.
      const D3DXMATRIX want = n <= nFrame ? Translation((float)(nFrame - n) - 1, 0, 0) : Identity();
      ASSERT_EQ(chara_.m_aTrailFrame[n].m_matOld, want) << "frame " << nFrame << " entry " << n;
      ASSERT_EQ(frames[n]->m_matOld, want) << "frame " << nFrame << " list frame " << n;
    }
  }
  EXPECT_EQ(list_.m_pTail->m_matOld, Identity());  // the tail sentinel is no frame
}

TEST_F(WeaponTrailTest, OnlyAnActiveCharacterHoldingWithItsRightHandRecords) {
  struct Case {
    int bActive, nHoldRight;
    bool bRecords;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {1, 2, false}};
  for (const Case& c : cases) {
    MakeFrames(list_, 9);
    for (CTrailFrame& f : chara_.m_aTrailFrame) f.m_matOld = Identity();
    chara_.m_aTrailFrame[0].m_matOld = Translation(50, 0, 0);
    hand_.m_matOld = Translation(50, 0, 0);
    chara_.m_bActive = c.bActive;
    chara_.SetHoldRight(c.nHoldRight);
    Record(3);
    const float fWant = c.bRecords ? 2.0f : 50.0f;
    EXPECT_EQ(chara_.m_aTrailFrame[1].m_matOld._41, c.bRecords ? 50.0f : 0.0f) << c.bActive << c.nHoldRight;
    EXPECT_EQ(chara_.m_aTrailFrame[0].m_matOld._41, fWant) << c.bActive << c.nHoldRight;
    EXPECT_EQ(hand_.m_matOld._41, fWant) << c.bActive << c.nHoldRight;
    EXPECT_EQ(list_.m_pHead->m_matOld._41, c.bRecords ? 2.0f : 0.0f) << c.bActive << c.nHoldRight;
  }
}

TEST_F(WeaponTrailTest, ListsOfTheWrongLengthNeitherOverrunNorDrawGarbage) {
  // Longer: the first ten frames take the history, the rest keep theirs.
  MakeFrames(list_, 12);
  for (int i = 0; i < 3; i++) Record((float)i + 5);
  std::vector<CTrailFrame*> frames = Frames(list_);
  ASSERT_EQ(frames.size(), 13u);
  EXPECT_EQ(frames[0]->m_matOld._41, 6.0f);
  EXPECT_EQ(frames[2]->m_matOld._41, 4.0f);
  for (size_t n = 10; n < frames.size(); n++) EXPECT_EQ(frames[n]->m_matOld._41, 0.0f);
  EXPECT_EQ(Draw().size(), 24u);
  // Shorter: the whole history is kept, the frames there are filled, and
  // no trail is drawn.
  MakeFrames(list_, 4);
  Record(9);
  EXPECT_EQ(chara_.m_aTrailFrame[3].m_matOld._41, 4.0f);
  EXPECT_EQ(Frames(list_)[3]->m_matOld._41, 4.0f);
  EXPECT_TRUE(Draw().empty());
  // An empty list draws nothing and the character records as before.
  list_.DeleteAll();
  Record(10);
  EXPECT_EQ(chara_.m_aTrailFrame[0].m_matOld._41, 9.0f);
  EXPECT_TRUE(Draw().empty());
}

TEST_F(WeaponTrailTest, EachSegmentIsOneStripDrawnThreeTimesFadingWithAge) {
  // The hand swings about the world Y axis, 15 degrees a frame.
  SetFrames([](int n) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, (float)n * 15.0f * 0.017453292f);
    return m;
  });
  const std::vector<platform::d3d9::DrawRecord> draws = Draw();
  ASSERT_EQ(draws.size(), 24u);
  const D3DMATRIX identity = d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const int nAlpha[kSegments] = {254, 229, 203, 178, 152, 127, 101, 76};
  for (int d = 0; d < kSegments; d++) {
    for (int r = 0; r < 3; r++) {
      const platform::d3d9::DrawRecord& rec = draws[3 * d + r];
      EXPECT_EQ(rec.type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(rec.primitiveCount, 200u);
      EXPECT_EQ(rec.vertexCount, 202u);
      EXPECT_EQ(rec.stride, 24u);
      EXPECT_EQ(rec.fvf, 0x142u);
      EXPECT_TRUE(d3d9test::SameMatrix(rec.world, identity));
      EXPECT_EQ(rec.texture0, platform::d3d9::BackendIdOf(g_App.m_ppTexture[kTrailSlot]));
      // The three draws of a segment are the same strip.
      EXPECT_EQ(rec.vertices, draws[3 * d].vertices) << d << " " << r;
    }
    const platform::d3d9::DrawRecord& rec = draws[3 * d];
    for (UINT j = 0; j < 202; j++) {
      const d3d9test::QuadVertex v = rec.Vertex<d3d9test::QuadVertex>(j);
      const bool bTip = j % 2 == 0;
      ASSERT_EQ(v.color, bTip ? (D3DCOLOR)nAlpha[d] << 24 | 0xFFFFFF : 0u) << d << " " << j;
      ASSERT_FLOAT_EQ(v.u, 0.1f * (float)d) << d << " " << j;
      ASSERT_EQ(v.v, bTip ? 0.0f : 1.0f) << d << " " << j;
    }
  }
  // The texture goes after the strips are drawn, as the next pass expects none.
  IDirect3DBaseTexture9* pStage = nullptr;
  device_->GetTexture(0, &pStage);
  EXPECT_EQ(pStage, nullptr);
}

TEST_F(WeaponTrailTest, TheEdgesRunThroughTheTipAndInnerPointsOfEveryPosition) {
  // A swing about the world Y axis, 15 degrees a frame: the tip point of
  // position n lies at radius 2.8, the inner point at 0.28 x (n + 2), both
  // at angle 15 n.
  const float kStep = 15.0f * 0.017453292f;
  SetFrames([&](int n) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, (float)n * kStep);
    return m;
  });
  const auto At = [](float fRadius, float fAngle) {
    return D3DXVECTOR3(fRadius * std::sin(fAngle), 0.0f, fRadius * std::cos(fAngle));
  };
  const std::vector<platform::d3d9::DrawRecord> draws = Draw();
  ASSERT_EQ(draws.size(), 24u);
  for (int d = 0; d < kSegments; d++) {
    const platform::d3d9::DrawRecord& rec = draws[3 * d];
    const auto Point = [&](UINT i) {
      const d3d9test::QuadVertex v = rec.Vertex<d3d9test::QuadVertex>(i);
      return D3DXVECTOR3(v.x, v.y, v.z);
    };
    const auto Near = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
      const D3DXVECTOR3 v = a - b;
      return D3DXVec3Length(&v) < 1e-4f;
    };
    // Segment d runs from position d to position d + 1 on both edges.
    EXPECT_TRUE(Near(Point(0), At(2.8f, (float)d * kStep))) << d;
    EXPECT_TRUE(Near(Point(1), At(0.28f * (float)(d + 2), (float)d * kStep))) << d;
    EXPECT_TRUE(Near(Point(200), At(2.8f, (float)(d + 1) * kStep))) << d;
    EXPECT_TRUE(Near(Point(201), At(0.28f * (float)(d + 3), (float)(d + 1) * kStep))) << d;
    // Between them the tip edge follows the arc the tip swept, in order.
    float fLastAngle = -1.0f;
    for (UINT j = 0; j < 202; j += 2) {
      const D3DXVECTOR3 v = Point(j);
      EXPECT_NEAR(std::hypot(v.x, v.z), 2.8f, 0.03f) << d << " " << j;
      EXPECT_NEAR(v.y, 0.0f, 1e-5f);
      const float fAngle = std::atan2(v.x, v.z);
      EXPECT_GE(fAngle, fLastAngle - 1e-5f) << d << " " << j;
      EXPECT_GE(fAngle, (float)d * kStep - 1e-4f) << d << " " << j;
      EXPECT_LE(fAngle, (float)(d + 1) * kStep + 1e-4f) << d << " " << j;
      fLastAngle = fAngle;
    }
  }
}

TEST_F(WeaponTrailTest, AStillOrUnrecordedHandLeavesABandWithoutArea) {
  // Ten frames of a hand that does not move: every tip point coincides.
  for (int i = 0; i < 10; i++) Record(4);
  std::vector<platform::d3d9::DrawRecord> draws = Draw();
  ASSERT_EQ(draws.size(), 24u);
  for (const platform::d3d9::DrawRecord& rec : draws) {
    for (UINT j = 0; j < 202; j += 2) {
      const d3d9test::QuadVertex v = rec.Vertex<d3d9test::QuadVertex>(j);
      ASSERT_NEAR(v.x, 3.0f, 1e-5f);
      ASSERT_NEAR(v.z, 2.8f, 1e-5f);
    }
  }
  // Identity matrices, as built: every point lies on the world Z axis.
  MakeFrames(list_, 9);
  draws = Draw();
  ASSERT_EQ(draws.size(), 24u);
  for (const platform::d3d9::DrawRecord& rec : draws) {
    for (UINT j = 0; j < 202; j++) {
      const d3d9test::QuadVertex v = rec.Vertex<d3d9test::QuadVertex>(j);
      ASSERT_EQ(v.x, 0.0f);
      ASSERT_EQ(v.y, 0.0f);
    }
  }
}

}  // namespace
