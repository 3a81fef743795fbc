// The battle's short-lived effects: flashes lying flat, rings standing
// upright at random headings, and sparks (short ribbons flying off in
// random directions), none of which hits anything. The random draws of each
// object are made in the order its fields are set.
#include <stdlib.h>

#include "app/cgamestate.h"
#include "lib/cdirect3d.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/laserprocs.h"
#include "shot/spawnhelpers.h"

namespace {

const int kFlashTeam = 1;
// A side no character belongs to.
const int kSparkTeam = 3;
const D3DCOLOR kFlashWhite = 0xC8FFFFFF;
const D3DCOLOR kFaintWhite = 0x1EFFFFFF;
const D3DCOLOR kSparkYellow = 0x64FFFF64;
const D3DCOLOR kDashGreen = 0x6464FF64;

// rand() % nMod + nAdd.
struct Roll {
  int nMod, nAdd;
  int Take() const { return rand() % nMod + nAdd; }
};

// A world point, its coordinates drawn z first, then y, then x.
D3DXVECTOR3 RandomPoint(const Roll& x, const Roll& y, const Roll& z) {
  D3DXVECTOR3 v;
  v.z = (float)z.Take();
  v.y = (float)y.Take();
  v.x = (float)x.Take();
  return v;
}

const Roll kWide = {101, -50};  // -50 to 50
const Roll kUp = {52, -1};      // -1 to 50

enum FlashTurn { TURN_NONE, TURN_RANDOM_Z, TURN_UPRIGHT };

struct FlashSpec {
  BulletProc pfnUpdate;
  int nTexture;  // effect n
  int nLife;
  float fMaxSize;
  D3DCOLOR Color;
  FlashTurn eTurn;
};

// A flash or ring up to its own rotation, which the caller applies before
// placing it.
// Every effect bullet starts so: still, additive, harmless.
CBullet* EffectBullet(CBulletList* pList, CGameState* pState, BulletProc pfn, int nTexture) {
  CBullet* p = NewBullet(pList);
  if (!p) return nullptr;
  p->m_pfnUpdate = pfn;
  p->SetTexture(TexEffect(nTexture));
  p->SetSpeed(0.0f, 0.0f, 0.0f);
  p->SetDamage(1);
  p->m_pOwner = pState;
  p->SetBlend(1);
  p->SetTeam(kFlashTeam);
  p->SetCount(0);
  return p;
}

CBullet* Sprite(CBulletList* pList, CGameState* pState, BulletProc pfn, int nTexture, int nLife,
                float fMaxSize, bool bUpright, D3DCOLOR Color) {
  CBullet* p = EffectBullet(pList, pState, pfn, nTexture);
  if (!p) return nullptr;
  p->SetLife(nLife);
  p->SetBillboard(0);
  p->SetSize(0.0f);
  p->SetMaxSize(fMaxSize);
  p->SetHitCheck(0);
  if (bUpright) {
    p->SetRectXY(0.0f, 0.0f, Color);
  } else {
    p->SetRectXZ(0.0f, 0.0f, Color);
  }
  p->SetIdentity();
  return p;
}

CBullet* Flash(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, const FlashSpec& f) {
  CBullet* p = Sprite(pList, pState, f.pfnUpdate, f.nTexture, f.nLife, f.fMaxSize, false, f.Color);
  if (!p) return nullptr;
  if (f.eTurn == TURN_RANDOM_Z) p->RotateZ(360.0f * RandUnit());
  if (f.eTurn == TURN_UPRIGHT) p->RotateX(90.0f);
  p->m_matWorld = p->m_matWorld * source;
  return p;
}

struct RingSpec {
  int nTexture;  // effect n
  int nLife;
  float fMinSize;  // greatest size: fMinSize + fSizeRange r
  float fSizeRange;
};

bool Rings(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, const RingSpec& r, int nRings) {
  for (int i = 0; i < nRings; i++) {
    const float fMaxSize = r.fMinSize + r.fSizeRange * RandUnit();
    CBullet* p = Sprite(pList, pState, EffectRing, r.nTexture, r.nLife, fMaxSize, true, SHOT_WHITE);
    if (!p) return false;
    p->RotateY((float)(rand() % 360));
    p->m_matWorld = p->m_matWorld * source;
  }
  return true;
}

enum SparkAim { AIM_POINT, AIM_YAW_PITCH, AIM_NONE };
enum SparkTable { TABLE_2D, TABLE_EFFECT };

struct SparkSpec {
  LaserProc pfnUpdate;
  SparkTable eTable;
  int nTexture;
  bool bRandomPoints;  // rand() % 20 + 10 points, else 4
  float fWidth;        // + fWidthRange r
  float fWidthRange;
  float k;  // speed: k / (rand() % d + 1) + s r; no divisor for d 0, no r for s 0
  int d;
  float s;
  Roll life;
  D3DCOLOR Color;
  SparkAim eAim;
  Roll x, y, z;  // of the point of AIM_POINT
};

bool Sparks(CLaserList* pList, const D3DXMATRIX& source, CGameState* pState, const SparkSpec& s,
            int nSparks) {
  const D3DXVECTOR3 vOrigin = PositionOf(source);
  for (int i = 0; i < nSparks; i++) {
    CLaser* p = NewLaser(pList);
    if (!p) return false;
    p->SetMaxPoint(s.bRandomPoints ? rand() % 20 + 10 : 4);
    p->SetTexture(s.eTable == TABLE_2D ? Tex2D(s.nTexture) : TexEffect(s.nTexture));
    p->m_pfnUpdate = s.pfnUpdate;
    p->m_fWidth = s.fWidth + (s.fWidthRange != 0.0f ? s.fWidthRange * RandUnit() : 0.0f);
    const float fR = s.s != 0.0f ? RandUnit() : 0.0f;
    // The divisor is a whole number from 1 to d: never 0.
    const int nDivisor = s.d > 0 ? rand() % s.d + 1 : 1;
    p->m_fSpeed = s.k / (float)nDivisor + s.s * fR;
    p->m_nCount = 0;
    p->m_bHitCheck = 0;
    p->m_nBlend = 1;
    p->SetTeam(kSparkTeam);
    p->SetLifeTime(s.life.Take());
    p->SetHitCheck(0);
    p->m_pOwner = pState;
    p->m_dwColor = s.Color;
    p->m_matWorld = source;
    p->m_bChase = 0;
    p->AddPoint(&vOrigin);
    if (s.eAim == AIM_POINT) {
      const D3DXVECTOR3 vPoint = RandomPoint(s.x, s.y, s.z);
      p->TurnToward(&vPoint, 360.0f, 360.0f);
    } else if (s.eAim == AIM_YAW_PITCH) {
      // About the spark's own y, then x axis: -45 to 45, -90 to 90 degrees.
      D3DXMATRIX matTurn;
      D3DXMatrixRotationY(&matTurn, (45.0f - 90.0f * RandBelowOne()) * 0.017453292f);
      p->m_matWorld = matTurn * p->m_matWorld;
      D3DXMatrixRotationX(&matTurn, (90.0f - 180.0f * RandBelowOne()) * 0.017453292f);
      p->m_matWorld = matTurn * p->m_matWorld;
    }
    p->SetWorld(g_Direct3D.m_pDevice);
    SetLaserUv(p);
  }
  return true;
}

// A drifting sprite that shows the 16 cells of its texture, 4 frames each.
void DriftFlash(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  CBullet* p = EffectBullet(pList, pState, MoveDrift, 4);
  if (!p) return;
  p->SetCells(4, 4);
  p->SetUvCell(0);
  p->SetLife(63);
  p->SetBillboard(1);
  p->SetSize(4.0f);
  p->SetHitCheck(0);
  p->SetFrameSpan(4);
  p->SetRectXY(4.0f, 4.0f, SHOT_WHITE);
  p->m_matWorld = source;
  const D3DXVECTOR3 vPoint = RandomPoint(kWide, kWide, kWide);
  p->TurnToward(&vPoint, 360.0f, 360.0f);
}

bool TumblingPieces(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  for (int i = 0; i < 3; i++) {
    CBullet* p = EffectBullet(pList, pState, EffectTumble, 12);
    if (!p) return false;
    p->SetLife(rand() % 150 + 50);
    p->SetAngX(RandUnit());
    p->SetAngY(RandUnit());
    p->SetAngZ(RandUnit());
    p->SetBillboard(0);
    p->SetSize(0.0f);
    p->SetMaxSize((float)(rand() % 18 + 5));
    p->SetHitCheck(0);
    p->SetRectXZ(0.0f, 0.0f, kFlashWhite);
    p->SetIdentity();
    p->m_matWorld = source;
    const D3DXVECTOR3 vPoint = RandomPoint(kWide, kUp, kWide);
    p->TurnToward(&vPoint, 360.0f, 360.0f);
    p->SetWorld(g_Direct3D.m_pDevice);
  }
  return true;
}

const FlashSpec kSmallFlash = {EffectFlash, 6, 30, 4.0f, kFlashWhite, TURN_RANDOM_Z};
const FlashSpec kBigFlash = {EffectFlash, 6, 30, 20.0f, kFlashWhite, TURN_NONE};
const FlashSpec kRedFlash = {EffectFlashRed, 6, 200, 20.0f, 0xC8C8C8C8, TURN_NONE};
const FlashSpec kBurstFlash = {EffectFlash, 13, 30, 20.0f, kFlashWhite, TURN_NONE};
const FlashSpec kStepFlash = {EffectFaint, 15, 90, 2.0f, kFaintWhite, TURN_NONE};
const FlashSpec kUprightFlash = {EffectFlashB, 20, 15, 2.0f, kFaintWhite, TURN_UPRIGHT};

const RingSpec kSmallRings = {4, 24, 1.0f, 10.0f};
const RingSpec kLaserRings = {11, 24, 1.0f, 10.0f};
const RingSpec kBigRings = {4, 24, 7.0f, 15.0f};
const RingSpec kRedRings = {4, 30, 7.0f, 15.0f};

// Most sparks: 4 points of 2-D 35 and the hits' yellow, toward a random point.
SparkSpec Spark(float fWidth, float fWidthRange, float k, int d, float s, Roll life, Roll y) {
  return SparkSpec{.pfnUpdate = SparkMove,
                   .eTable = TABLE_2D,
                   .nTexture = 35,
                   .bRandomPoints = false,
                   .fWidth = fWidth,
                   .fWidthRange = fWidthRange,
                   .k = k,
                   .d = d,
                   .s = s,
                   .life = life,
                   .Color = kSparkYellow,
                   .eAim = AIM_POINT,
                   .x = kWide,
                   .y = y,
                   .z = kWide};
}
SparkSpec Burst(SparkSpec s) {
  s.bRandomPoints = true;
  return s;
}
const SparkSpec kEnemyHitSparks = Spark(0.2f, 0.0f, 0.1f, 0, 0.5f, Roll{15, 0}, kWide);
const SparkSpec kBigSparks = Spark(0.2f, 0.0f, 0.1f, 5, 0.5f, Roll{55, 10}, kUp);
const SparkSpec kPowerUpSparks = Burst(Spark(0.6f, 0.1f, 0.3f, 5, 0.9f, Roll{255, 100}, kUp));
const SparkSpec kExplosionSparks = Burst(Spark(0.6f, 0.9f, 0.1f, 5, 0.5f, Roll{255, 200}, kUp));
SparkSpec HitSparks() {
  SparkSpec s = Spark(0.2f, 0.5f, 0.1f, 4, 0.9f, Roll{20, 10}, kWide);
  s.nTexture = 7;
  s.eAim = AIM_YAW_PITCH;
  return s;
}
const SparkSpec kHitSparks = HitSparks();
// One wide white spark along the source's own z axis.
SparkSpec WideSpark() {
  SparkSpec s = Spark(2.2f, 0.0f, 1.0f, 0, 0.0f, Roll{20, 10}, kWide);
  s.pfnUpdate = SparkDrift;
  s.eTable = TABLE_EFFECT;
  s.nTexture = 18;
  s.Color = SHOT_WHITE;
  s.eAim = AIM_NONE;
  return s;
}
const SparkSpec kWideSpark = WideSpark();

// The big hit's sparks with another life, or the dash's colour and point.
SparkSpec WithLife(SparkSpec s, Roll life) {
  s.life = life;
  return s;
}
SparkSpec Dash(Roll x, Roll z) {
  SparkSpec s = WithLife(kBigSparks, Roll{20, 1});
  s.Color = kDashGreen;
  s.x = x;
  s.z = z;
  return s;
}

void HitEffect(CBulletList* pBullets, CLaserList* pLasers, const D3DXMATRIX& source, CGameState* pState,
               const FlashSpec& flash, const RingSpec& rings, const SparkSpec& sparks) {
  if (!Flash(pBullets, source, pState, flash)) return;
  if (!Rings(pBullets, source, pState, rings, 4)) return;
  Sparks(pLasers, source, pState, sparks, 80);
}

}  // namespace

void CBulletManager::SpawnEffect(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                                 CGameState* pOwner, int nEffect) {
  if (!pSource) return;
  const D3DXMATRIX& source = *pSource;
  switch (nEffect) {
    case EFFECT_ENEMY_HIT:
      DriftFlash(pBulletList, source, pOwner);
      Sparks(pLaserList, source, pOwner, kEnemyHitSparks, 80);
      break;
    case EFFECT_HIT:
      HitEffect(pBulletList, pLaserList, source, pOwner, kSmallFlash, kSmallRings, kHitSparks);
      break;
    case EFFECT_BIG_HIT:
      HitEffect(pBulletList, pLaserList, source, pOwner, kBigFlash, kBigRings, kBigSparks);
      break;
    case EFFECT_RED_HIT:
      if (!Flash(pBulletList, source, pOwner, kRedFlash)) break;
      if (!Rings(pBulletList, source, pOwner, kRedRings, 4)) break;
      if (!TumblingPieces(pBulletList, source, pOwner)) break;
      Sparks(pLaserList, source, pOwner, kBigSparks, 80);
      break;
    case EFFECT_LASER_HIT:
      HitEffect(pBulletList, pLaserList, source, pOwner, kSmallFlash, kLaserRings,
                WithLife(kBigSparks, Roll{20, 10}));
      break;
    case EFFECT_POWER_UP:
      if (!Flash(pBulletList, source, pOwner, kBurstFlash)) break;
      Sparks(pLaserList, source, pOwner, kPowerUpSparks, 300);
      break;
    case EFFECT_EXPLOSION:
      // The rings come last here.
      if (!Flash(pBulletList, source, pOwner, kBurstFlash)) break;
      if (!Sparks(pLaserList, source, pOwner, kExplosionSparks, 100)) break;
      Rings(pBulletList, source, pOwner, kBigRings, 10);
      break;
    case EFFECT_DASH_UP:
      Sparks(pLaserList, source, pOwner, Dash(kWide, Roll{51, -50}), 70);
      break;
    case EFFECT_DASH_DOWN:
      Sparks(pLaserList, source, pOwner, Dash(kWide, Roll{49, 50}), 30);
      break;
    case EFFECT_DASH_LEFT:
      Sparks(pLaserList, source, pOwner, Dash(Roll{51, -50}, kWide), 30);
      break;
    case EFFECT_DASH_RIGHT:
      Sparks(pLaserList, source, pOwner, Dash(Roll{51, 0}, kWide), 30);
      break;
    case EFFECT_STEP:
      Flash(pBulletList, source, pOwner, kStepFlash);
      break;
    case EFFECT_SPARK:
      Sparks(pLaserList, source, pOwner, kWideSpark, 1);
      break;
    case EFFECT_FLASH:
      if (CBullet* p = Flash(pBulletList, source, pOwner, kUprightFlash)) p->Translate(0.0f, 1.0f, 1.0f);
      break;
    default:
      break;
  }
}
