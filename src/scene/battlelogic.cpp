// The battle logic: the passes of one frame in their order, the opponent
// pointer, the fight's hit tests of bullets and lasers against the
// characters and the small enemies, and the debug camera keys.
#include "scene/battlelogic.h"

#include <dinput.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "chara/csmallenemy.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirectsound.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/freecamera.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

int g_BattleShiftLatch = 0;

namespace {

const int kHeavyHitWait = 60;
const int kLightBulletHitWait = 5;
const int kLightLaserHitWait = 1;
const DWORD kLineKnockBack = 80;    // a damage count far above the limit
const float kEnemyReach = 0.5f;     // added to a shot's radius against a small enemy
const float kRadToDeg = 57.29578f;  // the free camera's aim, as the battle converts it

D3DXVECTOR3 Position(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 v = a - b;
  return D3DXVec3Length(&v);
}

void Effect(CGameState* pState, const D3DXMATRIX* pAt, int nEffect) {
  g_BulletManager.SpawnEffect(pState->m_pBulletList, pState->m_pLaserList, pAt, pState, nEffect);
}

void Sound(int nSlot) { g_Sound.Play(nSlot, VOLGROUP_SE, 0); }

// Where a hit pushes the character: along the shot's frame, at height 0.
D3DXMATRIX Level(const D3DXMATRIX& m) {
  D3DXMATRIX out = m;
  out._42 = 0.0f;
  return out;
}

// The heavy hit: the one that brings the damage count to its limit.
bool AtLimit(CBattleChara* f) { return f->GetDamCnt() == f->GetDamLimit(); }

// A beam lying along its own x axis, m_fSize long, from the placement last
// applied (a beam not yet applied has none and is passed over). The points
// are one unit apart from its start; the first within reach hits. A beam
// without a radius reaches nothing.
void HitByLine(CBattleChara* f, CBullet* b, CGameState* pState) {
  if (!b->m_bPlaced || !(b->m_fHitRadius > 0.0f)) return;
  const D3DXVECTOR3 vChara = Position(f->m_matWorld);
  for (int i = 0; (float)i < b->m_fSize; i++) {
    if (f->GetHitWait() != 0) return;
    CObject3D point;
    point.m_matWorld = b->m_matOld;
    point.Translate((float)i, 0.0f, 0.0f);
    if (!(b->m_fHitRadius > Distance(vChara, Position(point.m_matWorld)))) continue;
    f->SetHP(f->GetHP() - b->m_nDamage);
    point.PreRotateY(180.0f);
    f->m_matHit = point.m_matWorld;
    f->SetHitWait(kHeavyHitWait);
    Effect(pState, &f->m_matHit, EFFECT_BIG_HIT);
    Sound(SE_BOMB2);
    f->SetHitEnable(0);
    f->SetDamCnt(kLineKnockBack);
    return;
  }
}

void HitByPoint(CBattleChara* f, CBullet* b, CGameState* pState) {
  if (!(b->m_fHitRadius > Distance(Position(b->m_matWorld), Position(f->m_matWorld)))) return;
  b->SetHitCheck(0);
  if (AtLimit(f)) {
    const int nExtra = pState->GetShotMode() == 0 ? 10 : 2;
    f->SetHP(f->GetHP() - (b->m_nDamage + nExtra));
    f->m_matHit = Level(b->m_matWorld);
    f->SetHitWait(kHeavyHitWait);
    Effect(pState, &b->m_matWorld, EFFECT_BIG_HIT);
    Sound(SE_BOMB2);
  } else {
    f->SetHP(f->GetHP() - b->m_nDamage);
    f->SetHitWait(kLightBulletHitWait);
    Effect(pState, &b->m_matWorld, EFFECT_HIT);
    Sound(SE_HIT2);
  }
  f->SetHitEnable(0);
  f->AddDamCnt();
  b->m_pfnUpdate = BulletVanish;
}

// Whether the laser hit f; a laser always takes exactly 1 hit point.
bool HitByLaser(CBattleChara* f, CLaser* l, CGameState* pState) {
  if (!(l->m_fHitRadius > Distance(Position(l->m_matWorld), Position(f->m_matWorld)))) return false;
  f->SetHP(f->GetHP() - 1);
  l->m_fSpeed = 0.0f;
  l->SetAccel(0.0f);
  l->SetMaxSpeed(0.0f);
  l->SetHitCheck(0);
  if (AtLimit(f)) {
    f->m_matHit = Level(l->m_matWorld);
    f->SetHitWait(kHeavyHitWait);
    Effect(pState, &f->m_matWorld, EFFECT_BIG_HIT);
    Sound(SE_BOMB3);
  } else {
    f->SetHitWait(kLightLaserHitWait);
    Effect(pState, &l->m_matWorld, EFFECT_LASER_HIT);
    Sound(SE_HIT2);
  }
  f->SetHitEnable(0);
  f->AddDamCnt();
  return true;
}

// Walks a list from its first element to the tail sentinel; a null link
// ends the walk early.
template <class List, class Visit>
void Walk(List* pList, Visit visit) {
  if (!pList || !pList->m_pHead) return;
  for (auto* p = pList->m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    if (!visit(p)) return;
  }
}

// The small enemies' shared walk: each enemy meets every shot, and the
// first one left below 0 hit points is deleted and ends the test.
template <class Shots, class Hit>
void HitEnemies(CEnemyList* pEnemies, Shots* pShots, Hit hit) {
  if (!pEnemies || !pEnemies->m_pHead) return;
  CSmallEnemy* e = pEnemies->m_pHead->m_pNext;
  while (e && e->m_uKey != OBJLIST_TAIL_KEY) {
    Walk(pShots, [&](auto* s) {
      if (s->m_bHitCheck && e->m_bHittable) hit(e, s);
      return true;
    });
    if (e->GetHP() < 0) {
      pEnemies->Delete(e);
      return;
    }
    e = e->m_pNext;
  }
}

void DeleteNoCullParticles(void) {
  if (!g_ParticleList.m_pHead) return;
  CParticle* p = g_ParticleList.m_pHead->m_pNext;
  while (p && p->m_uKey != OBJLIST_TAIL_KEY) {
    CParticle* pNext = p->m_pNext;
    if (p->m_nGroup == PGROUP_NOCULL) g_ParticleList.Delete(p);
    p = pNext;
  }
}

void RunPasses(CBattleChara* pPlayer) {
  auto Standing = [pPlayer] { return pPlayer && pPlayer->GetDamCnt() <= pPlayer->GetDamLimit(); };
  CParticle& emitter = g_GameState.m_Emitter;
  if (pPlayer) pPlayer->UpdatePlayer();
  if (g_BattleStep == 1) return;
  if (Standing())
    g_BulletManager.UpdatePlayerWeapons(&g_BulletList, &g_LaserList, &pPlayer->m_matOld, &g_GameState);
  // Its clear key works without a player as well; the source is not read.
  g_LaserManager.FireHomingLasers(&g_LaserList, &g_BulletList, pPlayer ? &pPlayer->m_matOld : nullptr,
                                  &g_GameState);
  g_BulletManager.Update(&g_BulletList);
  g_LaserManager.Update(&g_LaserList);
  if (g_GameState.GetMode() == MODE_BATTLE && Standing())
    g_FighterManager.DebugRemove(&g_FighterList, &g_GameState);
  emitter.UpdateList(&g_ParticleList, PGROUP_NOCULL);
  g_FighterManager.Update(&g_FighterList);
  if (g_GameState.GetMode() == MODE_BATTLE_START) emitter.UpdateList(&g_ParticleList, PGROUP_BANNER);
  emitter.UpdateList(&g_ParticleList, PGROUP_MAIN);
  emitter.UpdateList(&g_ParticleList, PGROUP_SUB);
}

}  // namespace

void HitCharasWithBullets(CFighterList* pFighters, CBulletList* pBullets, CGameState* pState) {
  Walk(pFighters, [&](CBattleChara* f) {
    Walk(pBullets, [&](CBullet* b) {
      if (!b->m_bHitCheck || !f->GetHitEnable()) return true;
      if (f->GetHitWait() > 0 || b->m_nTeam == f->m_nTeam) return true;
      if (b->m_bLine) {
        HitByLine(f, b, pState);
      } else {
        HitByPoint(f, b, pState);
      }
      return true;
    });
    return true;
  });
}

void HitCharasWithLasers(CFighterList* pFighters, CLaserList* pLasers, CGameState* pState) {
  Walk(pFighters, [&](CBattleChara* f) {
    Walk(pLasers, [&](CLaser* l) {
      if (!l->m_bHitCheck || !f->GetHitEnable() || l->m_nTeam == f->m_nTeam) return true;
      return !HitByLaser(f, l, pState);
    });
    return true;
  });
}

void HitEnemiesWithBullets(CEnemyList* pEnemies, CBulletList* pBullets, CGameState* pState) {
  HitEnemies(pEnemies, pBullets, [&](CSmallEnemy* e, CBullet* b) {
    if (!(b->m_fHitRadius + kEnemyReach > Distance(Position(b->m_matWorld), Position(e->m_matWorld)))) return;
    e->SetHP(-1);
    b->SetHitCheck(0);
    b->SetCount(b->GetLife());
    e->SetHitWait(20);
    e->SetHittable(0);
    Effect(pState, &e->m_matWorld, EFFECT_ENEMY_HIT);
    Sound(SE_HIT2);
  });
}

void HitEnemiesWithLasers(CEnemyList* pEnemies, CLaserList* pLasers, CGameState* pState) {
  HitEnemies(pEnemies, pLasers, [&](CSmallEnemy* e, CLaser* l) {
    if (!(l->m_fHitRadius + kEnemyReach > Distance(Position(l->m_matWorld), Position(e->m_matWorld)))) return;
    l->m_fSpeed = 0.0f;
    l->SetHitCheck(0);
    l->SetLifeTime(150);
    e->SetHittable(0);
    e->SetHitWait(90);
    e->SetHP(-1);
    Effect(pState, &e->m_matOld, EFFECT_ENEMY_HIT);
    Sound(SE_HIT2);
  });
}

void UpdateBattle(void) {
  if (KeyFresh(DIK_BACK)) {
    g_CameraMode--;
    if (g_CameraMode < 0) g_CameraMode = 1;
  }
  RunPasses(g_GameState.m_pPlayer);
  g_GameState.m_pEnemy = BattleOpponent();
  if (KeyHeld(DIK_M)) DeleteNoCullParticles();
  if (g_GameState.GetMode() == MODE_BATTLE) {
    HitCharasWithBullets(&g_FighterList, &g_BulletList, &g_GameState);
    HitCharasWithLasers(&g_FighterList, &g_LaserList, &g_GameState);
    HitEnemiesWithBullets(&g_EnemyList, &g_BulletList, &g_GameState);
    HitEnemiesWithLasers(&g_EnemyList, &g_LaserList, &g_GameState);
  }
  const CFreeCameraVars camera = {&g_FreeCamera, &g_BattleShiftLatch, &g_BattleYaw, &g_BattlePitch,
                                  kRadToDeg};
  if (g_FreeCamera == 1) TurnAndMoveFreeCamera(camera);
  SwitchFreeCamera(camera);
}
