// The player side's attack patterns: volleys of shots, bursts of beams and
// emitters around the player, beams held in the player's hand, the
// emitters' sparkles, and the ribbons that glue to both characters' hands
// when the fight begins.
#include <stdlib.h>

#include <initializer_list>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirectsound.h"
#include "shot/beamprocs.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/laserprocs.h"
#include "shot/spawnhelpers.h"

namespace {

const char kRightHand[] = "HandEnd_Right_Joint";
const char kLeftHand[] = "HandEnd_Left_Joint";
const int kTeam = 0;
const D3DCOLOR kFaintWhite = 0x64FFFFFF;
const D3DCOLOR kRibbonYellow = 0x64FFFF64;
const D3DXVECTOR3 kSky(0.0f, 1000.0f, 0.0f);

// A player shot: damage 1, always hit-tested.
ShotSpec PlayerShot(BulletProc pfn, int nTexture, float fSpeed, float fAccel, float fFloor, int nLife,
                    float fHitRadius, float fSize, D3DCOLOR Color, float fAngY) {
  return ShotSpec{pfn,   Tex2D(nTexture), fSpeed, fAccel, fFloor, 1,    1,
                  nLife, fHitRadius,      fAngY,  0.0f,   fSize,  Color};
}

// The patterns that only refresh the player's hand: it stays as it was
// for a player without a model.
void TouchHand(CBattleChara* pPlayer) {
  if (pPlayer) RefreshHandMatrix(pPlayer, kRightHand);
}

void Straight(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, CBattleChara* pPlayer) {
  TouchHand(pPlayer);
  CreateShot(pList, pState, kTeam,
             PlayerShot(MoveAccel, 20, 0.01f, 0.02f, 0.6f, 400, 0.5f, 2.0f, SHOT_WHITE, 0.0f), source);
}

// Three directions, three speeds each, all from one point ahead.
void Fan3(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, CBattleChara* pPlayer) {
  for (int a = -3; a <= 3; a += 3) {
    for (int i = 3; i <= 5; i++) {
      TouchHand(pPlayer);
      const ShotSpec s = PlayerShot(MoveAccel, 22, 0.006f, (float)(i + 2) * 0.0009f, (float)(i + 3) * 0.1f,
                                    400, 0.5f, 1.0f, kFaintWhite, 0.0f);
      if (!CreateShot(pList, pState, kTeam, s, MatRotY((float)a) * MatTrans(0.0f, 0.0f, 1.4f) * source))
        return;
    }
  }
}

// From the hand that fires: the left one for character type 1. Nothing
// without a hand to fire from.
const D3DXMATRIX* FiringHand(CBattleChara* pPlayer, CGameState* pState) {
  if (!pPlayer) return nullptr;
  const char* pszBone = pState->GetMyType() != 0 ? kLeftHand : kRightHand;
  return RefreshHandMatrix(pPlayer, pszBone) ? &pPlayer->m_matHand : nullptr;
}

// Six shots fanned 0 to 50 degrees to one side of the hand, faster each.
void Six(CBulletList* pList, CGameState* pState, CBattleChara* pPlayer) {
  for (int j = 0; j <= 5; j++) {
    const D3DXMATRIX* pHand = FiringHand(pPlayer, pState);
    if (!pHand) return;
    const ShotSpec s = PlayerShot(MoveAccel, 1, 0.006f, (float)(j + 1) * 0.0009f, (float)(j + 2) * 0.1f, 600,
                                  0.3f, 2.0f, SHOT_WHITE, 0.0f);
    if (!CreateShot(pList, pState, kTeam, s,
                    MatRotY(10.0f * (float)j) * MatTrans(0.0f, 0.0f, 2.5f) * *pHand)) {
      return;
    }
  }
}

void Single(CBulletList* pList, CGameState* pState, CBattleChara* pPlayer) {
  const D3DXMATRIX* pHand = FiringHand(pPlayer, pState);
  if (!pHand) return;
  CreateShot(pList, pState, kTeam,
             PlayerShot(MoveAccel, 21, 0.006f, 0.0009f, 0.2f, 600, 0.3f, 2.0f, SHOT_WHITE, 0.0f),
             MatRotY(0.0f) * MatTrans(0.0f, 0.0f, 2.5f) * *pHand);
}

// 26 directions turned by the player's control count, a pair of curling
// shots in each.
void Ring(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, CBattleChara* pPlayer) {
  if (!pPlayer) return;
  const int c = pPlayer->GetControlCnt();
  for (int a = 0; a <= 350; a += 14) {
    for (BulletProc pfn : {MoveCurve, MoveCurveBack}) {
      const ShotSpec s = PlayerShot(pfn, 21, 0.01f, 0.002f, 0.07f, 400, 0.5f, 2.0f, SHOT_WHITE, 0.6f);
      if (!CreateShot(pList, pState, kTeam, s, MatRotY((float)(c + a)) * source)) return;
    }
  }
}

struct Burst {
  float fLength;  // W: the beams' second size; eight times it is their full length
  float fWidth;   // S: drawn width
  float fHitRadius;
  float fEmitterSize;
  int nStep;  // degrees between directions; 360 for one
};
const Burst kBurst = {2.0f, 2.0f, 1.0f, 3.0f, 18};
const Burst kBurst2 = {10.0f, 5.0f, 2.5f, 9.0f, 360};

struct BurstBeam {
  BulletProc pfnUpdate;
  int nTexture;  // effect n
  int nAlpha;
  bool bHits;
  bool bLength;
  float fUSpeed;
  BeamShape eShape;
};
const BurstBeam kBurstBeams[] = {
    {PlayerHalfBeamA, 9, 255, true, true, -0.07f, BEAM_MINUS_Z},
    {PlayerHalfBeamA, 9, 200, false, true, -0.05f, BEAM_MINUS_Z},
    {PlayerHalfBeamA, 9, 150, false, true, -0.05f, BEAM_MINUS_Z},
    {PlayerHalfBeamB, 9, 255, true, true, -0.07f, BEAM_PLUS_Z},
    {PlayerHalfBeamB, 9, 200, false, false, -0.03f, BEAM_PLUS_Z},
    {PlayerBeam, 10, 255, false, false, 0.03f, BEAM_FULL},
};

CBullet* BurstBeamAt(CBulletList* pList, CGameState* pState, const Burst& b, const BurstBeam& beam, float a) {
  CBullet* p = NewBullet(pList);
  if (!p) return nullptr;
  p->SetIdentity();
  p->m_pfnUpdate = beam.pfnUpdate;
  p->SetTexture(TexEffect(beam.nTexture));
  p->SetDamage(10);
  p->SetLife(200);
  p->SetCount(0);
  p->SetTeam(kTeam);
  p->m_pOwner = pState;
  p->SetBlend(1);
  p->SetAlpha(beam.nAlpha);
  p->SetRange(ATTACHED_RANGE, ATTACHED_RANGE);
  p->SetBillboard(0);
  if (beam.bHits) p->SetHitRadius(b.fHitRadius);
  if (beam.bLength) p->SetLength(b.fLength);
  // A line for the hit test from the start, whatever its growing size.
  p->SetLine(1);
  p->SetAngY(a);
  p->SetSize(0.0f);
  p->SetSpeed(b.fWidth, 1.5f, 0.1f);
  p->SetMaxSize(8.0f * b.fLength);
  p->SetRate(0.5f);
  p->SetU0(0.0f);
  p->SetU1(beam.eShape == BEAM_FULL ? 1.0f : 1.5f);
  p->SetV0(0.0f);
  p->SetV1(1.0f);
  p->SetUSpeed(beam.fUSpeed);
  p->SetVSpeed(0.0f);
  SetBeamShape(p, beam.eShape, 8.0f * b.fLength, b.fWidth);
  return p;
}

// Per direction six beams and two emitters, turning around the player.
void BeamBurst(CBulletList* pList, CGameState* pState, CBattleChara* pPlayer, const Burst& b) {
  // Everything here hangs on the player.
  if (!pPlayer) return;
  for (int a = 0; a < 360; a += b.nStep) {
    for (const BurstBeam& beam : kBurstBeams) {
      if (!BurstBeamAt(pList, pState, b, beam, (float)a)) return;
    }
    const D3DXVECTOR3 vSpeed(8.0f * b.fLength, 1.5f, 0.1f);
    if (!CreateEmitter(pList, pState, PlayerEmitter, kTeam, vSpeed, (float)a, 300, b.fEmitterSize)) return;
    if (!CreateEmitter(pList, pState, PlayerSlideEmitter, kTeam, vSpeed, (float)a, 200, b.fEmitterSize))
      return;
  }
}

struct HandBeamKind {
  float fTurnFactor;
  int nBlend;
  int nAlpha;
  float fWidth;
  float fLength;
  float fUSpeed;
};
// The second of each pair is never drawn (blend 3).
const HandBeamKind kHandBeams[] = {
    {1.0f, 1, 255, 2.0f, 5.0f, 0.007f},
    {2.5f, 3, 100, 5.0f, 2.0f, 0.01f},
};

// Ten directions about the right hand's z axis, two fade beams in each;
// they never hit.
void HandBeams(CBulletList* pList, CGameState* pState, CBattleChara* pPlayer) {
  // Their procedure holds them in the hand: none without a model.
  if (!pPlayer || !pPlayer->m_pSkinMesh) return;
  for (int b = 0; b <= 324; b += 36) {
    for (const HandBeamKind& k : kHandBeams) {
      CBullet* p = NewBullet(pList);
      if (!p) return;
      p->SetIdentity();
      p->m_pfnUpdate = HandBeam;
      p->SetTexture(TexEffect(7));
      p->SetCount(0);
      p->SetTeam(kTeam);
      p->m_pOwner = pState;
      p->SetBlend(k.nBlend);
      p->SetAlpha(k.nAlpha);
      p->SetRange(ATTACHED_RANGE, ATTACHED_RANGE);
      p->SetBillboard(0);
      p->SetLine(1);
      p->SetAngY(k.fTurnFactor * (float)b);
      p->SetSize(5.0f);
      p->SetMaxSize(5.0f);
      p->SetRate(0.5f);
      p->SetSpeed(0.0f, 0.0f, 0.0f);
      p->SetFadeBeamYZ(k.fWidth, k.fLength, SHOT_WHITE);
      p->SetU0(0.0f);
      p->SetU1(1.0f);
      p->SetV0(0.0f);
      p->SetV1(1.0f);
      p->SetUSpeed(k.fUSpeed);
      p->SetVSpeed(0.006f);
    }
  }
}

// One sparkle drifting up from the source; it never hits.
void Sparkle(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, CBattleChara* pPlayer,
             int nTexture) {
  TouchHand(pPlayer);
  CBullet* p = NewBullet(pList);
  if (!p) return;
  p->m_pfnUpdate = MoveAura;
  p->SetTexture(Tex2D(nTexture));
  p->SetSpeed(0.0f, 0.0f, 0.05f);
  p->SetDamage(1);
  p->SetCount(0);
  p->SetTeam(kTeam);
  p->m_pOwner = pState;
  p->SetBlend(1);
  p->SetHitCheck(0);
  p->SetLife(10 + rand() % 90);
  p->SetSize(0.5f + RandBelowOne() * 2.5f);
  p->SetRectXY(p->m_fSize, p->m_fSize, 0x00FFFFFF);
  p->m_matWorld = source;
  p->TurnToward(&kSky, 360.0f, 360.0f);
}

struct RibbonKind {
  LaserProc pfnUpdate;
  const char* pszBone;
  int bHoming;
};

// Two ribbons that follow the hands of pChara, each with a sound; none
// without its hands.
void Ribbons(CLaserList* pList, CGameState* pState, CBattleChara* pPlayer, CBattleChara* pChara,
             const RibbonKind (&kinds)[2], int nTexture, int nTeam, D3DCOLOR Color) {
  if (!pChara || !pChara->m_pSkinMesh) return;
  for (const RibbonKind& k : kinds) {
    g_Sound.Play(SE_SHOT4, VOLGROUP_SE, 0);
    const LaserSpec s = {30,  Tex2D(nTexture), k.pfnUpdate, 0.2f, 0.05f, 0.005f, 3.0f, 1.0f,
                         900, nTeam,           0,           0.0f, Color};
    CLaser* p = CreateLaser(pList, pState, s);
    if (!p) return;
    p->SetHoming(k.bHoming);
    SetLaserUv(p);
    // Both pairs start at the player's hand; their procedures take them to
    // their own character's from the first frame.
    if (pPlayer && RefreshHandMatrix(pPlayer, k.pszBone)) p->m_matWorld = pPlayer->m_matHand;
  }
}
const RibbonKind kPlayerRibbons[2] = {{HandRibbonRight, kRightHand, 0}, {HandRibbonLeft, kLeftHand, 1}};
const RibbonKind kEnemyRibbons[2] = {{EnemyHandRibbonRight, kRightHand, 0},
                                     {EnemyHandRibbonLeft, kLeftHand, 0}};

}  // namespace

void CBulletManager::FirePattern(CBulletList* pBulletList, CLaserList* pLaserList, const D3DXMATRIX* pSource,
                                 CGameState* pOwner, int nPattern) {
  if (!pSource || !pOwner) return;
  CBattleChara* pPlayer = StatePlayer(pOwner);
  switch (nPattern) {
    case SHOT_STRAIGHT:
      Straight(pBulletList, *pSource, pOwner, pPlayer);
      break;
    case SHOT_FAN3:
      Fan3(pBulletList, *pSource, pOwner, pPlayer);
      break;
    case SHOT_SIX:
      Six(pBulletList, pOwner, pPlayer);
      break;
    case SHOT_SINGLE:
      Single(pBulletList, pOwner, pPlayer);
      break;
    case SHOT_RING:
      Ring(pBulletList, *pSource, pOwner, pPlayer);
      break;
    case SHOT_BEAM_BURST:
      BeamBurst(pBulletList, pOwner, pPlayer, kBurst);
      break;
    case SHOT_HAND_BEAMS:
      HandBeams(pBulletList, pOwner, pPlayer);
      break;
    case SHOT_SPLIT:
      Sparkle(pBulletList, *pSource, pOwner, pPlayer, 1);
      break;
    case SHOT_BEAM_BURST2:
      BeamBurst(pBulletList, pOwner, pPlayer, kBurst2);
      break;
    case SHOT_SPLIT2:
      Sparkle(pBulletList, *pSource, pOwner, pPlayer, 23);
      break;
    case SHOT_RIBBON_PLAYER:
      Ribbons(pLaserList, pOwner, pPlayer, pPlayer, kPlayerRibbons, 8, 0, kRibbonYellow);
      break;
    case SHOT_RIBBON_ENEMY:
      Ribbons(pLaserList, pOwner, pPlayer, StateEnemy(pOwner), kEnemyRibbons, 7, 1, 0xFFFFFFFF);
      break;
    default:
      break;
  }
}
