#include "scene/cavgtext.h"

#include <dinput.h>
#include <limits.h>
#include <string.h>

#include <new>

#include "app/cd3dbase.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"

CAvgText g_AvgText;
CSprite2D g_AvgSprite;

// ---------------------------------------------------------------- files

HANDLE OpenReadFile(const char* pszFile) {
  HANDLE h = CreateFileA(pszFile, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  return h == INVALID_HANDLE_VALUE ? NULL : h;
}

HANDLE CreateWriteFile(const char* pszFile) {
  HANDLE h = CreateFileA(pszFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return h == INVALID_HANDLE_VALUE ? NULL : h;
}

int ReadFileData(HANDLE hFile, void* pBuffer, DWORD dwSize) {
  DWORD dwRead = 0;
  if (!ReadFile(hFile, pBuffer, dwSize, &dwRead, NULL)) return -1;
  return (int)dwRead;
}

int WriteFileData(HANDLE hFile, const void* pBuffer, DWORD dwSize) {
  DWORD dwWritten = 0;
  if (!WriteFile(hFile, pBuffer, dwSize, &dwWritten, NULL)) return -1;
  return (int)dwWritten;
}

void CloseFile(HANDLE hFile) { CloseHandle(hFile); }

// ---------------------------------------------------------------- parser

namespace {

// Code page 932: a lead byte and the byte after it are one character, and
// the second byte may be 0x5C or a capital letter (表, ソ, ア).
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Walks the script bytes; every read is bounded by the size.
class CScriptReader {
 public:
  CScriptReader(const unsigned char* pData, int nSize) : m_pData(pData), m_nSize(nSize), m_nPos(0) {}

  bool AtEnd() const { return m_nPos >= m_nSize; }
  unsigned char Peek() const { return m_pData[m_nPos]; }
  unsigned char Take() { return m_pData[m_nPos++]; }
  void Skip(int n) { m_nPos += n; }
  // Two bytes when they form one double-byte character.
  int CharLength() const {
    if (m_nPos + 1 < m_nSize && IsLeadByte(m_pData[m_nPos]) && IsTrailByte(m_pData[m_nPos + 1])) return 2;
    return 1;
  }
  void SkipChar() { m_nPos += CharLength(); }
  void SkipLine() {
    while (!AtEnd() && Take() != '\n') {
    }
  }

  // The bytes up to cEnd, which is consumed, into a line of at most 255
  // bytes; what does not fit is read and dropped, never half a character.
  // With bEscape a single-byte backslash stands for a line break and
  // swallows the byte after it.
  void ReadUntil(unsigned char cEnd, bool bEscape, char* pszLine) {
    static const unsigned char kLineBreak = '\n';
    int nLen = 0;
    bool bFull = false;
    while (!AtEnd() && Peek() != cEnd) {
      const unsigned char* pChar = m_pData + m_nPos;
      const int nChar = CharLength();
      if (bEscape && nChar == 1 && *pChar == '\\') {
        pChar = &kLineBreak;
        m_nPos += 2;
      } else {
        m_nPos += nChar;
      }
      if (nLen + nChar > AVG_LINE_SIZE - 1) bFull = true;
      if (bFull) continue;
      memcpy(pszLine + nLen, pChar, nChar);
      nLen += nChar;
    }
    pszLine[nLen] = '\0';
    Skip(1);
  }

 private:
  const unsigned char* m_pData;
  int m_nSize;
  int m_nPos;
};

// The table being filled; lines past its end are dropped.
class CLineWriter {
 public:
  explicit CLineWriter(char (*pLines)[AVG_LINE_SIZE]) : m_pLines(pLines), m_nCount(0) {}
  bool Full() const { return m_nCount >= AVG_LINE_COUNT; }
  // The next line to write, or a scratch line once the table is full.
  char* Next() { return Full() ? m_szScratch : m_pLines[m_nCount++]; }
  void Put(const char* psz) {
    char* pszLine = Next();
    strncpy(pszLine, psz, AVG_LINE_SIZE - 1);
    pszLine[AVG_LINE_SIZE - 1] = '\0';
  }

 private:
  char (*m_pLines)[AVG_LINE_SIZE];
  int m_nCount;
  char m_szScratch[AVG_LINE_SIZE];
};

}  // namespace

// ---------------------------------------------------------------- window

CAvgText::CAvgText() : m_pData(NULL), m_nSize(0) {
  memset(m_szLine, 0, sizeof m_szLine);
  Init();
  m_nAlpha = 0;
  m_fLeftX = -512.0f;
  m_fRightX = 800.0f;
}

CAvgText::~CAvgText() { delete[] m_pData; }

void CAvgText::Init() {
  m_nNowCnt = 0;
  m_nAvpMove = AVP_IDLE;
}

void CAvgText::Reset() {
  Init();
  m_nAlpha = 0;
  m_fLeftX = -512.0f;
  m_fRightX = 800.0f;
}

int CAvgText::Load(const char* pszFile) {
  HANDLE hFile = OpenReadFile(pszFile);
  if (hFile == NULL) return 0;
  const DWORD dwSize = GetFileSize(hFile, NULL);
  // A size the byte count cannot hold, or memory that cannot be had, leaves
  // the file unread like one that cannot be opened.
  char* pNew = (dwSize < (DWORD)(INT_MAX - 16)) ? new (std::nothrow) char[dwSize == 0 ? 1 : dwSize] : NULL;
  if (pNew == NULL) {
    CloseFile(hFile);
    return 0;
  }
  // Only the bytes actually read are parsed.
  const int nRead = ReadFileData(hFile, pNew, dwSize);
  CloseFile(hFile);
  delete[] m_pData;
  m_pData = pNew;
  m_nSize = nRead < 0 ? 0 : nRead;
  return 1;
}

void CAvgText::Parse() {
  CScriptReader in((const unsigned char*)m_pData, m_pData == NULL ? 0 : m_nSize);
  CLineWriter out(m_szLine);
  while (!in.AtEnd() && !out.Full()) {
    const unsigned char c = in.Peek();
    switch (c) {
      case 'Q':
        return;
      case 'S': {
        // The code and the 4 bytes after it, then one byte of separation.
        char szCode[6] = {0};
        in.Skip(1);
        szCode[0] = 'S';
        for (int i = 1; i <= 4 && !in.AtEnd(); i++) szCode[i] = (char)in.Take();
        out.Put(szCode);
        in.Skip(1);
        break;
      }
      case 'P':
      case 'E': {
        const char szSpeaker[2] = {(char)c, '\0'};
        out.Put(szSpeaker);
        in.Skip(1);
        if (in.AtEnd()) return;
        if (in.Take() == '(') in.ReadUntil(')', false, out.Next());
        if (in.AtEnd()) return;
        if (in.Take() == '"') {
          in.ReadUntil('"', true, out.Next());
        } else {
          in.Skip(1);
        }
        break;
      }
      case 'A':
      case 'W':
      case 'C':
      case 'R': {
        const char szCommand[2] = {(char)c, '\0'};
        out.Put(szCommand);
        in.Skip(1);
        break;
      }
      case '#':
        // A comment, to the end of its line.
        in.SkipLine();
        break;
      default:
        in.SkipChar();
        break;
    }
  }
}

const char* CAvgText::GetLine(int n) const { return (n >= 0 && n < AVG_LINE_COUNT) ? m_szLine[n] : ""; }

bool CAvgText::IsLine(const char* pszCommand) const { return strcmp(GetLine(m_nNowCnt), pszCommand) == 0; }

int CAvgText::FadeIn() {
  m_nAlpha += 3;
  if (m_nAlpha > 190) m_nAlpha = 190;
  return m_nAlpha;
}

int CAvgText::FadeOut() {
  m_nAlpha -= 3;
  if (m_nAlpha < 0) {
    m_nAlpha = 0;
    m_nAvpMove = AVP_END;
  }
  return m_nAlpha;
}

void CAvgText::SlideLeft() {
  m_fLeftX += 18.0f;
  if (m_fLeftX > 0.0f) {
    m_fLeftX = 0.0f;
    NextLine();
  }
}

void CAvgText::SlideRight() {
  m_fRightX -= 18.0f;
  if (m_fRightX < 300.0f) {
    m_fRightX = 300.0f;
    NextLine();
  }
}

void CAvgText::CheckKey() {
  if (!KeyPairFresh(DIK_RETURN, DIK_Z)) return;
  // Past the speaker, name and text lines; a wait right after closes too.
  if (IsLine("E") || IsLine("P")) m_nNowCnt += 3;
  if (IsLine("W")) {
    m_nAvpMove = AVP_CLOSE;
    m_nNowCnt = 0;
    m_fLeftX = -512.0f;
    m_fRightX = 800.0f;
  }
}

namespace {

enum {
  SLOT_DIM = 0,
  SLOT_PORTRAIT_PLAYER = 3,
  SLOT_PORTRAIT_ENEMY = 4,
  SLOT_PANEL = 5,
};

// One draw of g_AvgSprite under the matrix mat; an empty slot, or no
// sprite or tables yet, draws nothing.
void DrawAvgSprite(int nSlot, const D3DXMATRIX& mat) {
  ID3DXSprite* pSprite = g_Direct3D.m_pSprite;
  if (pSprite == NULL || g_App.m_ppSystemTexture == NULL) return;
  g_AvgSprite.m_matWorld = mat;
  g_AvgSprite.SetSpriteTransform(pSprite);
  g_AvgSprite.Draw(pSprite, &g_App.m_ppSystemTexture[nSlot]);
  g_AvgSprite.ResetSpriteTransform(pSprite);
}

// The top-left texel stretched over the screen, as the layer's 800 × 600
// scaling shows any rectangle drawn from the corner.
void DrawDimLayer(int nAlpha) {
  D3DXMATRIX mat;
  D3DXMatrixScaling(&mat, 800.0f, 600.0f, 1.0f);
  g_AvgSprite.SetSrcRect(0.0f, 0.0f, 1.0f, 1.0f);
  g_AvgSprite.SetColor(nAlpha, 255, 255, 255);
  DrawAvgSprite(SLOT_DIM, mat);
}

void DrawPortrait(int nSlot, float x, bool bLit) {
  D3DXMATRIX mat;
  D3DXMatrixTranslation(&mat, x, 85.0f, 0.0f);
  g_AvgSprite.SetSrcRect(0.0f, 0.0f, 512.0f, 512.0f);
  if (bLit) {
    g_AvgSprite.SetColor(255, 255, 255, 255);
  } else {
    g_AvgSprite.SetColor(255, 100, 100, 100);
  }
  DrawAvgSprite(nSlot, mat);
}

void DrawPanel() {
  D3DXMATRIX matTrans, matScale;
  D3DXMatrixTranslation(&matTrans, 0.0f, 440.0f, 0.0f);
  D3DXMatrixScaling(&matScale, 1.6f, 1.0f, 1.0f);
  g_AvgSprite.SetSrcRect(0.0f, 0.0f, 512.0f, 130.0f);
  g_AvgSprite.SetColor(255, 255, 255, 255);
  DrawAvgSprite(SLOT_PANEL, matTrans * matScale);
}

}  // namespace

void CAvgText::Draw() { DrawWindow(SLOT_PORTRAIT_PLAYER, SLOT_PORTRAIT_ENEMY); }
void CAvgText::DrawSwapped() { DrawWindow(SLOT_PORTRAIT_ENEMY, SLOT_PORTRAIT_PLAYER); }

void CAvgText::DrawWindow(int nLeftSlot, int nRightSlot) {
  // A finished conversation takes no keys: the fight's Z is a shot key.
  if (m_nAvpMove != AVP_IDLE && m_nAvpMove != AVP_END) CheckKey();

  if (m_nAvpMove == AVP_CLOSE) {
    DrawDimLayer(FadeOut());
    return;
  }
  if (m_nAvpMove != AVP_TALK) return;

  DrawDimLayer(FadeIn());
  if (IsLine("C") || IsLine("R")) {
    DrawPortrait(nRightSlot, m_fRightX, false);
    DrawPortrait(nLeftSlot, m_fLeftX, true);
  }
  if (IsLine("P")) {
    DrawPortrait(nRightSlot, m_fRightX, false);
    DrawPortrait(nLeftSlot, m_fLeftX, true);
    DrawPanel();
  } else if (IsLine("E")) {
    DrawPortrait(nLeftSlot, m_fLeftX, false);
    DrawPortrait(nRightSlot, m_fRightX, true);
    DrawPanel();
  }
  if (IsLine("C")) {
    SlideLeft();
  } else if (IsLine("R")) {
    SlideRight();
  }

  if (IsLine("A")) {
    NextLine();
  } else if (IsLine("P") || IsLine("E")) {
    const bool bPlayer = IsLine("P");
    strcpy(g_App.m_szText, GetLine(m_nNowCnt + 2));
    g_Direct3D.DrawText(15, 448, 800, 600, g_App.m_szText, bPlayer ? 0xFFFF00FF : 0xFFFF0000, 3);
  }
}
