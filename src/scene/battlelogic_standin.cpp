// STAND-IN for the battle logic, until it is built: the passes that exist,
// in their order, and the opponent pointer; no hit tests (only the melee
// test and the debug keys take hit points) and no debug cameras.
#include "scene/battlelogic.h"

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"

void UpdateBattle(void) {
  CBattleChara* pPlayer = g_GameState.m_pPlayer;
  CParticle& emitter = g_GameState.m_Emitter;
  if (pPlayer) pPlayer->UpdatePlayer();
  if (g_BattleStep != 1) {
    const bool bStanding = pPlayer && pPlayer->GetDamCnt() <= pPlayer->GetDamLimit();
    if (bStanding)
      g_BulletManager.UpdatePlayerWeapons(&g_BulletList, &g_LaserList, &pPlayer->m_matOld, &g_GameState);
    if (pPlayer)
      g_LaserManager.FireHomingLasers(&g_LaserList, &g_BulletList, &pPlayer->m_matOld, &g_GameState);
    g_BulletManager.Update(&g_BulletList);
    g_LaserManager.Update(&g_LaserList);
    if (g_GameState.GetMode() == MODE_BATTLE && bStanding)
      g_FighterManager.DebugRemove(&g_FighterList, &g_GameState);
    emitter.UpdateList(&g_ParticleList, PGROUP_NOCULL);
    g_FighterManager.Update(&g_FighterList);
    if (g_GameState.GetMode() == MODE_BATTLE_START) emitter.UpdateList(&g_ParticleList, PGROUP_BANNER);
    emitter.UpdateList(&g_ParticleList, PGROUP_MAIN);
    emitter.UpdateList(&g_ParticleList, PGROUP_SUB);
  }
  g_GameState.m_pEnemy = BattleOpponent();
}
