#include "lib/cdirectsound.h"

int CDirectSound::Init(HWND hWnd) {
  m_hWnd = hWnd;
  return 1;
}

int CDirectSound::LoadWave(const char* /*pszFile*/, int /*bUse3D*/, int /*nSlot*/) { return 0; }

int CDirectSound::LoadOgg(const char* /*pszFile*/, int /*bUse3D*/, int /*nSlot*/) { return 0; }

void CDirectSound::Play(int /*nSlot*/, int /*nGroup*/, int /*bLoop*/) {}

void CDirectSound::Stop(int /*nSlot*/) {}

void CDirectSound::StopAll() {}

void CDirectSound::SetGroupVolume(int nGroup, LONG lVolume) {
  if (nGroup >= 0 && nGroup < VOLUME_GROUPS) m_lGroupVolume[nGroup] = lVolume;
}
