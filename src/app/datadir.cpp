#include "app/datadir.h"

#include <windows.h>
#include <stdio.h>

CDataDir::CDataDir(const char* pszSub) {
  // Both paths fit in 256 characters; a longer one is cut, the change of
  // directory then fails and the loads find nothing, as with missing data.
  if (GetCurrentDirectoryA(256, m_szDir) >= 256) m_szDir[0] = '\0';
  char szSubDir[256];
  snprintf(szSubDir, sizeof szSubDir, "%s%s", m_szDir, pszSub);
  SetCurrentDirectoryA(szSubDir);
}

CDataDir::~CDataDir() {
  if (m_szDir[0] != '\0') SetCurrentDirectoryA(m_szDir);
}
