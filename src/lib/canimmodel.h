// A placed object that shows a shared skinned mesh with an animation state
// of its own: its own clone of the mesh's controller, whose two tracks
// cross-fade between animation sets. Before drawing, the object poses the
// shared frame tree with its controller and world matrix.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "lib/cobject3d.h"
#include "lib/cskinmesh.h"

class CAnimModel : public CObject3D {
 public:
  CAnimModel();
  virtual ~CAnimModel();
  CAnimModel(const CAnimModel&) = delete;
  CAnimModel& operator=(const CAnimModel&) = delete;

  // 1 with the mesh attached and its controller cloned (every track off);
  // 0, with neither, for a mesh without a frame tree or a controller.
  int SetSkinMesh(CSkinMesh* pSkinMesh);
  void ReleaseController();
  void SetAnimation(int nSet, DWORD dwTrack);
  // Cross-fades to the set over fDuration seconds from fStart (controller
  // time), at full speed or at fSpeed (which the weight takes too).
  void ChangeAnimation(int nSet, float fStart, float fDuration);
  void ChangeAnimationSpeed(int nSet, float fStart, float fDuration, float fSpeed);
  void UpdateFrames();
  void Draw(IDirect3DDevice9* pDevice) override;
  void Render(IDirect3DDevice9* pDevice, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
              const D3DXMATRIX* pProj, const D3DXVECTOR4* pLightDir);

  CSkinMesh* m_pSkinMesh;                       // shared, not owned
  ID3DXAnimationController* m_pAnimController;  // owned
  DWORD m_dwCurTrack;
  DWORD m_dwOldTrack;
  int m_nAnimation;
  int m_nOldAnimation;
  int m_bActive;

 private:
  void CrossFade(int nSet, float fStart, float fDuration, float fSpeed, float fWeight);
};
