// The sound unit: the WAV file reader and the sound manager.
//
// CWaveFile reads the samples of a RIFF "WAVE" file (from disk, from a
// resource, or from a block of memory) through the mmio functions.
// CDirectSound owns the DirectSound device and every sound of the game:
// numbered slots of 20 buffer copies sharing one sample buffer, played in
// volume groups. Effects load from WAV files, music from Ogg Vorbis files
// decoded whole at load time.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

// ---------------------------------------------------------------- WAV reader

enum {
  WAVEFILE_READ = 1,
  WAVEFILE_WRITE = 2,
};

class CWaveFile {
 public:
  CWaveFile();
  ~CWaveFile();

  HRESULT Open(LPCSTR strFileName, WAVEFORMATEX* pwfx, DWORD dwFlags);
  HRESULT OpenFromMemory(BYTE* pbData, ULONG ulDataSize, WAVEFORMATEX* pwfx, DWORD dwFlags);
  HRESULT ReadMMIO();
  HRESULT ResetFile();
  HRESULT Read(BYTE* pBuffer, DWORD dwSizeToRead, DWORD* pdwSizeRead);
  DWORD GetSize();
  WAVEFORMATEX* GetFormat();
  HRESULT Close();
  HRESULT WriteMMIO(WAVEFORMATEX* pwfxDest);
  HRESULT Write(BYTE* pbSrcData, UINT nSizeToWrite, UINT* pnSizeWrote);

  WAVEFORMATEX* m_pwfx;  // owned unless reading from memory
  HMMIO m_hFile;
  MMCKINFO m_ckChunk;  // the "data" chunk when reading; cksize counts the bytes left
  MMCKINFO m_ckForm;   // the "RIFF" form
  DWORD m_dwDataSize;
  MMIOINFO m_mmioInfo;  // buffer state of the write path
  int m_nMode;
  int m_bFromMemory;
  BYTE* m_pMemStart;
  BYTE* m_pMemCursor;
  int m_nMemSize;
  BYTE* m_pResourceCopy;
  // The file the traces name: the path Open was given, behind the directory
  // that was current then.
  char m_szFileName[MAX_PATH];

  // A failed step to the debugger output, naming the file and the call.
  HRESULT Trace(const char* pszSource, DWORD dwLine, const char* pszCall, HRESULT hr) const;
};

// ---------------------------------------------------------------- sound manager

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

// The copy that a 3-D play used.
struct SoundCopy {
  IDirectSoundBuffer8* pBuffer;
  IDirectSound3DBuffer8* p3DBuffer;
};

class CDirectSound {
 public:
  CDirectSound();
  ~CDirectSound();

  int Init(HWND hWnd);
  int LoadWave(const char* pszFile, int bUse3D, int nSlot);
  int LoadOgg(const char* pszFile, int bUse3D, int nSlot);
  void Play(int nSlot, int nGroup, int bLoop);
  void Play3D(int nSlot, float x, float y, float z, int nGroup, int bLoop, SoundCopy* pCopy);
  void Play3DIfIdle(int nSlot, float x, float y, float z, int nGroup, int bLoop, SoundCopy* pCopy);
  int IsPlaying(IDirectSoundBuffer8* pBuffer);
  void Set3DDistances(int nSlot, float fMin, float fMax);
  void Stop(int nSlot);
  void StopAll();
  void SetGroupVolume(int nGroup, LONG lVolume);
  void ReleaseSlot(int nSlot);
  void ReleaseAll();
  void Shutdown();
  int ShowError(HWND hWnd, const char* pszText);

  HWND m_hWnd;
  IDirectSound8* m_pDS;
  IDirectSoundBuffer* m_pPrimary;
  IDirectSound3DBuffer8* m_p3DBuffer[SOUND_SLOTS][SOUND_COPIES];
  IDirectSoundBuffer8* m_pBuffer[SOUND_SLOTS][SOUND_COPIES];
  int m_nNextCopy[SOUND_SLOTS];
  int m_nCopyGroup[SOUND_SLOTS][SOUND_COPIES];
  LONG m_lGroupVolume[VOLUME_GROUPS];
  IDirectSound3DListener8* m_pListener;
  BYTE* m_pDecoded[SOUND_SLOTS];

 private:
  int MakeBuffers(CWaveFile* pWave, DWORD dwSize, int bUse3D, int nSlot, int bMusic);
  void PlayCopy(int nSlot, int nCopy, int nGroup, int bLoop, DWORD dwPriority);
};

extern CDirectSound g_Sound;
