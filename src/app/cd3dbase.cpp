#include "app/cd3dbase.h"

#include <mmsystem.h>

#include "joystick/ckeyboard.h"
#include "lib/saferelease.h"
#include "scene/title.h"

CD3DBase::CD3DBase()
    : m_pfnScene(TitleLoad),
      m_pfnPrevScene(NULL),
      m_pfnNextScene(NULL),
      m_pDepthStencil(NULL),
      m_pRenderTexture{NULL, NULL},
      m_pRenderSurface{NULL, NULL},
      m_pDevice(NULL),
      m_ppEffectTexture(NULL),
      m_ppTexture(NULL),
      m_ppSystemTexture(NULL),
      m_ppBattleTexture(NULL),
      m_nFrame(0),
      m_vEye(0.0f, 2.0f, 10.0f),
      m_vAt(0.0f, 0.0f, 0.0f),
      m_nFps(0),
      m_dwDelta(0),
      m_nFadeState(0),
      m_szText{} {
  D3DXMatrixIdentity(&m_matBillboard);
}

CD3DBase::~CD3DBase() {}

static IDirect3DTexture9** NewTextureTable() {
  IDirect3DTexture9** ppTable = new IDirect3DTexture9*[TEXTURE_TABLE_SIZE];
  for (int i = 0; i < TEXTURE_TABLE_SIZE; i++) ppTable[i] = NULL;
  return ppTable;
}

int CD3DBase::AllocTextureTables() {
  m_ppTexture = NewTextureTable();
  m_ppSystemTexture = NewTextureTable();
  m_ppEffectTexture = NewTextureTable();
  m_ppBattleTexture = NewTextureTable();
  return 0;
}

void ReleaseTextureSlots(IDirect3DTexture9** ppTable) {
  if (ppTable == NULL) return;
  for (int i = 0; i < TEXTURE_TABLE_SIZE; i++) SafeRelease(ppTable[i]);
}

static void FreeTextureTable(IDirect3DTexture9**& ppTable) {
  if (ppTable == NULL) return;
  ReleaseTextureSlots(ppTable);
  delete[] ppTable;
  ppTable = NULL;
}

void CD3DBase::ReleaseTextureTables() {
  FreeTextureTable(m_ppTexture);
  FreeTextureTable(m_ppSystemTexture);
  FreeTextureTable(m_ppEffectTexture);
  FreeTextureTable(m_ppBattleTexture);
}

int CD3DBase::LoadTexture(IDirect3DTexture9** /*ppTable*/, int /*nSlot*/, const char* /*pszFile*/) { return 0; }

void CD3DBase::CreateRenderTargets(IDirect3DDevice9* pDevice) {
  pDevice->CreateDepthStencilSurface(RENDER_TARGET_SIZE, RENDER_TARGET_SIZE, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0,
                                     FALSE, &m_pDepthStencil, NULL);
  for (int i = 0; i < 2; i++) {
    if (SUCCEEDED(pDevice->CreateTexture(RENDER_TARGET_SIZE, RENDER_TARGET_SIZE, 1, D3DUSAGE_RENDERTARGET,
                                         D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_pRenderTexture[i], NULL))) {
      m_pRenderTexture[i]->GetSurfaceLevel(0, &m_pRenderSurface[i]);
    }
  }
}

void CD3DBase::ReleaseRenderTargets() {
  SafeRelease(m_pRenderSurface[0]);
  SafeRelease(m_pRenderTexture[0]);
  SafeRelease(m_pRenderSurface[1]);
  SafeRelease(m_pRenderTexture[1]);
  SafeRelease(m_pDepthStencil);
}

HWND CD3DBase::CreateAppWindow(int nWidth, int nHeight, int bWindowed, HINSTANCE hInstance, WNDPROC pfnWndProc,
                               const char* pszCaption) {
  DWORD dwStyle = bWindowed ? WS_OVERLAPPEDWINDOW : WS_POPUP;

  char szClassName[64];
  wsprintfA(szClassName, "d3dbasewc_%X", GetTickCount());

  WNDCLASSA wc;
  wc.style = 0;
  wc.lpfnWndProc = pfnWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = szClassName;
  RegisterClassA(&wc);

  return CreateWindowExA(0, szClassName, pszCaption, dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                         nWidth + GetSystemMetrics(SM_CXFRAME) * 2,
                         nHeight + GetSystemMetrics(SM_CYFRAME) * 2 + GetSystemMetrics(SM_CYCAPTION), NULL, NULL,
                         hInstance, NULL);
}

void CD3DBase::UpdateFrameTime() {
  static bool s_bFirst = true;
  static DWORD s_dwPrevTime = 0;
  static DWORD s_dwWindowStart = 0;
  static int s_nFrames = 0;

  const DWORD dwNow = timeGetTime();
  if (s_bFirst) {
    s_dwPrevTime = dwNow;
    s_bFirst = false;
  }
  if (dwNow - s_dwWindowStart > 1000) {
    m_nFps = s_nFrames;
    s_nFrames = 0;
    s_dwWindowStart = dwNow;
  } else {
    s_nFrames++;
  }
  m_dwDelta = dwNow - s_dwPrevTime;
  s_dwPrevTime = dwNow;
  // A frame in the same millisecond as the last one is not counted.
  if (m_dwDelta == 0) s_nFrames--;
}

DWORD CD3DBase::ReportError(HWND hWnd, DWORD dwCode, DWORD dwExtCode, int nDetail, const char* pszFile) {
  static const char* const lpszMsgs[] = {
      "原因不明のエラーです",
      "Direct3D の初期化に失敗しました",
      "DirectInput の初期化に失敗しました",
      "DirectMusic の初期化に失敗しました",
      "次のファイルのロードエラーです",
  };
  ReleaseTextureTables();
  g_Keyboard.Release();
  ShowWindow(hWnd, SW_HIDE);
  ShowCursor(TRUE);

  if (nDetail < 0 || nDetail > 4) nDetail = 0;
  char szBuff[1024];
  static const char szFormat[] = "アプリケーションエラー\n\nエラーコード\t\t0x%08X\n拡張エラーコード\t0x%08X\n詳細\t\t%s";
  if (pszFile != NULL) {
    static const char szFormatFile[] =
        "アプリケーションエラー\n\nエラーコード\t\t0x%08X\n拡張エラーコード\t0x%08X\n詳細\t\t%s\n\t\t%s";
    wsprintfA(szBuff, szFormatFile, dwCode, dwExtCode, lpszMsgs[nDetail], pszFile);
  } else {
    wsprintfA(szBuff, szFormat, dwCode, dwExtCode, lpszMsgs[nDetail]);
  }
  DestroyWindow(hWnd);
  return dwCode;
}

int CD3DBase::MakeFontDesc(int nHeight, BOOL bItalic, int nWeight, const char* pszFace) {
  D3DXFONT_DESCA fontdesc;
  fontdesc.Height = nHeight;
  fontdesc.Width = 0;
  fontdesc.Weight = nWeight;
  fontdesc.MipLevels = 0;
  fontdesc.Italic = bItalic;
  fontdesc.CharSet = SHIFTJIS_CHARSET;
  fontdesc.OutputPrecision = OUT_DEFAULT_PRECIS;
  fontdesc.Quality = ANTIALIASED_QUALITY;
  fontdesc.PitchAndFamily = DEFAULT_PITCH;
  // The face field holds LF_FACESIZE - 1 characters; a longer name is cut.
  wsprintfA(fontdesc.FaceName, "%.31s", pszFace);
  return 0;
}

void QuitGame(void) { g_App.ReleaseTextureTables(); }
