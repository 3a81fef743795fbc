// The test fixtures kept in tests/fixtures, and the data tree the build
// makes. A fixture that is not there fails
// the test with its path, so a broken checkout is told apart from a fault.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fixture {

#ifdef FIXTURE_DIR
// Path of tests/fixtures/xfile/<name>; reports a failure when it is missing.
inline std::string XFilePath(const char* name) {
  const std::string path = std::string(FIXTURE_DIR) + "/xfile/" + name;
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing fixture " << path;
  return path;
}

// The bytes of tests/fixtures/xfile/<name>.
inline std::string ReadXFile(const char* name) {
  std::ifstream in(XFilePath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
#endif

#ifdef DATA_TREE_DIR
// Path of <rel> in the placeholder data tree that the build makes (the
// datatree target); reports a failure when it is missing.
inline std::string TreePath(const std::string& rel) {
  const std::string path = std::string(DATA_TREE_DIR) + "/" + rel;
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing tree file " << path;
  return path;
}
#endif

}  // namespace fixture
