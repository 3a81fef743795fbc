// A fresh directory under /tmp, current while the object lives, removed
// with everything the test wrote into it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchDir {
 public:
  explicit ScratchDir(const char* pszPrefix) {
    char saved[4096];
    if (getcwd(saved, sizeof saved) != nullptr) m_saved = saved;
    std::string tmpl = std::string("/tmp/") + pszPrefix + ".XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
      ADD_FAILURE() << "no scratch directory " << tmpl;
      return;
    }
    m_root = tmpl;
  }
  ~ScratchDir() {
    if (!m_saved.empty() && chdir(m_saved.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_saved;
    if (!m_root.empty()) std::filesystem::remove_all(m_root);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Root() const { return m_root; }

 private:
  std::string m_saved, m_root;
};
