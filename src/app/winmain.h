// Program start, main loop and shutdown.
#pragma once

#include <windows.h>

extern const char* g_WindowCaption;
extern HWND g_hDialog;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void FitWindowToClient(HWND hWnd, int nWidth, int nHeight);
int RunFrame(void);

// The main loop's pacing, one call after each frame: sleeps until the slot
// of frame dwFrames (counted from the schedule mark dwMark) when it lies
// ahead; a late frame restarts the schedule at now.
void WaitForFrameSlot(DWORD& dwMark, DWORD& dwFrames);
// The frame count since the mark, one frame further; it restarts at 0 where
// it would reach 0xFFFFFFFF.
DWORD NextFrameCount(DWORD dwFrames);
