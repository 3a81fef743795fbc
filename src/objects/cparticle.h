// Effect particles: quads with a behaviour procedure and a group number,
// all kept in g_ParticleList. Each scene updates and draws the groups it
// wants, at the points of its frame where it wants them.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"
#include "objects/cquad.h"

class CGameState;
class CParticle;

// A particle's behaviour, called once per frame while its group is
// updated; a nonzero result removes the particle.
typedef int (*ParticleProc)(CParticle* pParticle);

enum ParticleGroup {
  PGROUP_MAIN = 0,
  PGROUP_SUB = 1,
  PGROUP_NOCULL = 3,  // drawn with culling off
  PGROUP_BANNER = 18,
};

enum ParticleBlend {
  PBLEND_ALPHA = 0,
  PBLEND_ADD = 1,
  PBLEND_INVERT = 2,  // any other value is not drawn
};

class CParticle : public CQuad {
 public:
  CParticle();

  // The passes work only on their arguments; the scenes call them on the
  // game state's embedded particle.
  void UpdateList(CParticleList* pList, int nGroup);
  void DrawList(CParticleList* pList, int nGroup);
  void ClearList(CParticleList* pList);
  // The standing particles of the current scene; the matrix is not read.
  // Defined with the scene-effect presets.
  void SpawnSceneEffects(CParticleList* pList, D3DXMATRIX mat, CGameState* pOwner, int nSet);

  void SetAngle(float f) { m_fAngle = f; }
  float GetAngle() { return m_fAngle; }
  void SetCount(int n) { m_nCount = n; }
  int GetCount() { return m_nCount; }
  void AddCount() { m_nCount++; }
  void SetSize(float f) { m_fSize = f; }
  float GetSize() { return m_fSize; }
  void SetUvAnime(int b) { m_bUvAnime = b; }
  int GetUvAnime() { return m_bUvAnime; }
  int GetAnimeWait() { return m_nAnimeWait; }
  void SetBlend(int n) { m_nBlend = n; }
  int GetBlend() { return m_nBlend; }
  void SetBillboard(int b) { m_bBillboard = b; }
  int GetBillboard() { return m_bBillboard; }
  void SetNoZ(int b) { m_bNoZ = b; }
  int GetNoZ() { return m_bNoZ; }
  void SetMove(float x, float y, float z) { m_vMove = D3DXVECTOR3(x, y, z); }
  D3DXVECTOR3* GetMove(D3DXVECTOR3* pOut) {
    *pOut = m_vMove;
    return pOut;
  }
  void SetGroup(int n) { m_nGroup = n; }
  int GetGroup() { return m_nGroup; }
  void SetLife(int n) { m_nLife = n; }
  int GetLife() { return m_nLife; }

  float m_fAngle;  // degrees
  int m_nCount;
  float m_fSize;
  int m_bUvAnime;
  int m_nAnimeWait;  // frames per UV cell
  int m_nBlend;      // ParticleBlend
  int m_bBillboard;
  int m_bNoZ;
  D3DXVECTOR3 m_vMove;
  int m_nGroup;  // ParticleGroup
  int m_nLife;
  DWORD m_uKey;
  CParticle* m_pNext;
  CParticle* m_pPrev;
  ParticleProc m_pfnUpdate;
  CGameState* m_pOwner;
};

extern CParticleList g_ParticleList;
