// The table of the data tree: every file the game opens, at the path the
// game names it by (below the directory the game starts in), and what
// makes it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace datatree {

struct TreeFile {
  std::string path;
  // The file's bytes; empty when the file is copied instead.
  std::function<std::string()> make;
  // A file of the repository copied when it is there (the effect and the
  // vertex shaders, which are written by hand).
  std::string copyFrom;
};

const std::vector<TreeFile>& TreeFiles();

}  // namespace datatree
