#include "lib/canimmodel.h"

#include "lib/saferelease.h"

CAnimModel::CAnimModel()
    : m_pSkinMesh(nullptr),
      m_pAnimController(nullptr),
      m_dwCurTrack(0),
      m_dwOldTrack(0),
      m_nAnimation(0),
      m_nOldAnimation(0),
      m_bActive(0) {}

CAnimModel::~CAnimModel() { ReleaseController(); }

int CAnimModel::SetSkinMesh(CSkinMesh* pSkinMesh) {
  // A second attach must not leak the first controller.
  ReleaseController();
  m_pSkinMesh = pSkinMesh;
  ID3DXAnimationController* source = pSkinMesh ? pSkinMesh->m_pAnimController : nullptr;
  // A model that failed to load, or has no animation, gives nothing to
  // clone; the scenes use such an object all the same, so it stays inert.
  if (!pSkinMesh || !pSkinMesh->m_pFrameRoot || !source ||
      FAILED(source->CloneAnimationController(source->GetMaxNumAnimationOutputs(),
                                              source->GetMaxNumAnimationSets(), source->GetMaxNumTracks(),
                                              source->GetMaxNumEvents(), &m_pAnimController))) {
    m_pSkinMesh = nullptr;
    m_pAnimController = nullptr;
    return 0;
  }
  const UINT tracks = m_pAnimController->GetMaxNumTracks();
  for (UINT i = 0; i < tracks; ++i) m_pAnimController->SetTrackEnable(i, FALSE);
  return 1;
}

void CAnimModel::ReleaseController() {
  if (!m_pAnimController) return;
  // The mesh may hold it as the controller to clone next.
  if (m_pSkinMesh) m_pSkinMesh->ForgetController(m_pAnimController);
  SafeRelease(m_pAnimController);
}

void CAnimModel::SetAnimation(int nSet, DWORD dwTrack) {
  m_nOldAnimation = m_nAnimation;
  m_nAnimation = nSet;
  if (!m_pAnimController) return;
  LPD3DXANIMATIONSET lpAS = nullptr;
  if (SUCCEEDED(m_pAnimController->GetAnimationSet(static_cast<UINT>(nSet), &lpAS))) {
    m_pAnimController->SetTrackAnimationSet(dwTrack, lpAS);
    lpAS->Release();
  }
  m_pAnimController->SetTrackPosition(m_dwCurTrack, 0.0);
}

void CAnimModel::CrossFade(int nSet, float fStart, float fDuration, float fSpeed, float fWeight) {
  m_dwOldTrack = m_dwCurTrack;
  m_dwCurTrack = m_dwCurTrack + 1 == 2 ? 0 : m_dwCurTrack + 1;
  SetAnimation(nSet, m_dwCurTrack);
  if (!m_pAnimController) return;
  const float fEnd = fStart + fDuration;
  m_pAnimController->KeyTrackEnable(m_dwOldTrack, FALSE, fEnd);
  m_pAnimController->KeyTrackSpeed(m_dwOldTrack, 0.0f, fStart, fDuration, D3DXTRANSITION_LINEAR);
  m_pAnimController->KeyTrackWeight(m_dwOldTrack, 0.0f, fStart, fDuration, D3DXTRANSITION_LINEAR);
  m_pAnimController->SetTrackEnable(m_dwCurTrack, TRUE);
  m_pAnimController->KeyTrackSpeed(m_dwCurTrack, fSpeed, fStart, fDuration, D3DXTRANSITION_LINEAR);
  m_pAnimController->KeyTrackWeight(m_dwCurTrack, fWeight, fStart, fDuration, D3DXTRANSITION_LINEAR);
}

void CAnimModel::ChangeAnimation(int nSet, float fStart, float fDuration) {
  CrossFade(nSet, fStart, fDuration, 1.0f, 1.0f);
}

void CAnimModel::ChangeAnimationSpeed(int nSet, float fStart, float fDuration, float fSpeed) {
  CrossFade(nSet, fStart, fDuration, fSpeed, fSpeed);
}

void CAnimModel::UpdateFrames() {
  if (m_pSkinMesh) m_pSkinMesh->UpdateMatrices(&m_matWorld);
}

void CAnimModel::Draw(IDirect3DDevice9* pDevice) {
  if (m_pSkinMesh) m_pSkinMesh->Draw(pDevice);
}

void CAnimModel::Render(IDirect3DDevice9* pDevice, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
                        const D3DXMATRIX* pProj, const D3DXVECTOR4* pLightDir) {
  if (!m_pSkinMesh) return;
  m_pSkinMesh->Render(pDevice, pWorld, pView, pProj, pLightDir);
  // Recorded without a reference, as the clone source for the next object
  // that attaches this mesh.
  if (m_pAnimController) m_pSkinMesh->m_pAnimController = m_pAnimController;
}
