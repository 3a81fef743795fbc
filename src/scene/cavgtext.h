// The conversation window before each fight and its script files: a dimmed
// screen, the two portraits sliding in, the text panel and the current
// speech in the speaker's colour, run line by line from a parsed script.
#pragma once

#include <windows.h>

#include "lib/csprite2d.h"

// The window state, as the battle watches it.
enum AvpMove {
  AVP_IDLE = 0,   // not shown; Draw does nothing
  AVP_TALK = 1,   // shown, the script running
  AVP_CLOSE = 2,  // fading out after a wait command
  AVP_END = 5,    // finished: faded out, or skipped by the battle
};

enum {
  AVG_LINE_COUNT = 256,
  AVG_LINE_SIZE = 256,  // 255 bytes and the terminator
};

// Thin wrappers over the Win32 file calls; a failed open gives null.
HANDLE OpenReadFile(const char* pszFile);
HANDLE CreateWriteFile(const char* pszFile);
// The count transferred, or -1 when the call fails.
int ReadFileData(HANDLE hFile, void* pBuffer, DWORD dwSize);
int WriteFileData(HANDLE hFile, const void* pBuffer, DWORD dwSize);
void CloseFile(HANDLE hFile);

class CAvgText {
 public:
  CAvgText();
  ~CAvgText();
  CAvgText(const CAvgText&) = delete;
  CAvgText& operator=(const CAvgText&) = delete;

  void Init();
  void Reset();

  // Reads a whole script file (relative to the current directory): 1 when
  // read, 0 when it could not be opened, which keeps the previous script.
  int Load(const char* pszFile);
  // Fills the line table from the loaded bytes. Lines past the last one
  // written keep what they held.
  void Parse();

  int FadeIn();
  int FadeOut();
  void SlideLeft();
  void SlideRight();
  void NextLine() { m_nNowCnt++; }
  void CheckKey();
  // One frame of the window: Draw for character type 0, DrawSwapped for
  // type 1, which exchanges the two portraits.
  void Draw();
  void DrawSwapped();

  int GetAvpMove() { return m_nAvpMove; }
  void SetAvpMove(int nMove) { m_nAvpMove = nMove; }
  void AddAvpMove() { m_nAvpMove++; }
  int GetNowCnt() { return m_nNowCnt; }
  void SetNowCnt(int nCnt) { m_nNowCnt = nCnt; }

  // Line n of the table; an index outside it reads as an empty line.
  const char* GetLine(int n) const;

  int m_nNowCnt;
  int m_nAvpMove;
  char* m_pData;
  char m_szLine[AVG_LINE_COUNT][AVG_LINE_SIZE];
  int m_nSize;
  int m_nAlpha;
  float m_fLeftX;
  float m_fRightX;

 private:
  bool IsLine(const char* pszCommand) const;
  void DrawWindow(int nLeftSlot, int nRightSlot);
};

extern CAvgText g_AvgText;
// The plain sprite the window draws with.
extern CSprite2D g_AvgSprite;
