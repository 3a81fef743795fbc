#include "lib/cdirectsound.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <dxerr.h>
#include <wincrt.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <new>

namespace {

void FreeFormat(WAVEFORMATEX*& pwfx) {
  delete[] reinterpret_cast<CHAR*>(pwfx);
  pwfx = NULL;
}

void PutWord(BYTE* p, DWORD v) {
  p[0] = (BYTE)(v & 0xFF);
  p[1] = (BYTE)((v >> 8) & 0xFF);
}

void PutDword(BYTE* p, DWORD v) {
  PutWord(p, v & 0xFFFF);
  PutWord(p + 2, v >> 16);
}

// The decoded tune is a WAV image: this header, then the PCM.
const DWORD kOggHeaderSize = 46;

}  // namespace

// Every trace of the reader names the file it concerns, so DXTRACE_ERR here
// goes through CWaveFile::Trace, which puts the file before the call's name.
#undef DXTRACE_ERR
#define DXTRACE_ERR(str, hr) Trace(__FILE__, (DWORD)__LINE__, str, hr)

// ================================================================ CWaveFile

CWaveFile::CWaveFile()
    : m_pwfx(NULL),
      m_hFile(NULL),
      m_ckChunk(),
      m_ckForm(),
      m_dwDataSize(0),
      m_mmioInfo(),
      m_nMode(0),
      m_bFromMemory(0),
      m_pMemStart(NULL),
      m_pMemCursor(NULL),
      m_nMemSize(0),
      m_pResourceCopy(NULL),
      m_szFileName() {}

HRESULT CWaveFile::Trace(const char* pszSource, DWORD dwLine, const char* pszCall, HRESULT hr) const {
  char szMsg[MAX_PATH + 64];
  snprintf(szMsg, sizeof szMsg, "%s: %s", m_szFileName[0] != '\0' ? m_szFileName : "(memory)", pszCall);
  return DXTraceA(pszSource, dwLine, hr, szMsg, FALSE);
}

CWaveFile::~CWaveFile() {
  Close();
  if (!m_bFromMemory) FreeFormat(m_pwfx);
}

HRESULT CWaveFile::Open(LPCSTR strFileName, WAVEFORMATEX* pwfx, DWORD dwFlags) {
  HRESULT hr;
  m_nMode = (int)dwFlags;
  m_bFromMemory = 0;
  if (strFileName == NULL) return E_INVALIDARG;
  FreeFormat(m_pwfx);
  // A relative name is read below the current directory, so the traces say
  // which one.
  const BOOL bAbsolute = strFileName[0] == '/' || strFileName[0] == '\\';
  const DWORD dwDir = bAbsolute ? 0 : GetCurrentDirectoryA(MAX_PATH, m_szFileName);
  if (dwDir == 0 || dwDir >= MAX_PATH) {
    snprintf(m_szFileName, sizeof m_szFileName, "%s", strFileName);
  } else {
    snprintf(m_szFileName + dwDir, sizeof m_szFileName - dwDir, "/%s", strFileName);
  }

  if (m_nMode == WAVEFILE_READ) {
    m_hFile = mmioOpenA((LPSTR)strFileName, NULL, MMIO_ALLOCBUF | MMIO_READ);
    if (m_hFile == NULL) {
      // No such file: a sound resource of that name, read from memory.
      HRSRC hResInfo = FindResourceA(NULL, strFileName, "WAVE");
      if (hResInfo == NULL) hResInfo = FindResourceA(NULL, strFileName, "WAV");
      if (hResInfo == NULL) return DXTRACE_ERR("FindResource", E_FAIL);
      HGLOBAL hResData = LoadResource(NULL, hResInfo);
      if (hResData == NULL) return DXTRACE_ERR("LoadResource", E_FAIL);
      DWORD dwSize = SizeofResource(NULL, hResInfo);
      if (dwSize == 0) return DXTRACE_ERR("SizeofResource", E_FAIL);
      VOID* pvRes = LockResource(hResData);
      if (pvRes == NULL) return DXTRACE_ERR("LockResource", E_FAIL);
      m_pResourceCopy = new (std::nothrow) BYTE[dwSize];
      if (m_pResourceCopy == NULL) return DXTRACE_ERR("new", E_FAIL);
      memcpy(m_pResourceCopy, pvRes, dwSize);

      MMIOINFO mmioInfo;
      memset(&mmioInfo, 0, sizeof mmioInfo);
      mmioInfo.fccIOProc = FOURCC_MEM;
      mmioInfo.cchBuffer = (LONG)dwSize;
      mmioInfo.pchBuffer = (CHAR*)m_pResourceCopy;
      m_hFile = mmioOpenA(NULL, &mmioInfo, MMIO_ALLOCBUF | MMIO_READ);
      if (m_hFile == NULL) return DXTRACE_ERR("mmioOpen", E_FAIL);
    }

    if (FAILED(hr = ReadMMIO())) {
      mmioClose(m_hFile, 0);
      m_hFile = NULL;
      return DXTRACE_ERR("ReadMMIO", hr);
    }
    if (FAILED(hr = ResetFile())) return DXTRACE_ERR("ResetFile", hr);
    m_dwDataSize = m_ckChunk.cksize;
  } else {
    if (pwfx == NULL) return E_INVALIDARG;
    m_hFile = mmioOpenA((LPSTR)strFileName, NULL, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    if (m_hFile == NULL) return DXTRACE_ERR("mmioOpen", E_FAIL);
    if (FAILED(hr = WriteMMIO(pwfx))) {
      mmioClose(m_hFile, 0);
      m_hFile = NULL;
      return DXTRACE_ERR("WriteMMIO", hr);
    }
    if (FAILED(hr = ResetFile())) return DXTRACE_ERR("ResetFile", hr);
  }
  return S_OK;
}

HRESULT CWaveFile::OpenFromMemory(BYTE* pbData, ULONG ulDataSize, WAVEFORMATEX* pwfx, DWORD dwFlags) {
  m_szFileName[0] = '\0';
  m_pwfx = pwfx;
  m_nMemSize = (int)ulDataSize;
  m_pMemStart = pbData;
  m_pMemCursor = m_pMemStart;
  m_bFromMemory = 1;
  if (dwFlags != WAVEFILE_READ) return E_NOTIMPL;
  return S_OK;
}

HRESULT CWaveFile::ReadMMIO() {
  MMCKINFO ckIn;
  PCMWAVEFORMAT pcmWaveFormat;
  memset(&ckIn, 0, sizeof ckIn);
  m_pwfx = NULL;

  if (mmioDescend(m_hFile, &m_ckForm, NULL, 0) != 0) return DXTRACE_ERR("mmioDescend", E_FAIL);
  if (m_ckForm.ckid != FOURCC_RIFF || m_ckForm.fccType != mmioFOURCC('W', 'A', 'V', 'E')) {
    return DXTRACE_ERR("mmioFOURCC", E_FAIL);
  }

  ckIn.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(m_hFile, &ckIn, &m_ckForm, MMIO_FINDCHUNK) != 0) return DXTRACE_ERR("mmioDescend", E_FAIL);
  if (ckIn.cksize < (DWORD)sizeof(PCMWAVEFORMAT)) return DXTRACE_ERR("sizeof(PCMWAVEFORMAT)", E_FAIL);
  if (mmioRead(m_hFile, (HPSTR)&pcmWaveFormat, sizeof(pcmWaveFormat)) != (LONG)sizeof(pcmWaveFormat)) {
    return DXTRACE_ERR("mmioRead", E_FAIL);
  }

  if (pcmWaveFormat.wf.wFormatTag == WAVE_FORMAT_PCM) {
    m_pwfx = reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) CHAR[sizeof(WAVEFORMATEX)]);
    if (m_pwfx == NULL) return DXTRACE_ERR("m_pwfx", E_FAIL);
    memcpy(m_pwfx, &pcmWaveFormat, sizeof(pcmWaveFormat));
    m_pwfx->cbSize = 0;
  } else {
    // The extra bytes, and their count, only as far as the chunk holds them:
    // a 16-byte chunk has none.
    WORD cbExtraBytes = 0;
    if (ckIn.cksize >= (DWORD)sizeof(WAVEFORMATEX)) {
      if (mmioRead(m_hFile, (CHAR*)&cbExtraBytes, sizeof(WORD)) != (LONG)sizeof(WORD)) {
        return DXTRACE_ERR("mmioRead", E_FAIL);
      }
      if (cbExtraBytes > ckIn.cksize - (DWORD)sizeof(WAVEFORMATEX)) return DXTRACE_ERR("mmioRead", E_FAIL);
    }
    m_pwfx = reinterpret_cast<WAVEFORMATEX*>(new (std::nothrow) CHAR[sizeof(WAVEFORMATEX) + cbExtraBytes]);
    if (m_pwfx == NULL) return DXTRACE_ERR("new", E_FAIL);
    memcpy(m_pwfx, &pcmWaveFormat, sizeof(pcmWaveFormat));
    m_pwfx->cbSize = cbExtraBytes;
    if (mmioRead(m_hFile, (CHAR*)m_pwfx + sizeof(WAVEFORMATEX), cbExtraBytes) != (LONG)cbExtraBytes) {
      FreeFormat(m_pwfx);
      return DXTRACE_ERR("mmioRead", E_FAIL);
    }
  }

  if (mmioAscend(m_hFile, &ckIn, 0) != 0) {
    FreeFormat(m_pwfx);
    return DXTRACE_ERR("mmioAscend", E_FAIL);
  }
  return S_OK;
}

HRESULT CWaveFile::ResetFile() {
  if (m_bFromMemory) {
    m_pMemCursor = m_pMemStart;
    return S_OK;
  }
  if (m_hFile == NULL) return CO_E_NOTINITIALIZED;

  if (m_nMode == WAVEFILE_READ) {
    // Just behind the form type, to search the form for "data" again.
    if (mmioSeek(m_hFile, (LONG)(m_ckForm.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1) {
      return DXTRACE_ERR("mmioSeek", E_FAIL);
    }
    m_ckChunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(m_hFile, &m_ckChunk, &m_ckForm, MMIO_FINDCHUNK) != 0) {
      return DXTRACE_ERR("mmioDescend", E_FAIL);
    }
    // A data chunk that claims more than the file holds has only the bytes
    // that are there: a file cut short loads what it holds.
    const LONG lEnd = mmioSeek(m_hFile, 0, SEEK_END);
    if (lEnd == -1 || mmioSeek(m_hFile, (LONG)m_ckChunk.dwDataOffset, SEEK_SET) == -1) {
      return DXTRACE_ERR("mmioSeek", E_FAIL);
    }
    const DWORD dwHeld = (DWORD)lEnd > m_ckChunk.dwDataOffset ? (DWORD)lEnd - m_ckChunk.dwDataOffset : 0;
    if (m_ckChunk.cksize > dwHeld) m_ckChunk.cksize = dwHeld;
  } else {
    m_ckChunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    m_ckChunk.cksize = 0;
    if (mmioCreateChunk(m_hFile, &m_ckChunk, 0) != 0) return DXTRACE_ERR("mmioCreateChunk", E_FAIL);
    if (mmioGetInfo(m_hFile, &m_mmioInfo, 0) != 0) return DXTRACE_ERR("mmioGetInfo", E_FAIL);
  }
  return S_OK;
}

HRESULT CWaveFile::Read(BYTE* pBuffer, DWORD dwSizeToRead, DWORD* pdwSizeRead) {
  if (m_bFromMemory) {
    if (m_pMemCursor == NULL) return CO_E_NOTINITIALIZED;
    if (pBuffer == NULL && dwSizeToRead > 0) return E_INVALIDARG;
    if (pdwSizeRead != NULL) *pdwSizeRead = 0;
    const DWORD dwLeft = (DWORD)(m_nMemSize - (int)(m_pMemCursor - m_pMemStart));
    if (dwSizeToRead > dwLeft) dwSizeToRead = dwLeft;
    if (dwSizeToRead > 0) memcpy(pBuffer, m_pMemCursor, dwSizeToRead);
    m_pMemCursor += dwSizeToRead;
    if (pdwSizeRead != NULL) *pdwSizeRead = dwSizeToRead;
    return S_OK;
  }

  MMIOINFO mmioinfoIn;
  if (m_hFile == NULL) return CO_E_NOTINITIALIZED;
  if (pBuffer == NULL || pdwSizeRead == NULL) return E_INVALIDARG;
  *pdwSizeRead = 0;
  if (mmioGetInfo(m_hFile, &mmioinfoIn, 0) != 0) return DXTRACE_ERR("mmioGetInfo", E_FAIL);

  DWORD cbDataIn = dwSizeToRead;
  if (cbDataIn > m_ckChunk.cksize) cbDataIn = m_ckChunk.cksize;
  m_ckChunk.cksize -= cbDataIn;

  for (DWORD cT = 0; cT < cbDataIn; cT++) {
    // The buffer is used up: refill it from the file.
    if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) {
      if (mmioAdvance(m_hFile, &mmioinfoIn, MMIO_READ) != 0) return DXTRACE_ERR("mmioAdvance", E_FAIL);
      if (mmioinfoIn.pchNext == mmioinfoIn.pchEndRead) return DXTRACE_ERR("mmioinfoIn.pchNext", E_FAIL);
    }
    pBuffer[cT] = *(BYTE*)mmioinfoIn.pchNext;
    mmioinfoIn.pchNext++;
  }

  if (mmioSetInfo(m_hFile, &mmioinfoIn, 0) != 0) return DXTRACE_ERR("mmioSetInfo", E_FAIL);
  *pdwSizeRead = cbDataIn;
  return S_OK;
}

DWORD CWaveFile::GetSize() { return m_dwDataSize; }

WAVEFORMATEX* CWaveFile::GetFormat() { return m_pwfx; }

HRESULT CWaveFile::Close() {
  if (m_nMode == WAVEFILE_READ || m_bFromMemory) {
    if (m_hFile != NULL) mmioClose(m_hFile, 0);
    m_hFile = NULL;
    delete[] m_pResourceCopy;
    m_pResourceCopy = NULL;
    return S_OK;
  }

  m_mmioInfo.dwFlags |= MMIO_DIRTY;
  if (m_hFile == NULL) return CO_E_NOTINITIALIZED;
  if (mmioSetInfo(m_hFile, &m_mmioInfo, 0) != 0) return DXTRACE_ERR("mmioSetInfo", E_FAIL);
  if (mmioAscend(m_hFile, &m_ckChunk, 0) != 0) return DXTRACE_ERR("mmioAscend", E_FAIL);
  if (mmioAscend(m_hFile, &m_ckForm, 0) != 0) return DXTRACE_ERR("mmioAscend", E_FAIL);

  // The sample count of the "fact" chunk is not kept: write 0 there.
  mmioSeek(m_hFile, 0, SEEK_SET);
  if (mmioDescend(m_hFile, &m_ckForm, NULL, 0) != 0) return DXTRACE_ERR("mmioDescend", E_FAIL);
  m_ckChunk.ckid = mmioFOURCC('f', 'a', 'c', 't');
  if (mmioDescend(m_hFile, &m_ckChunk, &m_ckForm, MMIO_FINDCHUNK) == 0) {
    DWORD dwSamples = 0;
    mmioWrite(m_hFile, (HPSTR)&dwSamples, sizeof(DWORD));
    mmioAscend(m_hFile, &m_ckChunk, 0);
  }
  if (mmioAscend(m_hFile, &m_ckForm, 0) != 0) return DXTRACE_ERR("mmioAscend", E_FAIL);
  mmioClose(m_hFile, 0);
  m_hFile = NULL;
  return S_OK;
}

HRESULT CWaveFile::WriteMMIO(WAVEFORMATEX* pwfxDest) {
  DWORD dwFactChunk = (DWORD)-1;
  MMCKINFO ckOut1;
  memset(&ckOut1, 0, sizeof ckOut1);

  m_ckForm.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  m_ckForm.cksize = 0;
  if (mmioCreateChunk(m_hFile, &m_ckForm, MMIO_CREATERIFF) != 0)
    return DXTRACE_ERR("mmioCreateChunk", E_FAIL);

  m_ckChunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  m_ckChunk.cksize = sizeof(PCMWAVEFORMAT);
  if (mmioCreateChunk(m_hFile, &m_ckChunk, 0) != 0) return DXTRACE_ERR("mmioCreateChunk", E_FAIL);
  if (mmioWrite(m_hFile, (HPSTR)pwfxDest, sizeof(PCMWAVEFORMAT)) != (LONG)sizeof(PCMWAVEFORMAT)) {
    return DXTRACE_ERR("mmioWrite", E_FAIL);
  }
  if (mmioAscend(m_hFile, &m_ckChunk, 0) != 0) return DXTRACE_ERR("mmioAscend", E_FAIL);

  ckOut1.ckid = mmioFOURCC('f', 'a', 'c', 't');
  ckOut1.cksize = 0;
  if (mmioCreateChunk(m_hFile, &ckOut1, 0) != 0) return DXTRACE_ERR("mmioCreateChunk", E_FAIL);
  if (mmioWrite(m_hFile, (HPSTR)&dwFactChunk, sizeof(dwFactChunk)) != (LONG)sizeof(dwFactChunk)) {
    return DXTRACE_ERR("mmioWrite", E_FAIL);
  }
  if (mmioAscend(m_hFile, &ckOut1, 0) != 0) return DXTRACE_ERR("mmioAscend", E_FAIL);
  return S_OK;
}

HRESULT CWaveFile::Write(BYTE* pbSrcData, UINT nSizeToWrite, UINT* pnSizeWrote) {
  if (m_bFromMemory) return E_NOTIMPL;
  if (m_hFile == NULL) return CO_E_NOTINITIALIZED;
  if (pnSizeWrote == NULL || pbSrcData == NULL) return E_INVALIDARG;
  *pnSizeWrote = 0;
  for (UINT cT = 0; cT < nSizeToWrite; cT++) {
    // The buffer is full: write it out and go on in a fresh one.
    if (m_mmioInfo.pchNext == m_mmioInfo.pchEndWrite) {
      m_mmioInfo.dwFlags |= MMIO_DIRTY;
      if (mmioAdvance(m_hFile, &m_mmioInfo, MMIO_WRITE) != 0) return DXTRACE_ERR("mmioAdvance", E_FAIL);
    }
    *(BYTE*)m_mmioInfo.pchNext = pbSrcData[cT];
    m_mmioInfo.pchNext++;
    (*pnSizeWrote)++;
  }
  return S_OK;
}

// ================================================================ CDirectSound

CDirectSound::CDirectSound() : m_hWnd(NULL), m_pDS(NULL), m_pPrimary(NULL), m_pListener(NULL) {
  for (int nSlot = 0; nSlot < SOUND_SLOTS; nSlot++) {
    for (int i = 0; i < SOUND_COPIES; i++) {
      m_p3DBuffer[nSlot][i] = NULL;
      m_pBuffer[nSlot][i] = NULL;
      m_nCopyGroup[nSlot][i] = -1;
    }
    m_nNextCopy[nSlot] = 0;
    m_pDecoded[nSlot] = NULL;
  }
  for (int i = 0; i < VOLUME_GROUPS; i++) m_lGroupVolume[i] = 0;
}

CDirectSound::~CDirectSound() { Shutdown(); }

int CDirectSound::ShowError(HWND hWnd, const char* pszText) {
  return MessageBoxA(hWnd, pszText, "DirectSoundエラー", MB_OK);
}

int CDirectSound::Init(HWND hWnd) {
  m_hWnd = hWnd;
  if (FAILED(DirectSoundCreate8(NULL, &m_pDS, NULL))) {
    ShowError(m_hWnd, "DirectSoundオブジェクトの作成に失敗");
    return 0;
  }
  if (FAILED(m_pDS->SetCooperativeLevel(m_hWnd, DSSCL_PRIORITY))) {
    ShowError(m_hWnd, "協調レベルの設定に失敗");
    return 0;
  }

  DSBUFFERDESC dsbd;
  memset(&dsbd, 0, sizeof dsbd);
  dsbd.dwSize = sizeof(DSBUFFERDESC);
  dsbd.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
  dsbd.dwBufferBytes = 0;
  dsbd.lpwfxFormat = NULL;
  if (FAILED(m_pDS->CreateSoundBuffer(&dsbd, &m_pPrimary, NULL))) {
    ShowError(m_hWnd, "プライマリバッファの作成に失敗");
    return 0;
  }
  if (FAILED(m_pPrimary->QueryInterface(IID_IDirectSound3DListener, (void**)&m_pListener))) {
    ShowError(m_hWnd, "リスナーの作成に失敗");
    return 0;
  }
  m_pListener->SetDopplerFactor(1.0f, DS3D_IMMEDIATE);
  return 1;
}

int CDirectSound::LoadWave(const char* pszFile, int bUse3D, int nSlot) {
  CWaveFile wave;
  if (FAILED(wave.Open(pszFile, NULL, WAVEFILE_READ))) return 0;
  wave.ResetFile();
  const DWORD dwSize = wave.GetSize();
  return MakeBuffers(&wave, dwSize, bUse3D, nSlot, 0);
}

int CDirectSound::LoadOgg(const char* pszFile, int bUse3D, int nSlot) {
  FILE* fp = NULL;
  if (fopen_s(&fp, pszFile, "rb") != 0 || fp == NULL) return 0;

  OggVorbis_File vf;
  if (ov_open(fp, &vf, NULL, 0) < 0) {
    fclose(fp);
    return 0;
  }
  vorbis_info* vi = ov_info(&vf, -1);
  if (vi == NULL) {
    ov_clear(&vf);
    return 0;
  }

  // The size of the decoded PCM from the stream's length. A length that
  // gives no sensible size is an allocation that cannot be made.
  const long lFrameRate = vi->channels * vi->rate;
  const double dEstimate = ceil(ov_time_total(&vf, -1) * (double)lFrameRate * 2.0);
  if (!(dEstimate >= 0.0) || dEstimate > (double)(0x7FFFFFFF - kOggHeaderSize)) {
    ov_clear(&vf);
    return 0;
  }
  const long lEstimate = (long)dEstimate;

  BYTE* pImage = new (std::nothrow) BYTE[lEstimate + kOggHeaderSize];
  m_pDecoded[nSlot] = pImage;
  if (pImage == NULL) {
    ov_clear(&vf);
    return 0;
  }

  long lDone = 0;
  int nSection = 0;
  for (;;) {
    const long lRead =
        ov_read(&vf, (char*)pImage + kOggHeaderSize + lDone, (int)(lEstimate - lDone), 0, 2, 1, &nSection);
    if (lRead == 0) break;
    if (lRead < 0) {
      delete[] pImage;
      m_pDecoded[nSlot] = NULL;
      ov_clear(&vf);
      return 0;
    }
    lDone += lRead;
  }

  const DWORD n = (DWORD)lDone;
  const DWORD dwChannels = (DWORD)vi->channels;
  const DWORD dwRate = (DWORD)vi->rate;
  memcpy(pImage + 0, "RIFF", 4);
  PutDword(pImage + 4, n + 38);
  memcpy(pImage + 8, "WAVE", 4);
  memcpy(pImage + 12, "fmt ", 4);
  PutDword(pImage + 16, 18);
  PutWord(pImage + 20, WAVE_FORMAT_PCM);
  PutWord(pImage + 22, dwChannels);
  PutDword(pImage + 24, dwRate);
  PutDword(pImage + 28, dwRate * dwChannels * 2);
  PutWord(pImage + 32, dwChannels * 2);
  PutWord(pImage + 34, 16);
  PutWord(pImage + 36, 18);
  memcpy(pImage + 38, "data", 4);
  PutDword(pImage + 42, n);
  ov_clear(&vf);

  CWaveFile wave;
  wave.OpenFromMemory(pImage + kOggHeaderSize, n, (WAVEFORMATEX*)(pImage + 20), WAVEFILE_READ);
  wave.ResetFile();
  const int nResult = MakeBuffers(&wave, n, bUse3D, nSlot, 1);
  // The copies hold the samples now and nothing reads the image again, so
  // a tune is not kept twice.
  delete[] pImage;
  m_pDecoded[nSlot] = NULL;
  return nResult;
}

// The slot's 20 copies from the reader's samples: one buffer, 19 duplicates
// sharing its memory, their DirectSound 8 (and 3-D) interfaces, and the
// samples locked into the first. A failure leaves the slot as empty as
// before.
int CDirectSound::MakeBuffers(CWaveFile* pWave, DWORD dwSize, int bUse3D, int nSlot, int bMusic) {
  IDirectSoundBuffer8** ppCopies = m_pBuffer[nSlot];
  IDirectSound3DBuffer8** pp3D = m_p3DBuffer[nSlot];
  bool bMade[SOUND_COPIES] = {};
  IDirectSoundBuffer* pNew = NULL;
  auto fail = [&](const char* pszText) {
    ShowError(m_hWnd, pszText);
    pWave->Close();
    if (pNew != NULL) pNew->Release();
    for (int i = 0; i < SOUND_COPIES; i++) {
      if (!bMade[i]) continue;
      if (ppCopies[i] != NULL) ppCopies[i]->Release();
      if (pp3D[i] != NULL) pp3D[i]->Release();
      ppCopies[i] = NULL;
      pp3D[i] = NULL;
    }
    return 0;
  };

  DSBUFFERDESC dsbd;
  memset(&dsbd, 0, sizeof dsbd);
  dsbd.dwSize = sizeof(DSBUFFERDESC);
  dsbd.dwFlags = DSBCAPS_LOCDEFER | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
  if (bUse3D) dsbd.dwFlags |= DSBCAPS_CTRL3D;
  dsbd.dwBufferBytes = dwSize;
  dsbd.lpwfxFormat = pWave->m_pwfx;
  if (FAILED(m_pDS->CreateSoundBuffer(&dsbd, &pNew, NULL))) {
    pNew = NULL;
    return fail("セカンダリバッファを作成に失敗");
  }

  for (int i = 1; i < SOUND_COPIES; i++) {
    IDirectSoundBuffer* pDup = NULL;
    if (FAILED(m_pDS->DuplicateSoundBuffer(pNew, &pDup))) return fail("DuplicateSoundBufferエラー");
    bMade[i] = true;
    ppCopies[i] = NULL;
    pp3D[i] = NULL;
    if (FAILED(pDup->QueryInterface(IID_IDirectSoundBuffer8, (void**)&ppCopies[i]))) {
      ppCopies[i] = NULL;
      pDup->Release();
      return fail("IDirectSoundBuffer8インターフェイスの取得に失敗");
    }
    if (bUse3D && FAILED(pDup->QueryInterface(IID_IDirectSound3DBuffer, (void**)&pp3D[i]))) {
      pp3D[i] = NULL;
      pDup->Release();
      return fail("IDirectSound3DBuffer8インターフェイスの取得に失敗");
    }
    pDup->Release();
  }

  m_nNextCopy[nSlot] = 0;
  if (bMusic) {
    for (int i = 0; i < SOUND_COPIES; i++) m_nCopyGroup[nSlot][i] = -1;
  }

  bMade[0] = true;
  ppCopies[0] = NULL;
  pp3D[0] = NULL;
  if (FAILED(pNew->QueryInterface(IID_IDirectSoundBuffer8, (void**)&ppCopies[0]))) {
    ppCopies[0] = NULL;
    return fail("IDirectSoundBuffer8インターフェイスの取得に失敗");
  }
  pNew->Release();
  pNew = NULL;
  if (bUse3D && FAILED(ppCopies[0]->QueryInterface(IID_IDirectSound3DBuffer, (void**)&pp3D[0]))) {
    pp3D[0] = NULL;
    return fail("IDirectSound3DBuffer8インターフェイスの取得に失敗");
  }

  VOID* pLock1 = NULL;
  VOID* pLock2 = NULL;
  DWORD dwLock1 = 0;
  DWORD dwLock2 = 0;
  if (FAILED(ppCopies[0]->Lock(0, dwSize, &pLock1, &dwLock1, &pLock2, &dwLock2, 0))) {
    return fail("バッファのロックに失敗");
  }
  // The duplicates share this memory: all 20 copies now hold the sound.
  DWORD dwRead = 0;
  pWave->Read((BYTE*)pLock1, dwLock1, &dwRead);
  if (dwLock2 > 0) pWave->Read((BYTE*)pLock2, dwLock2, &dwRead);
  ppCopies[0]->Unlock(pLock1, dwLock1, pLock2, dwLock2);

  pWave->Close();
  return 1;
}

void CDirectSound::PlayCopy(int nSlot, int nCopy, int nGroup, int bLoop, DWORD dwPriority) {
  IDirectSoundBuffer8* pBuffer = m_pBuffer[nSlot][nCopy];
  m_nCopyGroup[nSlot][nCopy] = nGroup;
  pBuffer->SetVolume(m_lGroupVolume[nGroup]);
  pBuffer->SetCurrentPosition(0);
  // A lost buffer is restored; its sound is skipped this time.
  if (pBuffer->Play(0, dwPriority, bLoop ? DSBPLAY_LOOPING : 0) == DSERR_BUFFERLOST) pBuffer->Restore();
  m_nNextCopy[nSlot] = nCopy + 1 < SOUND_COPIES ? nCopy + 1 : 0;
}

void CDirectSound::Play(int nSlot, int nGroup, int bLoop) {
  const int c = m_nNextCopy[nSlot];
  if (m_pBuffer[nSlot][c] == NULL) return;
  // The priority of the deferred voice allocation (DSBCAPS_LOCDEFER).
  PlayCopy(nSlot, c, nGroup, bLoop, 0x55555555);
}

void CDirectSound::Play3D(int nSlot, float x, float y, float z, int nGroup, int bLoop, SoundCopy* pCopy) {
  const int c = m_nNextCopy[nSlot];
  IDirectSound3DBuffer8* p3D = m_p3DBuffer[nSlot][c];
  if (p3D == NULL || m_pBuffer[nSlot][c] == NULL) return;
  p3D->SetPosition(x, y, z, DS3D_DEFERRED);
  PlayCopy(nSlot, c, nGroup, bLoop, 0);
  if (pCopy != NULL) {
    pCopy->pBuffer = m_pBuffer[nSlot][c];
    pCopy->p3DBuffer = p3D;
  }
}

void CDirectSound::Play3DIfIdle(int nSlot, float x, float y, float z, int nGroup, int bLoop,
                                SoundCopy* pCopy) {
  const int c = m_nNextCopy[nSlot];
  if (m_p3DBuffer[nSlot][c] == NULL || m_pBuffer[nSlot][c] == NULL || IsPlaying(m_pBuffer[nSlot][c])) {
    if (pCopy != NULL) {
      pCopy->pBuffer = NULL;
      pCopy->p3DBuffer = NULL;
    }
    return;
  }
  Play3D(nSlot, x, y, z, nGroup, bLoop, pCopy);
}

int CDirectSound::IsPlaying(IDirectSoundBuffer8* pBuffer) {
  DWORD dwStatus = 0;
  if (pBuffer == NULL || FAILED(pBuffer->GetStatus(&dwStatus))) return 0;
  return (dwStatus & DSBSTATUS_PLAYING) != 0 ? 1 : 0;
}

void CDirectSound::Set3DDistances(int nSlot, float fMin, float fMax) {
  for (int i = 0; i < SOUND_COPIES; i++) {
    IDirectSound3DBuffer8* p3D = m_p3DBuffer[nSlot][i];
    if (p3D == NULL) continue;
    p3D->SetMinDistance(fMin, DS3D_DEFERRED);
    p3D->SetMaxDistance(fMax, DS3D_DEFERRED);
  }
  if (m_pListener != NULL) m_pListener->CommitDeferredSettings();
}

void CDirectSound::Stop(int nSlot) {
  for (int i = 0; i < SOUND_COPIES; i++) {
    if (m_pBuffer[nSlot][i] != NULL) m_pBuffer[nSlot][i]->Stop();
  }
  m_nNextCopy[nSlot] = 0;
}

void CDirectSound::StopAll() {
  for (int nSlot = 0; nSlot < SOUND_SLOTS; nSlot++) Stop(nSlot);
}

void CDirectSound::SetGroupVolume(int nGroup, LONG lVolume) {
  m_lGroupVolume[nGroup] = lVolume;
  // Copies last played in the group change at once; the others wait for
  // their next play.
  for (int nSlot = 0; nSlot < SOUND_SLOTS; nSlot++) {
    for (int i = 0; i < SOUND_COPIES; i++) {
      if (m_pBuffer[nSlot][i] != NULL && m_nCopyGroup[nSlot][i] == nGroup)
        m_pBuffer[nSlot][i]->SetVolume(lVolume);
    }
  }
}

void CDirectSound::ReleaseSlot(int nSlot) {
  m_nNextCopy[nSlot] = 0;
  if (m_pDecoded[nSlot] != NULL) {
    delete[] m_pDecoded[nSlot];
    m_pDecoded[nSlot] = NULL;
  }
  for (int i = 0; i < SOUND_COPIES; i++) {
    if (m_pBuffer[nSlot][i] != NULL) {
      m_pBuffer[nSlot][i]->Release();
      m_pBuffer[nSlot][i] = NULL;
    }
    if (m_p3DBuffer[nSlot][i] != NULL) {
      m_p3DBuffer[nSlot][i]->Release();
      m_p3DBuffer[nSlot][i] = NULL;
    }
  }
}

void CDirectSound::ReleaseAll() {
  for (int nSlot = 0; nSlot < SOUND_SLOTS; nSlot++) ReleaseSlot(nSlot);
}

void CDirectSound::Shutdown() {
  ReleaseAll();
  if (m_pListener != NULL) {
    m_pListener->Release();
    m_pListener = NULL;
  }
  if (m_pPrimary != NULL) {
    m_pPrimary->Release();
    m_pPrimary = NULL;
  }
  if (m_pDS != NULL) {
    m_pDS->Release();
    m_pDS = NULL;
  }
}
