// The standing particles of each screen: the battle arena and its HUD, the
// title's streaks, skies and seas, the setting screen's cards, backdrops
// and rings. Every particle goes to the front of the list, so the passes
// meet a set's particles in the reverse order they are made here.
#include <stdlib.h>

#include <iterator>

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "lib/cdirect3d.h"
#include "objects/cparticle.h"
#include "objects/particleprocs.h"

namespace {

const DWORD kParticleKey = 1;
const D3DCOLOR kWhite = D3DCOLOR_ARGB(255, 255, 255, 255);

// A slot a missing file left empty gives no texture: the vertex colours
// alone are drawn.
IDirect3DTexture9* Slot(IDirect3DTexture9** ppTable, int n) { return ppTable ? ppTable[n] : nullptr; }
IDirect3DTexture9* SceneTexture(int n) { return Slot(g_App.m_ppTexture, n); }
IDirect3DTexture9* EffectTexture(int n) { return Slot(g_App.m_ppEffectTexture, n); }

struct Uv {
  float u0, u1, v0, v1;
  float uSpeed, vSpeed;
};

void SetUv(CParticle* p, const Uv& uv) {
  p->SetU0(uv.u0);
  p->SetU1(uv.u1);
  p->SetV0(uv.v0);
  p->SetV1(uv.v1);
  p->SetUSpeed(uv.uSpeed);
  p->SetVSpeed(uv.vSpeed);
}

// At the front of the list with an identity matrix, its behaviour and
// texture; null when the list can take no more.
CParticle* NewParticle(CParticleList* pList, ParticleProc pfnUpdate, IDirect3DTexture9* pTexture) {
  CParticle* p = pList->CreateBeforeEqual(kParticleKey);
  if (!p) return nullptr;
  p->SetIdentity();
  p->m_pfnUpdate = pfnUpdate;
  p->m_pTexture = pTexture;
  return p;
}

// After the placement: the draw flags, the owner, and the defaults a row
// changes where it says.
void SetLook(CParticle* p, CGameState* pOwner, int nBlend, int nGroup, int bBillboard, float fSize) {
  p->SetCount(0);
  p->SetBlend(nBlend);
  p->SetGroup(nGroup);
  p->SetBillboard(bBillboard);
  p->SetAngle(0.0f);
  p->SetMove(0.0f, 0.0f, 0.0f);
  p->m_pOwner = pOwner;
  p->SetUvAnime(0);
  p->SetSize(fSize);
}

void Apply(CParticle* p) { p->SetWorld(g_Direct3D.m_pDevice); }

// Skies, clouds, seas, bands and rings: a large scrolling rectangle placed
// by one move and at most one turn about the world's axes.
struct Backdrop {
  ParticleProc pfnUpdate;
  int nSlot;  // of the scene table
  D3DXVECTOR3 vAt;
  char cTurnAxis;  // 'X', 'Y' or 0 for none
  float fTurn;
  bool bFlat;  // a rectangle in XZ, else in XY
  float fWidth, fHeight;
  D3DCOLOR Color;
  int nBlend;
  Uv uv;
  float fSize;
};

CParticle* SpawnBackdrop(CParticleList* pList, CGameState* pOwner, int nGroup, const Backdrop& b) {
  CParticle* p = NewParticle(pList, b.pfnUpdate, SceneTexture(b.nSlot));
  if (!p) return nullptr;
  p->Translate(b.vAt.x, b.vAt.y, b.vAt.z);
  if (b.cTurnAxis == 'X') p->RotateX(b.fTurn);
  if (b.cTurnAxis == 'Y') p->RotateY(b.fTurn);
  SetLook(p, pOwner, b.nBlend, nGroup, 0, b.fSize);
  if (b.bFlat) {
    p->SetRectXZ(b.fWidth, b.fHeight, b.Color);
  } else {
    p->SetRectXY(b.fWidth, b.fHeight, b.Color);
  }
  SetUv(p, b.uv);
  return p;
}

void SpawnBackdrops(CParticleList* pList, CGameState* pOwner, int nGroup, const Backdrop* pRows, int nRows) {
  for (int i = 0; i < nRows; i++) SpawnBackdrop(pList, pOwner, nGroup, pRows[i]);
}

// ---------------------------------------------------------------- battle

void SpawnBattleArena(CParticleList* pList, CGameState* pOwner) {
  if (CParticle* p = NewParticle(pList, PlayerCircleSpin, SceneTexture(0))) {
    SetLook(p, pOwner, PBLEND_ADD, PGROUP_MAIN, 0, 1.2f);
    p->SetSquareXZ(1.2f, kWhite);
  }
  // clang-format off
  static const Backdrop kSky[] = {
      {ParticleScrollUv, 45, {0, -33, 0}, 0, 0, true, 1000, 1000, D3DCOLOR_ARGB(50, 80, 10, 10), PBLEND_ADD,
       {0, 0.6f, 0, 1.6f, 0.0002f, -0.0008f}, 1000},
      {ParticleScrollUv, 37, {0, -30, 0}, 0, 0, true, 1000, 1000, D3DCOLOR_ARGB(200, 100, 100, 100), PBLEND_ADD,
       {0, 10, 0, 7, 0, -0.008f}, 1000},
      {ParticleScrollUv, 37, {0, -33, 0}, 0, 0, true, 1000, 1000, D3DCOLOR_ARGB(200, 100, 100, 100), PBLEND_ADD,
       {0, 10, 0, 10, 0, -0.0008f}, 1000},
  };
  // clang-format on
  SpawnBackdrops(pList, pOwner, PGROUP_MAIN, kSky, int(std::size(kSky)));
  if (CParticle* p = NewParticle(pList, EnemyCircleSpin, EffectTexture(17))) {
    SetLook(p, pOwner, PBLEND_ADD, PGROUP_MAIN, 0, 5.2f);
    p->SetAngle(5.0f);
    p->SetRectXZ(5.2f, 5.2f, kWhite);
    SetUv(p, {0, 1, 0, 1, 0.005f, -0.01f});
  }
}

// The HUD: billboards that their procedures hold before the camera.
struct HudPiece {
  ParticleProc pfnUpdate;
  int nSlot;  // of the effect table
  D3DXVECTOR3 vMove;
  float fLength, fHeight;
  D3DCOLOR Color;
  int nBlend;
  bool bScrolls;  // the frames keep their set-up's UVs
  float fUSpeed, fVSpeed;
  int nGroup;
  float fSize;
};

void SpawnBattleHud(CParticleList* pList, CGameState* pOwner) {
  const D3DXVECTOR3 vEnemy(-0.013f, 0.0417f, 0.11f);
  const D3DXVECTOR3 vPlayer(-0.05605f, -0.0432f, 0.11f);
  const float l = 0.072f;  // a gauge's length at full hit points
  const float h = 0.004f;
  // clang-format off
  const HudPiece kPieces[] = {
      {EnemyHpGauge, 7, vEnemy, l, h, D3DCOLOR_ARGB(120, 255, 255, 255), PBLEND_ADD, true, -0.03f, 0.001f,
       PGROUP_SUB, l},
      {EnemyHpGauge, 7, vEnemy, l, h, D3DCOLOR_ARGB(120, 255, 255, 255), PBLEND_ADD, true, 0.1f, 0.001f,
       PGROUP_SUB, l},
      {EnemyHpGauge, 7, vEnemy, l, h, D3DCOLOR_ARGB(255, 255, 255, 255), PBLEND_ALPHA, true, 0.0015f, -0.001f,
       PGROUP_SUB, l},
      {HudFrameFollow, 70, vEnemy, l - 0.0006f, h - 0.002f, D3DCOLOR_ARGB(100, 0, 0, 255), PBLEND_ALPHA, false,
       0, 0, PGROUP_SUB, l},
      {PlayerHpGauge, 16, vPlayer, l, h, D3DCOLOR_ARGB(120, 255, 255, 255), PBLEND_ADD, true, -0.03f, 0.001f,
       PGROUP_SUB, l},
      {PlayerHpGauge, 16, vPlayer, l, h, D3DCOLOR_ARGB(120, 255, 255, 255), PBLEND_ADD, true, 0.01f, 0.001f,
       PGROUP_SUB, l},
      {PlayerHpGauge, 16, vPlayer, l, h, D3DCOLOR_ARGB(155, 255, 255, 255), PBLEND_ALPHA, true, 0.0015f, -0.001f,
       PGROUP_SUB, l},
      {HudFrameFollow, 70, vPlayer, l - 0.0004f, h - 0.001f, D3DCOLOR_ARGB(100, 255, 0, 0), PBLEND_ALPHA, false,
       0, 0, PGROUP_SUB, l},
      // The banner starts as nothing; its procedure grows it into a bar of
      // height m_fSize.
      {StartBannerOpen, 70, {-0.06f, 0, 0.11f}, 0, 0, D3DCOLOR_ARGB(155, 255, 255, 255), PBLEND_INVERT, true,
       0.005f, -0.01f, PGROUP_BANNER, 0.02f},
  };
  // clang-format on
  for (const HudPiece& r : kPieces) {
    CParticle* p = NewParticle(pList, r.pfnUpdate, EffectTexture(r.nSlot));
    if (!p) continue;
    SetLook(p, pOwner, r.nBlend, r.nGroup, 1, r.fSize);
    p->SetMove(r.vMove.x, r.vMove.y, r.vMove.z);
    if (r.pfnUpdate == StartBannerOpen) {
      p->SetRectXY(r.fLength, r.fHeight, r.Color);
    } else {
      p->SetBarXY(r.fLength, r.fHeight, r.Color);
    }
    if (r.bScrolls) SetUv(p, {0, 0.8f, 0, 0.1f, r.fUSpeed, r.fVSpeed});
  }
}

// ---------------------------------------------------------------- title

// The streaks fly toward the camera; their places and sizes are drawn in
// a fixed order from rand, so a run's first title shows the same field.
struct StreakSet {
  ParticleProc pfnUpdate;
  int nCount;
  int bBillboard;
  D3DCOLOR Color;
};

CParticle* NewStreak(CParticleList* pList, CGameState* pOwner, const StreakSet& s, float x, float y,
                     float z) {
  CParticle* p = NewParticle(pList, s.pfnUpdate, SceneTexture(9));
  if (!p) return nullptr;
  p->Translate(x, y, z);
  SetLook(p, pOwner, PBLEND_ADD, PGROUP_MAIN, s.bBillboard, 0.0f);
  p->SetNoZ(1);
  p->SetMove(0.0f, 0.0f, -2.9f);
  p->SetLife(190);
  return p;
}

void SpawnTitleStreaks(CParticleList* pList, CGameState* pOwner) {
  const StreakSet kAir = {StreakFly, 200, 1, D3DCOLOR_ARGB(11, 10, 10, 10)};
  const StreakSet kFloor = {StreakFlyFloor, 200, 0, D3DCOLOR_ARGB(12, 100, 100, 100)};
  const StreakSet kCeiling = {StreakFlyCeiling, 20, 0, D3DCOLOR_ARGB(12, 100, 100, 100)};
  const Uv kStill = {0, 1, 0, 1, 0, 0};
  // Every draw is a statement of its own: the order is part of the look.
  // A streak the list cannot take still draws its values.
  for (int i = 0; i < kAir.nCount; i++) {
    const float z = float(rand() % 500 + 400);
    const float y = float(rand() % 41 - 10);
    const float x = float(rand() % 601 - 300);
    CParticle* p = NewStreak(pList, pOwner, kAir, x, y, z);
    const int s = rand() % 30 + 10;
    const int w = rand() % 29 + s;
    if (!p) continue;
    p->SetSize(float(s));
    p->SetRectXY(float(w), float(s), kAir.Color);
    SetUv(p, kStill);
  }
  for (const StreakSet* pSet : {&kFloor, &kCeiling}) {
    const bool bFloor = pSet == &kFloor;
    for (int i = 0; i < pSet->nCount; i++) {
      const float z = float(bFloor ? rand() % 100 + 500 : rand() % 500);
      const float x = float(rand() % 401 - 200);
      CParticle* p = NewStreak(pList, pOwner, *pSet, x, bFloor ? -12.0f : 31.0f, z);
      const int s = rand() % 20 + 150;
      const int w = rand() % 29 + s;
      if (!p) continue;
      p->SetSize(float(s));
      p->SetRectXZ(float(w), float(s), pSet->Color);
      SetUv(p, kStill);
    }
  }
}

void SpawnTitleSet(CParticleList* pList, CGameState* pOwner) {
  SpawnTitleStreaks(pList, pOwner);
  // clang-format off
  static const Backdrop kBand = {ParticleScrollUv, 7, {0, 20, 450}, 'X', 2, false, 1000, 70, kWhite, PBLEND_ADD,
                                 {0, 1, 0, 1, 0, 0}, 1000};
  // clang-format on
  for (int i = 0; i < 3; i++) SpawnBackdrop(pList, pOwner, PGROUP_MAIN, kBand);

  // clang-format off
  static const Backdrop kSkies[] = {
      // The first sky's UV rectangle starts at a random place.
      {ParticleScrollUv, 6, {0, 30, 0}, 'X', 3, true, 1000, 1000, D3DCOLOR_ARGB(200, 244, 244, 244), PBLEND_ALPHA,
       {0, 5, 0, 5, 0.00008f, 0.00008f}, 1000},
      {ParticleScrollUv, 6, {0, 30, 0}, 'X', 3, true, 1000, 1000, D3DCOLOR_ARGB(160, 244, 244, 244), PBLEND_ALPHA,
       {0, 5, 0, 5, -0.00008f, -0.00008f}, 1000},
      {ParticleScrollUv, 6, {0, 30, 0}, 'X', 3, true, 1000, 1000, D3DCOLOR_ARGB(255, 244, 244, 244), PBLEND_ALPHA,
       {0, 2, 0, 2, 0.0001f, 0.0001f}, 1000},
      {ParticleScrollUv, 8, {0, -10, 0}, 'Y', 90, true, 1000, 1000, D3DCOLOR_ARGB(250, 100, 100, 200), PBLEND_ADD,
       {0, 10, 0, 10, -0.0003f, 0.0001f}, 1000},
      {ParticleScrollUvLife, 8, {0, -10.1f, 0}, 'Y', 0, true, 1000, 1000, D3DCOLOR_ARGB(100, 50, 50, 244),
       PBLEND_ADD, {0, 10, 0, 10, 0.0003f, -0.0008f}, 1000},
      {ParticleScrollUvLife, 8, {0, -10.1f, 0}, 'Y', 0, true, 1000, 1000, D3DCOLOR_ARGB(100, 50, 50, 244),
       PBLEND_ADD, {0, 10, 0, 10, 0, -0.0008f}, 1000},
  };
  // clang-format on
  for (size_t i = 0; i < std::size(kSkies); i++) {
    const Backdrop& b = kSkies[i];
    CParticle* p = SpawnBackdrop(pList, pOwner, PGROUP_MAIN, b);
    if (i == 0) {
      const float r = float(rand()) / 32767.0f * 100.0f;
      if (p) SetUv(p, {r, r + 5, r, r + 5, b.uv.uSpeed, b.uv.vSpeed});
    }
    if (p && b.pfnUpdate == ParticleScrollUvLife) p->SetLife(190);
  }
}

// ---------------------------------------------------------------- setting

// One face of a flip card: its home in m_vMove.
CParticle* NewCardFace(CParticleList* pList, ParticleProc pfnUpdate, int nSlot, float x) {
  CParticle* p = NewParticle(pList, pfnUpdate, SceneTexture(nSlot));
  if (!p) return nullptr;
  p->Translate(x, 0.0f, -26.0f);
  return p;
}
void SetCardLook(CParticle* p, CGameState* pOwner, float fHeight, D3DCOLOR Color) {
  SetLook(p, pOwner, PBLEND_ALPHA, PGROUP_MAIN, 0, 20.0f);
  p->SetMove(8.0f, 0.0f, -26.0f);
  p->SetRectXY(20.0f, fHeight, Color);
  SetUv(p, {0, 1, 0, 1, 0, 0});
}

void SpawnSettingCards(CParticleList* pList, CGameState* pOwner) {
  const D3DCOLOR kFaint = D3DCOLOR_ARGB(200, 255, 255, 255);
  // Three faces are applied where they are made, so their first steps
  // start there; the second shot face is not, and starts from the origin.
  if (CParticle* p = NewCardFace(pList, TypeCardA, 9, 8.0f)) {
    Apply(p);
    p->RotateY(180.0f);
    SetCardLook(p, pOwner, 20.0f, kWhite);
  }
  if (CParticle* p = NewCardFace(pList, TypeCardB, 8, 8.0f)) {
    Apply(p);
    SetCardLook(p, pOwner, 20.0f, kWhite);
  }
  if (CParticle* p = NewCardFace(pList, ShotCardA, 3, -80.0f)) {
    SetCardLook(p, pOwner, 18.0f, kFaint);
    Apply(p);
  }
  if (CParticle* p = NewCardFace(pList, ShotCardB, 4, 80.0f)) {
    p->RotateY(180.0f);
    SetCardLook(p, pOwner, 21.3f, kFaint);
  }
}

void SpawnSettingSet0(CParticleList* pList, CGameState* pOwner) {
  // clang-format off
  static const Backdrop kTop = {ParticleScrollUv, 1, {0, 5.2f, -40}, 0, 0, false, 20, 1, kWhite, PBLEND_ALPHA,
                                {0, 1.5f, 0, 1, -0.001f, 0}, 20};
  // clang-format on
  if (CParticle* p = SpawnBackdrop(pList, pOwner, PGROUP_MAIN, kTop)) Apply(p);
  SpawnSettingCards(pList, pOwner);
  // clang-format off
  static const Backdrop kRest[] = {
      {ParticleScrollUv, 90, {0, 0, -20}, 0, 0, false, 200, 200, D3DCOLOR_ARGB(20, 0, 0, 0), PBLEND_ALPHA,
       {0, 1, 0, 1, 0, 0}, 200},
      // The caption is four of its heights wide.
      {ParticleScrollUv, 6, {0, -0.45f, -49.1f}, 0, 0, false, 4 * 0.15f, 0.15f, kWhite, PBLEND_ALPHA,
       {0, 1, 0, 1, 0, 0}, 0.15f},
      {ParticleScrollUv, 90, {0, -0.5f, -49}, 0, 0, false, 200, 0.2f, D3DCOLOR_ARGB(255, 0, 0, 0), PBLEND_ALPHA,
       {0, 1, 0, 1, 0, 0}, 0.2f},
  };
  // clang-format on
  SpawnBackdrops(pList, pOwner, PGROUP_MAIN, kRest, int(std::size(kRest)));
}

void SpawnSettingRings(CParticleList* pList, CGameState* pOwner) {
  // clang-format off
  static const Backdrop kRings[] = {
      {ParticleScrollUv, 2, {0, -30, 0}, 'X', -3.5f, true, 1000, 1000, D3DCOLOR_ARGB(155, 200, 200, 200),
       PBLEND_ADD, {0, 6, 0, 1, 0, 0.015f}, 1000},
      {ParticleScrollUv, 2, {0, -30, 0}, 'X', -3.5f, true, 1000, 1000, D3DCOLOR_ARGB(210, 100, 100, 100),
       PBLEND_ADD, {0, 7, 0, 7, 0, 0.01f}, 1000},
      {ParticleScrollUv, 2, {0, -30, 0}, 'X', -3.5f, true, 1000, 1000, D3DCOLOR_ARGB(255, 100, 100, 100),
       PBLEND_ADD, {0, 3, 0, 3, 0.001f, 0.02f}, 1000},
      {ParticleScrollUv, 2, {0, 30, 0}, 'X', 3.5f, true, 1000, 1000, D3DCOLOR_ARGB(150, 100, 100, 100), PBLEND_ADD,
       {0, 3, 0, 1, 0, 0.03f}, 1000},
      {ParticleScrollUv, 2, {0, 30, 0}, 'X', 3.5f, true, 1000, 1000, D3DCOLOR_ARGB(210, 100, 100, 100), PBLEND_ADD,
       {0, 7, 0, 5, 0, 0.01f}, 1000},
      {ParticleScrollUv, 2, {0, 30, 0}, 'X', 3.5f, true, 1000, 1000, D3DCOLOR_ARGB(255, 200, 200, 200), PBLEND_ADD,
       {0, 10, 0, 1.1f, 0, 0.015f}, 1000},
  };
  // clang-format on
  SpawnBackdrops(pList, pOwner, PGROUP_SUB, kRings, int(std::size(kRings)));
}

}  // namespace

void CParticle::SpawnSceneEffects(CParticleList* pList, D3DXMATRIX, CGameState* pOwner, int nSet) {
  // The mode is the emitter's own owner's, which the title's load step sets.
  if (!pList || !m_pOwner) return;
  switch (m_pOwner->GetMode()) {
    case MODE_BATTLE_LOAD:
      if (nSet == 0) SpawnBattleArena(pList, pOwner);
      if (nSet == 1) SpawnBattleHud(pList, pOwner);
      break;
    case MODE_TITLE_MENU:
      SpawnTitleSet(pList, pOwner);
      break;
    case MODE_SETTING_START:
      if (nSet == 0) SpawnSettingSet0(pList, pOwner);
      if (nSet == 1) SpawnSettingRings(pList, pOwner);
      break;
    default:
      break;
  }
}
