// The battle as the spawners and the attached bullets see it, on the null
// device: a player and an opponent with a model of two hand bones, placed
// and posed, the game state pointing at both and at the fixture's own
// bullet and laser lists, and every texture slot of the two tables filled
// with a texture of its own.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <vector>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirect3d.h"
#include "lib/cskinmesh.h"
#include "platform/d3d9_test_device.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"
#include "support/scratch_dir.h"

namespace shottest {

// The right hand one unit to the character's -x, the left one to its +x,
// both a unit up.
inline const char kHands[] =
    "xof 0303txt 0032\n"
    "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame HandEnd_Left_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,0,1;; } }\n"
    " Frame HandEnd_Right_Joint { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -1,1,0,1;; } } }\n"
    "AnimationSet Still { Animation { { Root }\n"
    "  AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 0,0,0;;; } } }\n";

inline D3DXVECTOR3 Pos(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }
inline D3DXVECTOR3 AxisZ(const D3DXMATRIX& m) {
  D3DXVECTOR3 v(m._31, m._32, m._33), out;
  D3DXVec3Normalize(&out, &v);
  return out;
}
// The yaw of the forward axis in degrees: 0 along +z, 90 along +x.
inline float Heading(const D3DXMATRIX& m) { return atan2f(m._31, m._33) * 57.295776f; }
// The same for a vector.
inline float HeadingOf(const D3DXVECTOR3& v) { return atan2f(v.x, v.z) * 57.295776f; }
// a - b folded into -180 .. 180.
inline float AngleDiff(float a, float b) { return remainderf(a - b, 360.0f); }

// Elements of a list, the first made first (the list holds the newest first).
template <class T>
std::vector<T*> Made(CObjectList<T>& list) {
  std::vector<T*> v;
  if (!list.m_pHead) return v;
  for (T* p = list.m_pTail->m_pPrev; p != list.m_pHead; p = p->m_pPrev) v.push_back(p);
  return v;
}

class ShotTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Direct3D.m_pDevice = device_;
    g_Direct3D.m_d3dpp = pp_;
    FILE* f = fopen("hands.x", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(kHands, 1, sizeof kHands - 1, f);
    fclose(f);
    CBattleChara* chara[2] = {&player_, &enemy_};
    for (int i = 0; i < 2; i++) {
      ASSERT_EQ(model_[i].LoadMeshOnly(device_, "hands.x"), 1);
      ASSERT_EQ(chara[i]->SetSkinMesh(&model_[i]), 1);
    }
    player_.m_uKey = 1;
    enemy_.m_uKey = 2;
    enemy_.m_nTeam = 1;
    Place(player_, 0, 0, -10, 0);
    Place(enemy_, 0, 0, 10, 180);
    savedTex_ = g_App.m_ppTexture;
    savedFx_ = g_App.m_ppEffectTexture;
    g_App.m_ppTexture = new IDirect3DTexture9*[TEXTURE_TABLE_SIZE]();
    g_App.m_ppEffectTexture = new IDirect3DTexture9*[TEXTURE_TABLE_SIZE]();
    for (IDirect3DTexture9** table : {g_App.m_ppTexture, g_App.m_ppEffectTexture}) {
      for (int n = 0; n < 50; n++) {
        ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &table[n], nullptr),
                  D3D_OK);
      }
    }
    g_GameState.m_pPlayer = &player_;
    g_GameState.m_pEnemy = &enemy_;
    g_GameState.m_pBulletManager = &g_BulletManager;
    g_GameState.m_pBulletList = &bullets_;
    g_GameState.m_pLaserList = &lasers_;
    g_GameState.m_nBattleFrame = 1;
    g_GameState.SetMode(MODE_BATTLE);
    g_GameState.SetMyType(0);
    D3DXMatrixIdentity(&g_GameState.m_matView);
    D3DXMatrixIdentity(&g_GameState.m_matProj);
    device_->BeginScene();
  }
  void TearDown() override {
    device_->EndScene();
    g_BulletManager.Clear(&bullets_);
    g_LaserManager.Clear(&lasers_);
    for (IDirect3DTexture9** table : {g_App.m_ppTexture, g_App.m_ppEffectTexture}) {
      ReleaseTextureSlots(table);
      delete[] table;
    }
    g_App.m_ppTexture = savedTex_;
    g_App.m_ppEffectTexture = savedFx_;
    for (CBattleChara* p : {&player_, &enemy_}) p->ReleaseController();
    for (CSkinMesh& m : model_) m.Release();
    g_GameState.m_pPlayer = nullptr;
    g_GameState.m_pEnemy = nullptr;
    g_GameState.m_pBulletManager = nullptr;
    g_GameState.m_pBulletList = nullptr;
    g_GameState.m_pLaserList = nullptr;
    g_GameState.m_nBattleFrame = 0;
    g_GameState.SetMode(MODE_NONE);
    g_Direct3D.m_pDevice = nullptr;
    DeviceTest::TearDown();
  }

  // At (x, y, z) facing fYaw degrees, posed there, as last drawn.
  static void Place(CBattleChara& c, float x, float y, float z, float fYaw) {
    D3DXMatrixRotationY(&c.m_matWorld, fYaw * 0.017453292f);
    c.m_matWorld._41 = x;
    c.m_matWorld._42 = y;
    c.m_matWorld._43 = z;
    c.m_matOld = c.m_matWorld;
    c.UpdateFrames();
  }

  int Bullets() { return (int)Made(bullets_).size(); }
  int Lasers() { return (int)Made(lasers_).size(); }
  void ClearAll() {
    g_BulletManager.Clear(&bullets_);
    g_LaserManager.Clear(&lasers_);
  }
  void FirePlayer(int nPattern, const D3DXMATRIX& source) {
    g_BulletManager.FirePattern(&bullets_, &lasers_, &source, &g_GameState, nPattern);
  }
  void FireEnemy(int nPattern, const D3DXMATRIX& source) {
    g_BulletManager.FireEnemyPattern(&bullets_, &lasers_, &source, &g_GameState, nPattern);
  }
  void Spawn(int nEffect, const D3DXMATRIX& source) {
    g_BulletManager.SpawnEffect(&bullets_, &lasers_, &source, &g_GameState, nEffect);
  }
  static IDirect3DTexture9* Tex(int n) { return g_App.m_ppTexture[n]; }
  static IDirect3DTexture9* Fx(int n) { return g_App.m_ppEffectTexture[n]; }

  ScratchDir dir_{"shots"};
  CSkinMesh model_[2];
  CBattleChara player_;
  CBattleChara enemy_;
  CBulletList bullets_;
  CLaserList lasers_;
  IDirect3DTexture9** savedTex_ = nullptr;
  IDirect3DTexture9** savedFx_ = nullptr;
};

}  // namespace shottest
