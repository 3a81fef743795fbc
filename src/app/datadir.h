// Loads open files by bare name inside a subdirectory of the data tree: this
// changes into "<current directory><sub>" and back again when it goes out
// of scope.
#pragma once

class CDataDir {
 public:
  explicit CDataDir(const char* pszSub);
  ~CDataDir();
  CDataDir(const CDataDir&) = delete;
  CDataDir& operator=(const CDataDir&) = delete;

 private:
  char m_szDir[256];
};
