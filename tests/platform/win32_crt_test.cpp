// The C runtime's rand as the Windows runtime has it, in place of the C
// library's for the whole program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int n) {
  std::vector<int> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(std::rand());
  return out;
}

const std::vector<int> kFromSeedOne = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

static_assert(RAND_MAX == 32767, "the game divides by the Windows RAND_MAX");

TEST(Win32Rand, UnseededThreadDrawsTheWindowsSequence) {
  // A new thread has never been seeded, as the game's thread at start.
  std::vector<int> drawn;
  std::thread([&] { drawn = Draw(10); }).join();
  EXPECT_EQ(drawn, kFromSeedOne);
}

TEST(Win32Rand, SrandRestartsTheSequence) {
  std::srand(1);
  EXPECT_EQ(Draw(10), kFromSeedOne);
  std::srand(12345);
  EXPECT_EQ(Draw(5), (std::vector<int>{7584, 19164, 25795, 22125, 5828}));
  std::srand(12345);
  EXPECT_EQ(rand(), 7584);  // the global name is the same function
}

TEST(Win32Rand, ThreadsKeepTheirOwnSequence) {
  std::srand(1);
  Draw(3);
  std::thread([] { Draw(50); }).join();  // another thread's draws take nothing from this one
  EXPECT_EQ(std::rand(), kFromSeedOne[3]);
}

}  // namespace
