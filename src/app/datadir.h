// Loads open files by bare name inside a subdirectory of the data tree: this
// changes into "<current directory><sub>" and, when it got there, back again
// when it goes out of scope. Every scene's load step enters its folders so:
//
//   CDataDir dir("/system/img/Title");
//   if (dir.IsEntered()) { ...loads by bare name... }
#pragma once

#include <windows.h>

class CDataDir {
 public:
  explicit CDataDir(const char* pszSub);
  ~CDataDir();
  CDataDir(const CDataDir&) = delete;
  CDataDir& operator=(const CDataDir&) = delete;

  // Whether the subdirectory is now current. Not when it is missing, or when
  // the current directory could not be read or the joined path does not fit
  // the 256 characters (it is never cut short: a cut path can name another,
  // real folder). The loads then do not run, as with missing data, and a
  // trace names the directory.
  BOOL IsEntered() const { return m_bEntered; }

 private:
  char m_szDir[256];
  BOOL m_bEntered;
};
