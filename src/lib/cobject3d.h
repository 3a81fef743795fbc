// The base of every placed object: a world matrix edited by the transform
// and orientation methods, the matrix last applied to the device, and the
// static mesh its default Draw renders. Row vectors (v' = v x M): rows 1 to 3
// are the object's X, Y and Z axes in world space, row 4 its position; the
// object faces along its Z axis. Angles are in degrees.
#pragma once

#include <windows.h>
#include <d3dx9.h>

class CStaticMesh;

class alignas(16) CObject3D {
 public:
  CObject3D();

  virtual void SetWorld(IDirect3DDevice9* pDevice);
  virtual void SetWorldWithParent(IDirect3DDevice9* pDevice, const D3DXMATRIX* pParent);
  virtual void Draw(IDirect3DDevice9* pDevice);

  void SetIdentity();
  // Pre (M := X x M): in the object's own axes. Post (M := M x X): about the
  // world axes through the world origin.
  void Translate(float x, float y, float z);
  void TranslateWorld(float x, float y, float z);
  void AddTranslation(const D3DXMATRIX* m);
  void Scale(float x, float y, float z);
  void PreRotateY(float fDegrees);
  void RotateX(float fDegrees);
  void RotateY(float fDegrees);
  void RotateZ(float fDegrees);
  D3DXVECTOR3* GetPosition(D3DXVECTOR3* pOut);
  CObject3D* CopyFrom(const CObject3D* pOther);
  void StoreOldMatrix();
  void SetDirection(const D3DXVECTOR3* pDir, const D3DXVECTOR3* pUp);
  void TurnToward(const D3DXVECTOR3* pTarget, float fMaxDegrees, float fCosLimit);
  void LookAt(const D3DXVECTOR3* pTarget, const D3DXVECTOR3* pUp);
  void FacePoint(const D3DXVECTOR3* pTarget, const D3DXVECTOR3* pUp);
  void TurnToDirection(const D3DXVECTOR3* pDir);
  void TurnToDirectionLimited(const D3DXVECTOR3* pDir, float fMaxDegrees);

  D3DXMATRIXA16 m_matWorld;
  D3DXMATRIX m_matOld;
  CStaticMesh* m_pMesh;  // not owned
};

// The view camera, placed like any object: position = eye, Z = looking
// direction, Y = up.
class CCamera : public CObject3D {
 public:
  CCamera();
  void SetWorld(IDirect3DDevice9* pDevice) override;

  D3DXMATRIX m_matView;
};

// A stage prop with a spin angle (degrees).
class CStageObject : public CObject3D {
 public:
  CStageObject();
  void SetAngle(float fAngle) { m_fAngle = fAngle; }
  float GetAngle() { return m_fAngle; }

  float m_fAngle;
};

class CVectorObject : public CObject3D {
 public:
  CVectorObject();

  D3DXVECTOR3 m_vVector;
};

extern CCamera g_Camera;
