// The opponent's patterns of bullets attached to it: spinning discs, beams
// that grow outward and circle it, beam heads that steer to the player,
// and emitters. Their procedures (beamprocs.h) keep them on the opponent.
#include <initializer_list>

#include "chara/cbattlechara.h"
#include "shot/beamprocs.h"
#include "shot/enemypatterns.h"
#include "shot/spawnhelpers.h"

namespace {

const int kTeam = 1;

enum AttachedQuad { QUAD_FADE_BEAM, QUAD_RECT, QUAD_BEAM };

struct Uv {
  float fUSpeed, fVSpeed;
  float u0, u1, v0, v1;
};

// A spinner, beam or beam head; beams and heads (nDamage > 0) hit as lines.
struct Attached {
  BulletProc pfnUpdate = nullptr;
  int nTexture = 0;  // effect n
  int nAlpha = 255;
  int nDamage = 0;
  float fAngX = 0.0f, fAngZ = 0.0f;
  bool bAimed = false;  // its target is the player's position now
  float fSize = 0.0f;
  D3DXVECTOR3 vSpeed{0.0f, 0.0f, 0.0f};
  float fMaxSize = 0.0f, fRate = 0.0f, fLength = 0.0f;
  AttachedQuad eQuad = QUAD_BEAM;
  BeamShape eShape = BEAM_FULL;  // of QUAD_BEAM
  D3DCOLOR Color = 0;            // of QUAD_RECT
  Uv uv{};
};

CBullet* CreateAttached(CBulletList* pList, CGameState* pState, const Attached& s, float fAngY,
                        const D3DXMATRIX& matPlace) {
  CBullet* p = NewBullet(pList);
  if (!p) return nullptr;
  const bool bBeam = s.nDamage > 0;
  p->SetIdentity();
  p->m_pfnUpdate = s.pfnUpdate;
  p->SetTexture(TexEffect(s.nTexture));
  p->SetBlend(1);
  p->SetCount(0);
  if (bBeam) {
    p->SetLife(900);
    p->SetHitRadius(1.0f);
    p->SetDamage(s.nDamage);
    // A line for the hit test from the start, whatever its growing size.
    p->SetLine(1);
  }
  p->SetTeam(kTeam);
  p->SetAlpha(s.nAlpha);
  p->SetRange(ATTACHED_RANGE, ATTACHED_RANGE);
  p->m_pOwner = pState;
  p->SetBillboard(0);
  p->SetAngY(fAngY);
  p->SetAngX(s.fAngX);
  p->SetAngZ(s.fAngZ);
  if (CBattleChara* pPlayer = s.bAimed ? StatePlayer(pState) : nullptr) {
    D3DXVECTOR3 vPlayer;
    pPlayer->GetPosition(&vPlayer);
    p->SetTarget(vPlayer.x, vPlayer.y, vPlayer.z);
  }
  p->SetSize(s.fSize);
  p->SetSpeed(s.vSpeed.x, s.vSpeed.y, s.vSpeed.z);
  p->SetMaxSize(s.fMaxSize);
  p->SetRate(s.fRate);
  p->SetLength(s.fLength);
  switch (s.eQuad) {
    case QUAD_FADE_BEAM:
      p->SetFadeBeamXZ(2.0f, s.fSize, SHOT_WHITE);
      break;
    case QUAD_RECT:
      p->SetRectXZ(s.fSize, s.fSize, s.Color);
      break;
    case QUAD_BEAM:
      SetBeamShape(p, s.eShape, 8.0f, s.eShape == BEAM_FULL ? 1.0f : s.fLength);
      break;
  }
  p->SetUSpeed(s.uv.fUSpeed);
  p->SetVSpeed(s.uv.fVSpeed);
  p->SetU0(s.uv.u0);
  p->SetU1(s.uv.u1);
  p->SetV0(s.uv.v0);
  p->SetV1(s.uv.v1);
  p->m_matWorld = matPlace;
  return p;
}

const Uv kNoUv = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const Uv kBeamUv = {-0.07f, 0.0f, 0.0f, 1.5f, 0.0f, 1.0f};

// A half beam: grows from 0 to 8 by 0.5 a frame, s degrees a frame around.
Attached HalfBeam(BulletProc pfn, int nAlpha, int nDamage, float fWidth, float s, BeamShape eShape,
                  const Uv& uv) {
  return Attached{.pfnUpdate = pfn,
                  .nTexture = 9,
                  .nAlpha = nAlpha,
                  .nDamage = nDamage,
                  .vSpeed = D3DXVECTOR3(fWidth, s, 0.1f),
                  .fMaxSize = 8.0f,
                  .fRate = 0.5f,
                  .fLength = 1.0f,
                  .eQuad = QUAD_BEAM,
                  .eShape = eShape,
                  .uv = uv};
}
Attached FullBeam(int nAlpha, float fWidth, float s, float fLength, const Uv& uv) {
  Attached a = HalfBeam(EnemyBeam, nAlpha, 10, fWidth, s, BEAM_FULL, uv);
  a.nTexture = 10;
  a.fLength = fLength;
  return a;
}
Attached Spinner(BulletProc pfn, int nTexture, float fTurn, float fSize, AttachedQuad eQuad, D3DCOLOR Color,
                 const Uv& uv) {
  return Attached{.pfnUpdate = pfn,
                  .nTexture = nTexture,
                  .nAlpha = 255,
                  .fAngX = fTurn,
                  .fSize = fSize,
                  .eQuad = eQuad,
                  .Color = Color,
                  .uv = uv};
}

bool Emitter(CBulletList* pList, CGameState* pState, BulletProc pfn, float fAngY, float fTurn) {
  return CreateEmitter(pList, pState, pfn, kTeam, D3DXVECTOR3(8.0f, fTurn, 0.1f), fAngY, 1000, 3.0f) !=
         nullptr;
}

// One set of the storms' beams and emitters in direction a, turning s.
bool StormSet(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState, float a, float s,
              bool bSecond) {
  const Uv kFaintUv = {-0.02f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f};
  const Uv kFullUv = {-0.02f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  const Uv kBrightUv = {-0.07f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  const float fWidth = bSecond ? 2.0f : 3.0f;
  // The second storm's first beam is made as the -z half and drawn as the +z half.
  const BulletProc pfnFirst = bSecond ? EnemyHalfBeamB : EnemyHalfBeamA;
  Attached rows[] = {
      HalfBeam(pfnFirst, 255, 10, fWidth, s, BEAM_MINUS_Z, kBeamUv),
      HalfBeam(EnemyHalfBeamB, 255, 10, fWidth, s, BEAM_PLUS_Z, kBeamUv),
      HalfBeam(EnemyHalfBeamB, 100, 150, fWidth, s, BEAM_PLUS_Z, kFaintUv),
      FullBeam(105, 1.0f, s, 1.0f, kFullUv),
      FullBeam(255, 2.0f, s, 0.5f, kBrightUv),
  };
  const int nRows = bSecond ? 4 : 5;
  const D3DXMATRIX matPlace = MatRotY(a) * source;
  for (int i = 0; i < nRows; i++) {
    if (!CreateAttached(pList, pState, rows[i], a, matPlace)) return false;
  }
  return Emitter(pList, pState, EnemyEmitter, a, s) && Emitter(pList, pState, EnemySlideEmitter, a, s);
}

}  // namespace

void FireBeamRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  // The spinners hang on the opponent, the heads steer to the player.
  if (!StateEnemy(pState) || !StatePlayer(pState)) return;
  const Attached spinner =
      Spinner(EnemySpinner, 7, 0.01f, 5.0f, QUAD_FADE_BEAM, 0, Uv{0.007f, 0.006f, 0.0f, 1.0f, 0.0f, 1.0f});
  for (int a = 0; a <= 324; a += 36) {
    if (!CreateAttached(pList, pState, spinner, (float)a, MatRotY((float)a) * source)) return;
  }
  for (int a = 0; a <= 180; a += 180) {
    for (BeamShape eShape : {BEAM_MINUS_Z, BEAM_PLUS_Z}) {
      Attached head = HalfBeam(eShape == BEAM_MINUS_Z ? EnemyBeamHeadA : EnemyBeamHeadB, 255, 10, 2.0f, 2.5f,
                               eShape, Uv{-0.07f, 0.0f, 0.0f, 1.5f, 0.0f, 1.0f});
      head.vSpeed.z = 0.21f;
      head.fAngX = 2.5f;
      head.fAngZ = 150.0f;
      head.bAimed = true;
      if (!CreateAttached(pList, pState, head, (float)a, MatRotY((float)a) * source)) return;
    }
  }
}

void FireEmitterRing(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  if (!StateEnemy(pState)) return;
  for (int a = 0; a <= 324; a += 36) {
    CBullet* p = CreateEmitter(pList, pState, EnemyFadeEmitter, kTeam, D3DXVECTOR3(0.0f, 0.5f, 0.1f),
                               (float)a, 1000, 3.0f);
    if (!p) return;
    p->m_matWorld = MatRotY((float)a) * source;
  }
}

void FireBeamStorm(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  if (!StateEnemy(pState)) return;
  const struct { float fTurn, fSize; } large[] = {{0.9f, 8.0f}, {-0.5f, 7.6f}};
  for (const auto& l : large) {
    if (!CreateAttached(pList, pState,
                        Spinner(EnemySpinnerB, 13, l.fTurn, l.fSize, QUAD_RECT, 0xE9FFFFFF, kNoUv), 0.0f,
                        source)) {
      return;
    }
  }
  const Attached ring[] = {
      Spinner(EnemySpinner, 7, 0.01f, 5.0f, QUAD_FADE_BEAM, 0, Uv{-0.007f, -0.006f, 0.0f, 0.5f, 0.0f, 0.5f}),
      Spinner(EnemySpinner, 7, 0.01f, 7.0f, QUAD_FADE_BEAM, 0, Uv{-0.007f, -0.006f, 0.0f, 1.0f, 0.0f, 1.0f}),
  };
  for (int a = 0; a <= 324; a += 36) {
    for (const Attached& s : ring) {
      if (!CreateAttached(pList, pState, s, (float)a, MatRotY((float)a) * source)) return;
    }
  }
  if (!StormSet(pList, source, pState, 0.0f, 2.5f, false)) return;
  StormSet(pList, source, pState, 180.0f, -2.1f, false);
}

void FireBeamStorm2(CBulletList* pList, const D3DXMATRIX& source, CGameState* pState) {
  if (!StateEnemy(pState)) return;
  if (!StormSet(pList, source, pState, 0.0f, 2.5f, true)) return;
  StormSet(pList, source, pState, 180.0f, 2.5f, true);
}
