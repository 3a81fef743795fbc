// The battle characters' behaviour procedures: each frame they turn the
// character's action and phase, which the decision routines set, into the
// opponent's attack patterns, effects and sounds. FireByActionEx (the
// opponent's) answers more actions than FireByAction (the player's) and the
// second phase step.
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "lib/cdirectsound.h"
#include "shot/cbulletmanager.h"
#include "shot/laserprocs.h"

namespace {

// Above it the one-shot actions hold their fire.
const int kOneShotTurnLimit = 40;

class CBehaviour {
 public:
  CBehaviour(CBattleChara* p, bool bEx) : m_p(p), m_pState(p->m_pState), m_bEx(bEx) {}

  void Run() {
    if (m_p->m_nPhase == 1) {
      m_p->m_nPhase = 2;
      Fire(ESHOT_BEAM_STORM);
      // The power-up shows on the game state's opponent.
      if (CBattleChara* pEnemy = LiveChara(m_pState->m_pEnemy)) Effect(EFFECT_POWER_UP, &pEnemy->m_matWorld);
      Sound(SE_WING);
    }
    if (m_bEx && m_p->m_nPhase == 3) {
      m_p->m_nPhase = 4;
      Fire(ESHOT_UNDEFINED);
    }
    RunAction();
  }

 private:
  // Every n-th frame of the character's count, compared unsigned.
  bool Every(unsigned n) const { return (unsigned)m_p->m_nCount % n == 0; }

  void Fire(int nPattern) {
    g_BulletManager.FireEnemyPattern(m_pState->m_pBulletList, m_pState->m_pLaserList, &m_p->m_matWorld,
                                     m_pState, nPattern);
  }
  void Effect(int nEffect, const D3DXMATRIX* pAt) {
    g_BulletManager.SpawnEffect(m_pState->m_pBulletList, m_pState->m_pLaserList, pAt, m_pState, nEffect);
  }
  static void Sound(int nSlot) { g_Sound.Play(nSlot, VOLGROUP_SE, 0); }

  // Fired once, after which the character stands for the rest of its wait.
  void OneShot(int nPattern) {
    if (m_p->m_nTurn >= kOneShotTurnLimit) return;
    Sound(SE_SHOT4);
    Fire(nPattern);
    if (nPattern == ESHOT_SPIN_LASER) Effect(EFFECT_FLASH, &m_p->m_matWorld);
    m_p->m_nNowAct = 3;
  }

  void RunAction() {
    switch (m_p->m_nNowAct) {
      case 0:
        if (Every(10)) {
          Fire(ESHOT_FAN6);
          Sound(SE_SHOT7);
        }
        return;
      case 4:
        if (Every(3)) Fire(ESHOT_NONE);
        return;
      case 5:
        if (Every(3)) {
          Fire(ESHOT_TWIN);
          if (Every(6)) Sound(SE_SHOT7);
        }
        return;
      case 6:
        Fire(ESHOT_SPRAY);
        return;
      case 7:
        if (m_bEx) Sound(SE_SHOT4);
        Fire(ESHOT_LASER);
        return;
      case 8:
        if (m_bEx) {
          if (Every(10)) {
            Sound(SE_SHOT4);
            Fire(ESHOT_DOUBLE_RING);
          }
        } else if (!((unsigned)m_p->m_nCount % 120 >= 60 && Every(5))) {
          Sound(SE_SHOT7);
          Fire(ESHOT_DOUBLE_RING);
        }
        return;
    }
    if (!m_bEx) return;
    switch (m_p->m_nNowAct) {
      case 10:
        OneShot(ESHOT_WALL_RING);
        return;
      case 11:
        OneShot(ESHOT_AIMED_RING);
        return;
      case 12:
        OneShot(ESHOT_LASER_RING10);
        return;
      case 13:
        OneShot(ESHOT_SPIN_LASER);
        return;
      case 14:
        OneShot(ESHOT_SPIN_LASERS);
        return;
      case 15:
        if (Every(10)) {
          Sound(SE_SHOT4);
          Fire(ESHOT_SPIRAL_LASERS);
        }
        return;
      case ACT_CENTRE:
        Sound(SE_SHOT4);
        Fire(ESHOT_WALL_RING);
        m_p->m_nNowAct = 3;
        return;
    }
  }

  CBattleChara* m_p;
  CGameState* m_pState;
  bool m_bEx;
};

int RunBehaviour(CBattleChara* p, bool bEx) {
  // Without the game state there are no lists to fire into.
  if (p && p->m_pState && p->m_pState->m_pBulletList && p->m_pState->m_pLaserList) CBehaviour(p, bEx).Run();
  return 0;
}

}  // namespace

int FireByAction(CBattleChara* pChara) { return RunBehaviour(pChara, false); }

int FireByActionEx(CBattleChara* pChara) { return RunBehaviour(pChara, true); }
