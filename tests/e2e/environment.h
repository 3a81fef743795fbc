// The environment a test hands the game it starts: this process's own, with
// the given variables set over it, as execve takes it.
#pragma once

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& set) {
    for (char** e = environ; *e; ++e) {
      const std::string s = *e;
      if (!set.count(s.substr(0, s.find('=')))) strings_.push_back(s);
    }
    for (const auto& [k, v] : set) strings_.push_back(k + "=" + v);
    for (std::string& s : strings_) envp_.push_back(s.data());
    envp_.push_back(nullptr);
  }
  char** envp() { return envp_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> envp_;
};

}  // namespace e2e
