// A bullet, beam, emitter, aura or effect flash of the battle: a quad in
// CBulletList that carries its own behaviour as a procedure pointer. The
// spawners fill it and install the procedure; CBulletManager runs the passes.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cquad.h"

class CBullet;
class CGameState;

// Called once per frame in the update pass; nonzero frees the bullet at once.
typedef int (*BulletProc)(CBullet* pBullet);

class CBullet : public CQuad {
 public:
  CBullet();

  // As the object's, and marks the bullet placed: until its first SetWorld
  // m_matOld is the constructor's identity, not a place it has been.
  void SetWorld(IDirect3DDevice9* pDevice) override;
  void PreRotateX(float fDegrees);
  // Culling off for the quad itself: bullets are seen from both sides.
  void DrawQuad(IDirect3DDevice9* pDevice);
  // 1 when the position last applied to the device lies farther than r from
  // the world origin; m_matOld's position is then pulled in toward the
  // origin at height 0 (the next SetWorld overwrites it).
  int ClampToRadius(float r);
  void SetOldPosition(const D3DXMATRIX& mat) {
    m_matOld._41 = mat._41;
    m_matOld._42 = mat._42;
    m_matOld._43 = mat._43;
  }

  int GetCount() { return m_nCount; }
  CBullet* SetCount(int n) {
    m_nCount = n;
    return this;
  }
  CBullet* AddCount() {
    m_nCount++;
    return this;
  }
  int GetLife() { return m_nLife; }
  CBullet* SetLife(int n) {
    m_nLife = n;
    return this;
  }
  float GetRate() { return m_fRate; }
  CBullet* SetRate(float f) {
    m_fRate = f;
    return this;
  }
  int GetDamage() { return m_nDamage; }
  CBullet* SetDamage(int n) {
    m_nDamage = n;
    return this;
  }
  float GetSize() { return m_fSize; }
  CBullet* SetSize(float f) {
    m_fSize = f;
    return this;
  }
  float GetLength() { return m_fLength; }
  CBullet* SetLength(float f) {
    m_fLength = f;
    return this;
  }
  float GetMaxSize() { return m_fMaxSize; }
  CBullet* SetMaxSize(float f) {
    m_fMaxSize = f;
    return this;
  }
  float GetHitRadius() { return m_fHitRadius; }
  CBullet* SetHitRadius(float f) {
    m_fHitRadius = f;
    return this;
  }
  D3DXVECTOR3* GetSpeed(D3DXVECTOR3* pOut) {
    *pOut = m_vSpeed;
    return pOut;
  }
  CBullet* SetSpeed(float x, float y, float z) {
    m_vSpeed = D3DXVECTOR3(x, y, z);
    return this;
  }
  CBullet* SetSpeedZ(float z) {
    m_vSpeed.z = z;
    return this;
  }
  D3DXVECTOR3* GetAccel(D3DXVECTOR3* pOut) {
    *pOut = m_vAccel;
    return pOut;
  }
  CBullet* SetAccel(float x, float y, float z) {
    m_vAccel = D3DXVECTOR3(x, y, z);
    return this;
  }
  D3DXVECTOR3* GetMinSpeed(D3DXVECTOR3* pOut) {
    *pOut = m_vMinSpeed;
    return pOut;
  }
  CBullet* SetMinSpeed(float x, float y, float z) {
    m_vMinSpeed = D3DXVECTOR3(x, y, z);
    return this;
  }
  D3DXVECTOR3* GetTarget(D3DXVECTOR3* pOut) {
    *pOut = m_vTarget;
    return pOut;
  }
  CBullet* SetTarget(float x, float y, float z) {
    m_vTarget = D3DXVECTOR3(x, y, z);
    return this;
  }
  int GetTeam() { return m_nTeam; }
  CBullet* SetTeam(int n) {
    m_nTeam = n;
    return this;
  }
  int GetStep() { return m_nStep; }
  CBullet* AddStep() {
    m_nStep++;
    return this;
  }
  float GetAngX() { return m_fAngX; }
  CBullet* SetAngX(float f) {
    m_fAngX = f;
    return this;
  }
  float GetAngY() { return m_fAngY; }
  CBullet* SetAngY(float f) {
    m_fAngY = f;
    return this;
  }
  float GetAngZ() { return m_fAngZ; }
  CBullet* SetAngZ(float f) {
    m_fAngZ = f;
    return this;
  }
  D3DXVECTOR2* GetRange(D3DXVECTOR2* pOut) {
    *pOut = m_vRange;
    return pOut;
  }
  CBullet* SetRange(float x, float y) {
    m_vRange = D3DXVECTOR2(x, y);
    return this;
  }
  int GetBlend() { return m_nBlend; }
  CBullet* SetBlend(int n) {
    m_nBlend = n;
    return this;
  }
  int GetHitCheck() { return m_bHitCheck; }
  CBullet* SetHitCheck(int b) {
    m_bHitCheck = b;
    return this;
  }
  int GetFrameSpan() { return m_nFrameSpan; }
  CBullet* SetFrameSpan(int n) {
    m_nFrameSpan = n;
    return this;
  }
  int GetBillboard() { return m_bBillboard; }
  CBullet* SetBillboard(int b) {
    m_bBillboard = b;
    return this;
  }
  int GetAlpha() { return m_nAlpha; }
  CBullet* SetAlpha(int n) {
    m_nAlpha = n;
    return this;
  }
  int GetLine() { return m_bLine; }
  CBullet* SetLine(int b) {
    m_bLine = b;
    return this;
  }

  int m_nCount = 0;  // frames lived, as the procedure counts them
  int m_nLife = 0;
  float m_fRate = 0.0f;  // growth per frame of a beam
  int m_nDamage;
  float m_fSize = 0.0f;
  // A length unlike m_fSize makes the hit test treat the bullet as a line.
  float m_fLength;
  // Set by the creator of a beam, once: the hit test takes the bullet as a
  // line from then on, whatever its growing size and length happen to be.
  int m_bLine = 0;
  // 1 once SetWorld has applied the bullet: m_matOld then holds a placement,
  // which the hit test's line points are taken from.
  int m_bPlaced = 0;
  float m_fMaxSize = 0.0f;
  float m_fHitRadius;
  D3DXVECTOR3 m_vSpeed{0.0f, 0.0f, 0.0f};  // per frame, in the bullet's own axes
  D3DXVECTOR3 m_vAccel{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vMinSpeed{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vTarget{0.0f, 0.0f, 0.0f};  // world point to turn to
  int m_nTeam = 0;                          // 0 the player's side
  int m_nStep = 0;
  float m_fAngX;  // degrees; meaning set by the procedure
  float m_fAngY;
  float m_fAngZ;
  // x: farthest distance from the origin; x and y: off-screen margins (pixels).
  D3DXVECTOR2 m_vRange;
  int m_nBlend = 0;  // 0 alpha, 1 additive, other values not drawn
  int m_bHitCheck;
  int m_nFrameSpan;  // frames per UV cell, 0 none
  int m_bBillboard;

  DWORD m_uKey = 0;
  CBullet* m_pNext = nullptr;
  CBullet* m_pPrev = nullptr;
  BulletProc m_pfnUpdate = nullptr;
  CGameState* m_pOwner = nullptr;
};
