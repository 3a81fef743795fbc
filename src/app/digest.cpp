#include "app/digest.h"

#include <statedigest.h>
#include <stdio.h>

#include "app/cfade.h"
#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "chara/cfightermanager.h"
#include "chara/csmallenemy.h"
#include "objects/cparticle.h"
#include "scene/battle.h"
#include "scene/battlelogic.h"
#include "scene/cavgtext.h"
#include "scene/cspritelayout.h"
#include "scene/setting.h"
#include "scene/testscene.h"
#include "scene/title.h"
#include "shot/cbullet.h"
#include "shot/bulletprocs.h"
#include "shot/cbulletmanager.h"
#include "shot/clasermanager.h"
#include "shot/playerweapons.h"

namespace {

// FNV-1a over the bytes of values. Only values go in, never addresses,
// which differ from run to run.
class CDigest {
 public:
  template <class T>
  CDigest& Add(const T& value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof value; i++) {
      m_uHash ^= p[i];
      m_uHash *= 0x100000001B3ull;
    }
    return *this;
  }
  unsigned long long Get() const { return m_uHash; }

 private:
  unsigned long long m_uHash = 0xCBF29CE484222325ull;
};

const char* StepName(SceneProc pfn) {
  static const struct {
    SceneProc pfn;
    const char* name;
  } steps[] = {
      {TitleLoad, "TitleLoad"},     {TitleInit, "TitleInit"},     {TitleInitMenu, "TitleInitMenu"},
      {TitleMain, "TitleMain"},     {TitleExit, "TitleExit"},     {SettingLoad, "SettingLoad"},
      {SettingInit, "SettingInit"}, {SettingMain, "SettingMain"}, {SettingExit, "SettingExit"},
      {BattleLoad, "BattleLoad"},   {BattleInit, "BattleInit"},   {BattleMain, "BattleMain"},
      {BattleExit, "BattleExit"},   {TestLoad, "TestLoad"},       {TestInit, "TestInit"},
      {TestMain, "TestMain"},       {SceneExit, "SceneExit"},     {QuitGame, "QuitGame"},
  };
  for (const auto& s : steps) {
    if (s.pfn == pfn) return s.name;
  }
  return "?";
}

void AddObject(CDigest& d, CObject3D& o) { d.Add(o.m_matWorld).Add(o.m_matOld); }

void AddQuad(CDigest& d, CQuad& q) {
  AddObject(d, q);
  d.Add(q.m_fU0).Add(q.m_fU1).Add(q.m_fUSpeed).Add(q.m_fV0).Add(q.m_fV1).Add(q.m_fVSpeed);
  d.Add(q.m_Vertex).Add(q.m_nCols).Add(q.m_nRows).Add(q.m_pTexture != nullptr);
}

void AddParticle(CDigest& d, CParticle& p) {
  AddQuad(d, p);
  d.Add(p.m_uKey).Add(p.m_fAngle).Add(p.m_nCount).Add(p.m_fSize).Add(p.m_nBlend).Add(p.m_vMove);
  d.Add(p.m_nGroup).Add(p.m_nLife).Add(p.m_bBillboard).Add(p.m_bNoZ);
}

void AddBullet(CDigest& d, CBullet& b) {
  AddQuad(d, b);
  d.Add(b.m_uKey).Add(b.m_nCount).Add(b.m_nLife).Add(b.m_fSize).Add(b.m_vSpeed).Add(b.m_vAccel);
  d.Add(b.m_nTeam).Add(b.m_nStep).Add(b.m_nBlend).Add(b.m_bHitCheck).Add(b.m_nDamage);
  // What the hit tests read, and the vanishing they install on a hit.
  d.Add(b.m_fLength).Add(b.m_fHitRadius).Add(b.m_bLine).Add(b.m_bPlaced).Add(b.m_pfnUpdate == BulletVanish);
}

void AddLaser(CDigest& d, CLaser& l) {
  AddObject(d, l);
  d.Add(l.m_uKey).Add(l.m_nCount).Add(l.m_nPoint).Add(l.m_nLifeTime).Add(l.m_fWidth).Add(l.m_fSpeed);
  d.Add(l.m_fAccel).Add(l.m_fMaxSpeed).Add(l.m_fTurn).Add(l.m_fHitRadius).Add(l.m_nTeam).Add(l.m_bHitCheck);
  d.Add(l.m_bHoming).Add(l.m_nBlend);
}

// A character: where it stands, its hit points, action, animation and
// the counters its behaviour runs on.
void AddFighter(CDigest& d, CBattleChara& c) {
  AddObject(d, c);
  d.Add(c.m_uKey).Add(c.m_nHP).Add(c.m_nNowAct).Add(c.m_nPrevAct).Add(c.m_nWaite).Add(c.m_nTurn);
  d.Add(c.m_nAnima).Add(c.m_fAnimeSpeed).Add(c.m_nAnimeCnt).Add(c.m_nActionWait).Add(c.m_nAnimation);
  d.Add(c.m_dwCurTrack).Add(c.m_bActive).Add(c.m_bHitEnable).Add(c.m_nHitWait).Add(c.m_nDamCnt);
  d.Add(c.m_fSpeedRight).Add(c.m_fSpeedUp).Add(c.m_fSpeedDown).Add(c.m_fSpeedLeft).Add(c.m_nPhase);
  d.Add(c.m_nCount).Add(c.m_bMeleeHit).Add(c.m_nTeam).Add(c.m_nControlCnt).Add(c.m_fDashFactor);
  d.Add(c.m_nAttckFalg).Add(c.m_matHand).Add(c.m_matHit);
  // The weapon slots the player's weapon control runs.
  for (int i = 0; i < 6; i++) d.Add(c.m_pWeaponSlot[i]);
}

// A small enemy: where it stands, its walk and its hit state.
void AddEnemy(CDigest& d, CSmallEnemy& e) {
  AddObject(d, e);
  d.Add(e.m_uKey).Add(e.m_bActive).Add(e.m_nAction).Add(e.m_nActionCnt).Add(e.m_nTurn).Add(e.m_nHP);
  d.Add(e.m_bHittable).Add(e.m_nHitWait).Add(e.m_nAnimation).Add(e.m_dwCurTrack);
}

// A weapon-trail frame: the hand matrix it was handed.
void AddTrailFrame(CDigest& d, CTrailFrame& f) { d.Add(f.m_uKey).Add(f.m_matOld); }

// A screen sprite: where and how it is drawn and the counters its
// procedure runs on.
void AddSprite(CDigest& d, CSpriteNode& n) {
  AddObject(d, n);
  d.Add(n.m_uKey).Add(n.m_rcSrc).Add(n.m_fLeft).Add(n.m_fRight).Add(n.m_fTop).Add(n.m_fBottom);
  d.Add(n.m_fRotation).Add(n.m_nAlpha).Add(n.m_nRed).Add(n.m_nGreen).Add(n.m_nBlue).Add(n.m_fScroll);
  d.Add(n.m_fScaleX).Add(n.m_fScaleY).Add(n.m_fX).Add(n.m_fY).Add(n.m_nDrawMode).Add(n.m_nCount);
  d.Add(n.m_nStep).Add(n.m_nBlendMode).Add(n.m_ppTexture != nullptr && *n.m_ppTexture != nullptr);
}

// " name=count/hash" for a list, walked as the game walks it.
template <class List, class AddElement>
void AddList(std::string* line, const char* name, List& list, AddElement add) {
  CDigest d;
  int n = 0;
  if (list.m_pHead) {
    for (auto* p = list.m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext, n++) add(d, *p);
  }
  char text[96];
  snprintf(text, sizeof text, " %s=%d/%016llx", name, n, d.Get());
  *line += text;
}

// The fight in plain figures: each character's hit points, in list order,
// and the shots of each side that can still hit: " armed=" the player
// side's bullets and lasers, then the opponent side's.
void AddFight(std::string* line) {
  std::string hp;
  if (g_FighterList.m_pHead) {
    for (CBattleChara* p = g_FighterList.m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY;
         p = p->m_pNext) {
      hp += (hp.empty() ? "" : ",") + std::to_string(p->m_nHP);
    }
  }
  int nShots[2][2] = {};  // [side][bullets, lasers]
  if (g_BulletList.m_pHead) {
    for (CBullet* p = g_BulletList.m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
      if (p->m_bHitCheck && p->m_fHitRadius > 0.0f) nShots[p->m_nTeam == 0 ? 0 : 1][0]++;
    }
  }
  if (g_LaserList.m_pHead) {
    for (CLaser* p = g_LaserList.m_pHead->m_pNext; p && p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
      if (p->m_bHitCheck && p->m_fHitRadius > 0.0f) nShots[p->m_nTeam == 0 ? 0 : 1][1]++;
    }
  }
  char text[96];
  snprintf(text, sizeof text, " hp=%s armed=%d,%d/%d,%d", hp.empty() ? "-" : hp.c_str(), nShots[0][0],
           nShots[0][1], nShots[1][0], nShots[1][1]);
  *line += text;
}

}  // namespace

std::string DigestLine(SceneProc pfnRan) {
  CGameState& s = g_GameState;
  CDigest state;
  state.Add(s.m_nMode).Add(s.m_nBackMode).Add(s.m_nBattleFrame).Add(s.m_nChoice).Add(s.m_nLevel);
  state.Add(s.m_nTitleMode).Add(s.m_nOldTitleMode).Add(s.m_nCharaCount).Add(s.m_nEnemyCount);
  state.Add(s.m_matView).Add(s.m_matProj).Add(s.m_nMyType).Add(s.m_nShotMode);
  for (CStageObject& o : s.m_StageObj) AddObject(state, o);
  for (CObject3D& o : s.m_HitObj) AddObject(state, o);
  AddParticle(state, s.m_Emitter);
  // The trail's newest hand matrix is in its list's head sentinel, the older
  // ones in the elements of the list's own section.
  if (g_TrailFrames.m_pHead) state.Add(g_TrailFrames.m_pHead->m_matOld);
  state.Add(g_App.m_nFrame).Add(g_App.m_vEye).Add(g_App.m_vAt).Add(g_App.m_matBillboard);
  state.Add(g_AvgText.m_nNowCnt).Add(g_AvgText.m_nAvpMove).Add(g_AvgText.m_nAlpha);
  state.Add(g_AvgText.m_fLeftX).Add(g_AvgText.m_fRightX);
  state.Add(g_Slot5Start).Add(g_Slot5End).Add(g_AiEnabled).Add(g_BattleYaw).Add(g_BattlePitch);
  state.Add(g_BattleShiftLatch);
  state.Add(g_BattleStep).Add(g_BattleFov).Add(g_CameraMode).Add(g_FreeCamera).Add(g_Camera.m_matWorld);
  state.Add(g_TitleFov).Add(g_TitleFreeCamera).Add(g_TitleYaw).Add(g_TitlePitch);
  state.Add(g_SettingFreeCamera).Add(g_SettingYaw).Add(g_SettingPitch);

  char head[192];
  snprintf(head, sizeof head, "%s mode=%d fade=%d/%.3f rand=%08x state=%016llx", StepName(pfnRan), s.m_nMode,
           g_App.m_nFadeState, g_Fade.m_fAlpha, (unsigned)StateDigestRandState(), state.Get());
  std::string line = head;
  AddList(&line, "fighters", g_FighterList, AddFighter);
  AddList(&line, "demo", g_SettingFighterList, AddFighter);
  AddList(&line, "particles", g_ParticleList, AddParticle);
  AddList(&line, "bullets", g_BulletList, AddBullet);
  AddList(&line, "lasers", g_LaserList, AddLaser);
  AddList(&line, "enemies", g_EnemyList, AddEnemy);
  AddList(&line, "trail", g_TrailFrames, AddTrailFrame);
  AddList(&line, "title", g_TitleSprites, AddSprite);
  AddList(&line, "setting", g_SettingSprites, AddSprite);
  AddFight(&line);
  return line;
}

void WriteFrameDigest(SceneProc pfnRan) {
  if (StateDigestEnabled()) StateDigestLine(DigestLine(pfnRan).c_str());
}
