#include "app/cgamestate.h"

#include <string.h>

CGameState::CGameState()
    : m_nMode(0),
      m_nBackMode(0),
      m_nBattleFrame(0),
      m_nChoice(0),
      m_nLevel(0),
      m_nTitleMode(0),
      m_nOldTitleMode(0),
      m_nCharaCount(0),
      m_nEnemyCount(0),
      m_nMyType(0),
      m_nShotMode(0),
      m_pPlayer(nullptr),
      m_pBulletManager(nullptr),
      m_pEnemy(nullptr),
      m_pBulletList(nullptr),
      m_pLaserList(nullptr) {
  // Zero until the first battle frame hands over its view and projection.
  memset(&m_matView, 0, sizeof m_matView);
  memset(&m_matProj, 0, sizeof m_matProj);
  m_nTitleMode = -2;
  m_nMyType = 0;
  m_nChoice = 0;
  SetMode(MODE_NONE);
  SetShotMode(1);
  SetMyType(0);
  SetLevel(3);
}

