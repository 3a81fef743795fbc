#include "app/datadir.h"

#include <dxerr.h>
#include <stdio.h>
#include <string.h>

CDataDir::CDataDir(const char* pszSub) : m_szDir{}, m_bEntered(FALSE) {
  if (pszSub == NULL) return;
  char szMsg[512];
  // 0 is a failure, a value of at least the buffer size the size needed:
  // either way the buffer holds no directory.
  const DWORD dwLen = GetCurrentDirectoryA(sizeof m_szDir, m_szDir);
  if (dwLen == 0 || dwLen >= sizeof m_szDir) {
    snprintf(szMsg, sizeof szMsg, "%s: the current directory cannot be read, or is longer than %u characters",
             pszSub, (unsigned)sizeof m_szDir - 1);
    DXTRACE_MSG(szMsg);
    m_szDir[0] = '\0';
    return;
  }
  const size_t nSub = strlen(pszSub);
  if (dwLen + nSub >= sizeof m_szDir) {
    snprintf(szMsg, sizeof szMsg, "%s%s: the path is longer than %u characters", m_szDir, pszSub,
             (unsigned)sizeof m_szDir - 1);
    DXTRACE_MSG(szMsg);
    return;
  }
  char szSubDir[256];
  memcpy(szSubDir, m_szDir, dwLen);
  memcpy(szSubDir + dwLen, pszSub, nSub + 1);
  m_bEntered = SetCurrentDirectoryA(szSubDir);
  if (!m_bEntered) {
    snprintf(szMsg, sizeof szMsg, "%s: the data directory cannot be entered", szSubDir);
    DXTRACE_MSG(szMsg);
  }
}

CDataDir::~CDataDir() {
  if (m_bEntered) SetCurrentDirectoryA(m_szDir);
}
