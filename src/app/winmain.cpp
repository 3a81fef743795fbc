#include "app/winmain.h"

#include <mmsystem.h>
#include <string.h>

#include "app/cd3dbase.h"
#include "app/datadir.h"
#include "app/digest.h"
#include "joystick/cjoystick.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "lib/cdirectsound.h"

const char* g_WindowCaption = "Crimson Wingfall  -Version 1.0-";
HWND g_hDialog = NULL;

static HINSTANCE g_hInstance = NULL;

// Start-up sound effects, slots 0 to 19, from "/system/SE".
static const char* const g_SeFiles[] = {
    "Decide.wav", "Cancel.wav", "oto036.wav", "Shot1.wav",   "Shot2.wav",  "Shot3.wav",   "Shot4.wav",
    "Shot5.wav",  "Shot6.wav",  "Shot7.wav",  "Hit1.wav",    "Hit2.wav",   "Hit3.wav",    "Bomb1.wav",
    "Bomb2.wav",  "Bomb3.wav",  "Bomb4.wav",  "Damage1.wav", "Warning.wav", "Wing.wav",
};

struct SystemTexture {
  int nSlot;
  const char* pszFile;
};

// Start-up textures of the system table.
static const SystemTexture g_WindowTextures[] = {
    {0, "ollwindow_001.png"}, {1, "ollwindow_002.png"}, {2, "ollwindow_003.png"},
    {5, "ollwindow_004.png"}, {6, "ollwindow_005.png"}, {7, "ok.png"},
    {8, "Start.png"},         {9, "End_Select.png"},    {10, "ollwindow_006.png"},
};
static const SystemTexture g_CharaTextures[] = {
    {3, "Chara_01.bmp"},
    {4, "Chara_11.bmp"},
};

static void LoadSystemTextures(const char* pszSub, const SystemTexture* pTable, int nCount) {
  CDataDir dir(pszSub);
  if (!dir.IsEntered()) return;
  for (int i = 0; i < nCount; i++) {
    g_Direct3D.LoadTexture(g_App.m_ppSystemTexture, pTable[i].nSlot, pTable[i].pszFile);
  }
}

void FitWindowToClient(HWND hWnd, int nWidth, int nHeight) {
  RECT rcWnd, rcCli;
  GetWindowRect(hWnd, &rcWnd);
  GetClientRect(hWnd, &rcCli);
  MoveWindow(hWnd, rcWnd.left, rcWnd.top,
             (rcWnd.right - rcWnd.left) + nWidth - (rcCli.right - rcCli.left),
             (rcWnd.bottom - rcWnd.top) + nHeight - (rcCli.bottom - rcCli.top), TRUE);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE:
      ShowWindow(g_hDialog, SW_SHOWNORMAL);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == 1) {
        MessageBoxA(hDlg, "ゆら", "ゆらら", MB_OK);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(g_hDialog);
      PostQuitMessage(0);
      return TRUE;
  }
  return 0;
}

int RunFrame(void) {
  g_App.m_nFrame++;
  g_Keyboard.Update();
  if (g_JoyStick.GetCount() > 0) g_JoyStick.Update();
  g_App.UpdateFrameTime();
  const SceneProc pfnRan = g_App.m_pfnScene;
  g_App.m_pfnScene();
  WriteFrameDigest(pfnRan);
  return 0;
}

DWORD NextFrameCount(DWORD dwFrames) {
  dwFrames++;
  if (dwFrames == 0xFFFFFFFF) dwFrames = 0;
  return dwFrames;
}

void WaitForFrameSlot(DWORD& dwMark, DWORD& dwFrames) {
  const DWORD dwNow = timeGetTime();
  const DWORD dwElapsed = dwNow - dwMark;
  // The single-precision slot length, multiplied at extended precision.
  const long double fTarget = (long double)dwFrames * (long double)16.666f;
  if (fTarget > (long double)dwElapsed) {
    Sleep((DWORD)(fTarget - (long double)dwElapsed));
  } else {
    // Late (or exactly on the slot): restart the schedule, never catch up.
    dwMark = dwNow;
    dwFrames = 0;
  }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/, int nCmdShow) {
  MSG msg;
  memset(&msg, 0, sizeof msg);

  g_hInstance = hInstance;

  const int nAnswer = MessageBoxA(NULL,
                                  "「はい」\t\tフルスクリーン（どちらでもw）\n「いいえ」\t\tウィンドウ\n"
                                  "「キャンセル」\tびっくりも～ど",
                                  g_WindowCaption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
  // A box that could not be shown answers like Cancel: nothing is made.
  if (nAnswer != IDYES && nAnswer != IDNO) return 0;

  // Yes: a popup window and a fullscreen device (which takes the desktop's
  // format); No: an overlapped window and a windowed device.
  const int bWindowed = (nAnswer == IDNO);
  HWND hWnd = g_App.CreateAppWindow(800, 600, bWindowed, g_hInstance, WndProc, g_WindowCaption);
  FitWindowToClient(hWnd, 800, 600);
  if (!g_Direct3D.Init(hWnd, 800, 600, D3DFMT_X8R8G8B8, !bWindowed)) {
    MessageBoxA(hWnd, "DirectGraphics初期化ミス", "", MB_OK);
    g_Direct3D.Release();
    return 0;
  }
  g_App.m_pDevice = g_Direct3D.m_pDevice;
  g_Direct3D.SetDefaultStates();
  g_App.AllocTextureTables();

  D3DLIGHT9 light;
  memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse.r = 1.0f;
  light.Diffuse.g = 1.0f;
  light.Diffuse.b = 1.0f;
  light.Specular.r = 0.5f;
  light.Specular.g = 0.5f;
  light.Specular.b = 0.5f;
  light.Ambient.r = 0.2f;
  light.Ambient.g = 0.2f;
  light.Ambient.b = 0.2f;
  light.Position = D3DXVECTOR3(0.0f, 40.0f, 20.0f);
  D3DXVECTOR3 vecDir(0.0f, -0.5f, 0.0f);
  D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, &vecDir);
  g_Direct3D.m_pDevice->SetLight(0, &light);
  g_Direct3D.m_pDevice->LightEnable(0, TRUE);

  g_Sound.SetGroupVolume(VOLGROUP_SE, 0);
  g_Sound.SetGroupVolume(1, 0);
  g_Sound.SetGroupVolume(VOLGROUP_TITLE_MUSIC, -960);
  if (!g_Sound.Init(hWnd)) {
    MessageBoxA(hWnd, "DirectSound初期化失敗", "エラー", MB_OK);
    g_Direct3D.Release();
    return 0;
  }

  {
    CDataDir dir("/system/SE");
    if (dir.IsEntered()) {
      for (int i = 0; i < 20; i++) g_Sound.LoadWave(g_SeFiles[i], 1, i);
    }
  }
  {
    CDataDir dir("/system/BGM");
    if (dir.IsEntered()) {
      g_Sound.LoadOgg("insane_banquet.ogg", 0, BGM_INSANE_BANQUET);
      g_Sound.LoadOgg("se-048.ogg", 0, BGM_SE048);
      g_Sound.LoadOgg("jazzy.ogg", 0, BGM_JAZZY);
    }
  }
  LoadSystemTextures("/system/img/ollwindow", g_WindowTextures,
                     (int)(sizeof g_WindowTextures / sizeof g_WindowTextures[0]));
  LoadSystemTextures("/system/img/Chara", g_CharaTextures,
                     (int)(sizeof g_CharaTextures / sizeof g_CharaTextures[0]));

  g_Keyboard.Init(g_hInstance, hWnd);

  ShowWindow(hWnd, nCmdShow);
  UpdateWindow(hWnd);

  timeBeginPeriod(1);
  DWORD dwMark = timeGetTime();
  DWORD dwFrames = 0;

  while (g_App.m_pfnNextScene != QuitGame) {
    if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, NULL, 0, 0)) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    dwFrames = NextFrameCount(dwFrames);
    if (RunFrame() != 0) break;
    WaitForFrameSlot(dwMark, dwFrames);
  }

  g_Direct3D.Release();
  QuitGame();
  return (int)msg.wParam;
}
