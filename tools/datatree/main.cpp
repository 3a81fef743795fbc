// Writes the placeholder data tree: every file of the table in tree.cpp,
// below the output directory. Usage: wingfall_datatree OUTPUT SOURCE, where
// SOURCE is the repository, from which the hand-written files are copied
// when they are there. A file whose bytes are already in place is left
// alone, so a rebuild touches nothing that did not change.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tree.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path& p, std::string* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// An empty string: this file is written.
std::string Place(const fs::path& target, const std::string& bytes) {
  std::string old;
  if (ReadAll(target, &old) && old == bytes) return {};
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  const fs::path part = target.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return "cannot write " + part.string();
  }
  fs::rename(part, target, ec);
  return ec ? "cannot write " + target.string() + ": " + ec.message() : std::string();
}

std::string Make(const datatree::TreeFile& f, const fs::path& output, const fs::path& source) {
  const fs::path target = output / f.path;
  if (!f.copyFrom.empty()) {
    std::string bytes;
    if (!ReadAll(source / f.copyFrom, &bytes)) return {};  // not written yet: the tree goes without it
    return Place(target, bytes);
  }
  const std::string bytes = f.make();
  if (bytes.empty()) return "nothing made for " + f.path;
  return Place(target, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT SOURCE\n", argv[0]);
    return 2;
  }
  const fs::path output = argv[1], source = argv[2];
  const auto& files = datatree::TreeFiles();
  std::vector<std::string> errors(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < files.size();) errors[i] = Make(files[i], output, source);
  };
  std::vector<std::thread> pool;
  const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  int failed = 0;
  for (const std::string& e : errors) {
    if (e.empty()) continue;
    std::fprintf(stderr, "wingfall_datatree: %s\n", e.c_str());
    ++failed;
  }
  return failed ? 1 : 0;
}
