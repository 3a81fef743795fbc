// The battle character: the player, the opponent and the setting scene's
// demo characters, elements of CFighterList. To the fighter it adds the
// player's control state, the melee attack kind, the hand-bone matrix that
// shots and the weapon trail start from, the recorded hand matrices of the
// trail, a hit-box carrier, its list links and its behaviour procedure.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "chara/cfighter.h"
#include "chara/ctrailframe.h"
#include "lib/cobb.h"
#include "lib/cobject3d.h"
#include "lib/cstaticmesh.h"
#include "objects/cobjectlist.h"
#include "objects/cquad.h"

class CBattleChara;

// The behaviour run first by the fighter pass each frame; nonzero removes
// the character.
typedef int (*CharaProc)(CBattleChara* pChara);

// Entries of m_aKey the player's control keeps, and the keys behind them.
// Up, Down, Left, Right, A and LShift latch: 1 on their first frame down,
// then what the steps make of it (2 for a direction, 2 to 4 for A), 0 once
// released. The others are 1 while down.
enum PlayerKey {
  PKEY_UP = 0,      // DIK_UP
  PKEY_DOWN = 1,    // DIK_DOWN
  PKEY_LEFT = 2,    // DIK_LEFT
  PKEY_RIGHT = 3,   // DIK_RIGHT
  PKEY_Z = 4,       // DIK_Z
  PKEY_X = 5,       // DIK_X
  PKEY_A = 6,       // DIK_A
  PKEY_LSHIFT = 7,  // DIK_LSHIFT
  PKEY_C = 8,       // DIK_C
  PKEY_V = 9,       // DIK_V
  PKEY_B = 10,      // DIK_B
};

enum {
  CHARA_KEY_COUNT = 256,
  TRAIL_HISTORY = 10,
  CHARA_HISTORY = 101,
};

// The player's action machines by character type; both return 0.
int UpdatePlayerActionType0(CBattleChara* pChara);
int UpdatePlayerActionType1(CBattleChara* pChara);

// The battle's behaviours: the player's and the opponent's.
int FireByAction(CBattleChara* pChara);
int FireByActionEx(CBattleChara* pChara);

class CCharaObject : public CObject3D {};
class CCharaQuad : public CQuad {};

class CBattleChara : public CFighter {
 public:
  CBattleChara();
  ~CBattleChara() = default;

  void SetAttckFalg(int n) { m_nAttckFalg = n; }
  int GetAttckFalg() { return m_nAttckFalg; }
  int GetAttackCnt() { return m_nAttackCnt; }
  void SetMaxSpeed(float f) { m_fMaxSpeed = f; }
  float GetMaxSpeed() { return m_fMaxSpeed; }
  int GetControlCnt() { return m_nControlCnt; }
  void AddControlCnt() { m_nControlCnt++; }
  void AddIdleCnt() { m_nIdleCnt++; }
  // Entries 0 to 255; another index reads 0 and writes nothing.
  void SetKey(int nIndex, int nState) {
    if (nIndex >= 0 && nIndex < CHARA_KEY_COUNT) m_aKey[nIndex] = char(nState);
  }
  int GetKey(int nIndex) { return nIndex >= 0 && nIndex < CHARA_KEY_COUNT ? m_aKey[nIndex] : 0; }
  D3DXMATRIX* GetHandMatrix(D3DXMATRIX* pOut) {
    *pOut = m_matHand;
    return pOut;
  }

  // One frame of the player's control: key states, the action machine of
  // the character type, the four directional speeds with their step and
  // dash effects, the dash factor, the move in world axes on last frame's
  // pose inside the arena, and the turn toward the opponent or the
  // direction held.
  void UpdatePlayer();
  // The weapon trail: one frame of hand history copied into the frames of
  // pList, drawing pHand at the hand; and the band drawn from the list.
  void UpdateWeaponTrail(CTrailFrameList* pList, CObject3D* pHand);
  void DrawWeaponTrail(CTrailFrameList* pList);

  // In the fight: moves pChara and every hit-enabled character of the list
  // closer than 0.9 to it apart along the line between them, half the
  // shortfall each. Nothing unless pChara itself is hit-enabled.
  static void PushApart(CFighterList* pList, CBattleChara* pChara);

  CTrailFrameList m_TrailFrameList;  // built and destroyed with it; unused
  int m_nControlCnt = 0;
  char m_aKey[CHARA_KEY_COUNT] = {};  // 0: a key already down counts as fresh
  float m_fDashFactor = 1.0f;
  int m_nIdleCnt = 0;
  int m_nAttckFalg = ATTACK_NONE;
  int m_nAttackCnt = 0;
  float m_fMaxSpeed = 0.5f;
  // The weapon trail's history: m_matOld of each, newest first.
  CTrailFrame m_aTrailFrame[TRAIL_HISTORY];
  const char* m_pszHandBone = "HandEnd_Right_Joint";
  D3DXMATRIXA16 m_matHand;
  D3DXMATRIX m_matHit;  // where the last hit struck; the knock-back slides along its Z axis

  DWORD m_uKey = 0;
  CBattleChara* m_pNext = nullptr;
  CBattleChara* m_pPrev = nullptr;
  CharaProc m_pfnUpdate = nullptr;

  CStaticMesh m_Mesh;                 // unused
  CCharaObject m_Object;              // unused
  CCharaQuad m_MagicQuad;             // given a square and a texture by the battle; not drawn
  CStaticMesh* m_pHitMesh = nullptr;  // not owned
  CObject3D m_HitObject;              // carrier of the melee hit box
  COBB m_Obb;                         // unused: the melee test uses the battle's boxes
  // Read by FollowPlayerTrail; nothing records into it.
  D3DXVECTOR3 m_vHistory[CHARA_HISTORY];
};
