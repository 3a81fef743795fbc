// The sound manager: numbered slots of sound effects and music, played in
// volume groups.
//
// Until the DirectSound layer exists this keeps only the interface and the
// group volumes: every load fails and every play is silent.
#pragma once

#include <windows.h>

enum SoundSlot {
  SE_DECIDE = 0,
  SE_CANCEL = 1,
  SE_OTO036 = 2,
  SE_SHOT1 = 3,
  SE_SHOT2 = 4,
  SE_SHOT3 = 5,
  SE_SHOT4 = 6,
  SE_SHOT5 = 7,
  SE_SHOT6 = 8,
  SE_SHOT7 = 9,
  SE_HIT1 = 10,
  SE_HIT2 = 11,
  SE_HIT3 = 12,
  SE_BOMB1 = 13,
  SE_BOMB2 = 14,
  SE_BOMB3 = 15,
  SE_BOMB4 = 16,
  SE_DAMAGE1 = 17,
  SE_WARNING = 18,
  SE_WING = 19,
  BGM_INSANE_BANQUET = 99,
  BGM_SE048 = 100,
  BGM_JAZZY = 101,
};

enum VolumeGroup {
  VOLGROUP_SE = 0,
  VOLGROUP_TITLE_MUSIC = 2,
  VOLGROUP_MUSIC = 3,
  VOLGROUP_WEAPON = 9,
};

enum {
  SOUND_SLOTS = 5200,
  SOUND_COPIES = 20,
  VOLUME_GROUPS = 10,
};

class CDirectSound {
 public:
  int Init(HWND hWnd);
  int LoadWave(const char* pszFile, int bUse3D, int nSlot);
  int LoadOgg(const char* pszFile, int bUse3D, int nSlot);
  void Play(int nSlot, int nGroup, int bLoop);
  void Stop(int nSlot);
  void StopAll();
  void SetGroupVolume(int nGroup, LONG lVolume);

  HWND m_hWnd;
  LONG m_lGroupVolume[VOLUME_GROUPS];
};

extern CDirectSound g_Sound;
