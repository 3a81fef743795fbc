// The record every scene shares: the mode, the player's choices, frame
// counters, the view and projection of the frame, the battle's characters
// and lists, and the stage objects.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/cobject3d.h"
#include "lib/cstaticmesh.h"
#include "objects/cobjectlist.h"
#include "objects/cparticle.h"

class CBattleChara;
class CBulletManager;

enum {
  STAGE_OBJECT_COUNT = 6,
  HIT_OBJECT_COUNT = 2,
};

enum GameMode {
  MODE_NONE = 0,
  MODE_TITLE_MENU = 1,
  MODE_TITLE = 2,
  MODE_TITLE_INTRO1 = 5,
  MODE_TITLE_INTRO2 = 6,
  MODE_SETTING_LOAD = 7,
  MODE_SETTING_START = 8,
  MODE_SELECT_TYPE = 9,
  MODE_SELECT_SHOT = 10,
  MODE_SELECT_LEVEL = 11,
  MODE_LEAVE = 13,
  MODE_BATTLE_LOAD = 14,
  MODE_BATTLE = 15,
  MODE_BATTLE_TALK_WAIT = 16,
  MODE_BATTLE_TALK = 17,
  MODE_BATTLE_START = 18,
  MODE_CONTINUE = 20,
  MODE_CONTINUE_DECIDED = 21,
  MODE_CONTINUE_END = 22,
};

class CGameState {
 public:
  CGameState();
  // The embedded meshes release themselves, hit mesh first, then the stage
  // meshes last to first.
  ~CGameState() = default;

  void SetMode(int nMode) { m_nMode = nMode; }
  int GetMode() { return m_nMode; }
  void SetBackMode(int nMode) { m_nBackMode = nMode; }
  int GetBackMode() { return m_nBackMode; }
  void AddBattleFrame() { m_nBattleFrame++; }
  DWORD GetBattleFrame() { return m_nBattleFrame; }
  void SetChoice(int nChoice) { m_nChoice = nChoice; }
  int GetChoice() { return m_nChoice; }
  void SetLevel(int nLevel) { m_nLevel = nLevel; }
  int GetLevel() { return m_nLevel; }
  void SetTitleMode(int nMode) {
    m_nOldTitleMode = m_nTitleMode;
    m_nTitleMode = nMode;
  }
  int GetTitleMode() { return m_nTitleMode; }
  void SetViewProj(const D3DXMATRIX* pView, const D3DXMATRIX* pProj) {
    m_matView = *pView;
    m_matProj = *pProj;
  }
  void SetMyType(int nType) { m_nMyType = nType; }
  int GetMyType() { return m_nMyType; }
  void SetShotMode(int nMode) { m_nShotMode = nMode; }
  int GetShotMode() { return m_nShotMode; }

  int m_nMode;
  int m_nBackMode;
  DWORD m_nBattleFrame;
  int m_nChoice;
  int m_nLevel;
  int m_nTitleMode;
  int m_nOldTitleMode;
  int m_nCharaCount;
  int m_nEnemyCount;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProj;
  int m_nMyType;
  int m_nShotMode;
  // Borrowed: the record owns none of these.
  CBattleChara* m_pPlayer;
  CBulletManager* m_pBulletManager;
  CBattleChara* m_pEnemy;
  // The spawner the scenes run the particle passes and presets on.
  CParticle m_Emitter;
  CBulletList* m_pBulletList;
  CLaserList* m_pLaserList;
  CStaticMesh m_StageMesh[STAGE_OBJECT_COUNT];
  CStageObject m_StageObj[STAGE_OBJECT_COUNT];
  CStaticMesh m_HitMesh;
  CObject3D m_HitObj[HIT_OBJECT_COUNT];
};

extern CGameState g_GameState;
