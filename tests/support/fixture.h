// The test fixtures kept in tests/fixtures. A fixture that is not there fails
// the test with its path, so a broken checkout is told apart from a fault.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fixture {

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

}  // namespace fixture
