// The fighting character: an animated model with hit points, the opponent's
// action state and its decision routines by level, animation bookkeeping,
// hit and damage counters, weapon slots, directional speeds, hand-item
// flags and a team. CBattleChara is the one concrete class built on it.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/canimmodel.h"

class CBattleChara;
class CGameState;

enum {
  START_HP = 1000,
  AI_HP_HIGH = 501,  // from here up the first band
  AI_HP_LOW = 101,   // lower end of the middle band; below it the last band
  WEAPON_SLOT_COUNT = 128,
};

const float ARENA_RADIUS = 23.0f;
const float AI_RETURN_RADIUS = 9.0f;

// m_nNowAct. The opponent's behaviour fires by these numbers; only two have
// names of their own, the others are plain numbers in the decision tables.
enum AiAction {
  ACT_NONE = -999,  // set by the battle on defeat
  ACT_CENTRE = -9,  // action 9 arrived at the centre
  ACT_RETURN = 2,
};

// Animation sets of the character models, as D3DX indexes them.
enum AnimeNo {
  ANIME_NEUTRAL = 0,
  ANIME_READY = 2,
  ANIME_KNOCKDOWN = 19,
  ANIME_GETUP = 20,
  ANIME_DEFEAT = 21,
  ANIME_ATTACK1 = 22,
  ANIME_ATTACK2 = 23,
  ANIME_ATTACK3 = 24,
  ANIME_SHOOT = 26,
  ANIME_SPECIAL = 28,
  ANIME_BARRAGE = 30,
  ANIME_SETTING_POSE = 32,
};

// The melee attack in force (CBattleChara::m_nAttckFalg).
enum AttackKind {
  ATTACK_NONE = 0,
  ATTACK_LIGHT1 = 1,
  ATTACK_LIGHT2 = 2,
  ATTACK_HEAVY = 3,
};

// Columns of a weapon slot.
enum { WEAPON_USED = 0, WEAPON_ACTIVE = 1, WEAPON_COUNT = 2 };

class CFighter : public CAnimModel {
 public:
  CFighter();
  ~CFighter();
  CFighter(const CFighter&) = delete;
  CFighter& operator=(const CFighter&) = delete;

  // The decision routines, one frame each. The fighter pass runs
  // ThinkLevel0 at level 0, ThinkLevel1 at levels 1 and 2, ThinkLevel3 at
  // level 3; Think and ThinkSpare are ThinkLevel3 under other names.
  virtual void Think();
  virtual void ThinkLevel0();
  virtual void ThinkLevel1();
  virtual void ThinkSpare();
  virtual void ThinkLevel3();

  // Pulls last frame's position back inside the radius (height 0) and
  // applies this frame's delta: m_matWorld := m_matWorld x m_matOld.
  // 1 when it pulled back.
  int KeepInArena(float fRadius);
  // Distance of last frame's position from the arena centre.
  float GetCenterDistance();
  // When last frame's position lies beyond the radius: moves it to where
  // this frame's delta (m_matWorld) would take it, pulled in toward the
  // centre by the overshoot; the height is set to 0 only when bLevel.
  // True when it pulled back. KeepInArena without the final product.
  bool PullBack(float fRadius, bool bLevel);

  // Steps of the fighter pass.
  void UpdateHitWait();
  // Slides pChara (the pass hands in the element itself) along m_matHit
  // while its damage count is above the limit.
  void KnockBack(CBattleChara* pChara);
  void UpdateKnockDown();

  int GetHP() { return m_nHP; }
  void SetHP(int n) { m_nHP = n; }
  int GetAnima() { return m_nAnima; }
  void SetAnima(int n) { m_nAnima = n; }
  float GetAnimeSpeed() { return m_fAnimeSpeed; }
  void SetAnimeSpeed(float f) { m_fAnimeSpeed = f; }
  int GetAnimeCnt() { return m_nAnimeCnt; }
  void SetAnimeCnt(int n) { m_nAnimeCnt = n; }
  DWORD GetActionWait() { return m_nActionWait; }
  void SetActionWait(DWORD n) { m_nActionWait = n; }
  int GetHitEnable() { return m_bHitEnable; }
  void SetHitEnable(int b) { m_bHitEnable = b; }
  int GetHitWait() { return m_nHitWait; }
  void SetHitWait(int n) { m_nHitWait = n; }
  DWORD GetDamCnt() { return m_nDamCnt; }
  void SetDamCnt(DWORD n) { m_nDamCnt = n; }
  void AddDamCnt() { m_nDamCnt++; }
  DWORD GetDamLimit() { return m_nDamLimit; }
  float GetSpeedRight() { return m_fSpeedRight; }
  void SetSpeedRight(float f) { m_fSpeedRight = f; }
  float GetSpeedUp() { return m_fSpeedUp; }
  void SetSpeedUp(float f) { m_fSpeedUp = f; }
  float GetSpeedDown() { return m_fSpeedDown; }
  void SetSpeedDown(float f) { m_fSpeedDown = f; }
  float GetSpeedLeft() { return m_fSpeedLeft; }
  void SetSpeedLeft(float f) { m_fSpeedLeft = f; }
  int GetPhase() { return m_nPhase; }
  void SetPhase(int n) { m_nPhase = n; }
  int GetCount() { return m_nCount; }
  void AddCount(int n) { m_nCount += n; }
  int GetHoldLeft() { return m_bHoldLeft; }
  void SetHoldLeft(int b) { m_bHoldLeft = b; }
  int GetHoldRight() { return m_bHoldRight; }
  void SetHoldRight(int b) { m_bHoldRight = b; }
  int GetMeleeHit() { return m_bMeleeHit; }
  void SetMeleeHit(int b) { m_bMeleeHit = b; }
  int GetTeam() { return m_nTeam; }
  int IsEnemy() { return m_nTeam; }
  void SetTeam(int n) { m_nTeam = n; }

  // Slots 0 to 127; another index reads 0 and writes nothing.
  int GetWeaponActive(int nSlot) { return WeaponSlot(nSlot, WEAPON_ACTIVE); }
  int GetWeaponCount(int nSlot) { return WeaponSlot(nSlot, WEAPON_COUNT); }
  void SetWeaponUsed(int nSlot, int n) { SetWeaponSlot(nSlot, WEAPON_USED, n); }
  void SetWeaponActive(int nSlot, int n) { SetWeaponSlot(nSlot, WEAPON_ACTIVE, n); }
  void SetWeaponCount(int nSlot, int n) { SetWeaponSlot(nSlot, WEAPON_COUNT, n); }
  // The new count.
  int AddWeaponCount(int nSlot);

  // Removes every keyed event of both tracks (old, then current), so that a
  // cross-fade starts clean.
  void UnkeyTracks();
  // Changes the animation to nSet: m_nAnima := nSet, both tracks unkeyed,
  // then a cross-fade starting at once over fDuration seconds to fSpeed.
  void ChangeAnime(int nSet, float fDuration, float fSpeed);
  // The same at full speed, the cross-fade starting at fStart.
  void ChangeAnimeFull(int nSet, float fStart, float fDuration);

  // Construction leaves the character standing: the creating scene sets
  // the state, hit points, action, flags and team it uses.
  int m_nNowAct = 0;
  int m_nPrevAct = 0;
  int m_nWaite = 0;
  // Nonzero yaws 2 degrees a frame; nothing but the routines' clearing and
  // stepping changes it, so a character starts without a turn.
  int m_nTurn = 0;
  CGameState* m_pState = nullptr;
  int m_nHP = 0;
  int m_nAnima = ANIME_NEUTRAL;
  float m_fAnimeSpeed = 1.0f;
  // 0: the first frame of the player's action machine returns it to rest.
  int m_nAnimeCnt = 0;
  DWORD m_nActionWait = 0;
  int (*m_pWeaponSlot)[3];  // WEAPON_SLOT_COUNT slots: used, active, count
  int m_bHitEnable = 0;
  int m_nHitWait = 0;
  DWORD m_nDamCnt = 0;
  DWORD m_nDamLimit = 9;
  // Zero at construction: the player's control reads them on its first
  // frame, and a scene may set none of them.
  float m_fSpeedRight = 0.0f;
  float m_fSpeedUp = 0.0f;
  float m_fSpeedDown = 0.0f;
  float m_fSpeedLeft = 0.0f;
  int m_nPhase = 0;
  int m_nCount = 0;
  int m_bHoldLeft = 0;
  int m_bHoldRight = 0;
  int m_bMeleeHit = 0;
  int m_nTeam = 0;

 private:
  enum Band { BAND_NONE, BAND_HIGH, BAND_MIDDLE, BAND_LAST };

  int WeaponSlot(int nSlot, int nColumn);
  void SetWeaponSlot(int nSlot, int nColumn, int n);

  Band GetBand();
  // One frame of a decision routine: nDraw[] is the number of actions drawn
  // from in each band (first, middle, last).
  void ThinkWith(const int (&nDraw)[3], bool bPhaseSteps);
  void ApplyDraw(Band eBand);
  float StepSpeed(Band eBand);
  void ReactToWall(Band eBand);
  void FaceAfterMove(Band eBand);
  void ReactToDamage(Band eBand);
};
