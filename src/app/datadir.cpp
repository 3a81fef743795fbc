#include "app/datadir.h"

#include <string.h>

CDataDir::CDataDir(const char* pszSub) : m_szDir{}, m_bEntered(FALSE) {
  // 0 is a failure, a value of at least the buffer size the size needed:
  // either way the buffer holds no directory.
  const DWORD dwLen = GetCurrentDirectoryA(sizeof m_szDir, m_szDir);
  if (dwLen == 0 || dwLen >= sizeof m_szDir || pszSub == NULL) return;
  const size_t nSub = strlen(pszSub);
  if (dwLen + nSub >= sizeof m_szDir) return;
  char szSubDir[256];
  memcpy(szSubDir, m_szDir, dwLen);
  memcpy(szSubDir + dwLen, pszSub, nSub + 1);
  m_bEntered = SetCurrentDirectoryA(szSubDir);
}

CDataDir::~CDataDir() {
  if (m_bEntered) SetCurrentDirectoryA(m_szDir);
}
