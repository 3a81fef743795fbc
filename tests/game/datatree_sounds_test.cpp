// The data tree's sounds through the game's WAV reader and sound manager:
// every effect opens as the 3-D mono PCM its slot is loaded with and is as
// long as its kind, and the three tunes decode and loop without a jump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/switches.h"
#include "dsound/loopback.h"
#include "lib/cdirectsound.h"
#include "support/fixture.h"

namespace {

const char* const kEffects[20] = {"Decide.wav", "Cancel.wav", "oto036.wav", "Shot1.wav",   "Shot2.wav",
                                  "Shot3.wav",  "Shot4.wav",  "Shot5.wav",  "Shot6.wav",   "Shot7.wav",
                                  "Hit1.wav",   "Hit2.wav",   "Hit3.wav",   "Bomb1.wav",   "Bomb2.wav",
                                  "Bomb3.wav",  "Bomb4.wav",  "Damage1.wav", "Warning.wav", "Wing.wav"};

class TreeSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Switches s;
    s.audio = platform::AudioOutput::Loopback;
    s.answer = platform::StartAnswer::Window;
    platform::SetSwitchesForTest(s);
    sound_ = std::make_unique<CDirectSound>();
    ASSERT_EQ(sound_->Init(NULL), 1);
  }
  void TearDown() override {
    sound_.reset();
    platform::SetSwitchesForTest(platform::Switches{});
  }
  std::unique_ptr<CDirectSound> sound_;
};

TEST_F(TreeSounds, EffectsOpenAsMonoPcmAndLastAsLongAsTheirKind) {
  std::set<std::string> seen;
  for (int slot = 0; slot < 20; ++slot) {
    SCOPED_TRACE(kEffects[slot]);
    const std::string path = fixture::TreePath(std::string("system/SE/") + kEffects[slot]);
    CWaveFile wave;
    ASSERT_EQ(wave.Open(const_cast<char*>(path.c_str()), NULL, 1), S_OK);
    const WAVEFORMATEX* f = wave.GetFormat();
    EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f->nChannels, 1);  // loaded with 3-D control
    EXPECT_EQ(f->wBitsPerSample, 16);
    const double seconds = static_cast<double>(wave.GetSize()) / f->nAvgBytesPerSec;
    std::vector<std::int16_t> pcm(wave.GetSize() / 2);
    DWORD read = 0;
    ASSERT_EQ(wave.Read(reinterpret_cast<BYTE*>(pcm.data()), wave.GetSize(), &read), S_OK);
    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 12000);  // heard, not a whisper
    seen.insert(std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
    const std::string name = kEffects[slot];
    if (name.starts_with("Shot") || name.starts_with("Hit")) {
      EXPECT_LT(seconds, 0.5);
    } else if (name.starts_with("Bomb")) {
      EXPECT_GT(seconds, name == "Bomb4.wav" ? 1.2 : 0.45);  // a defeat outlasts a hit
    } else if (name == "Warning.wav") {
      EXPECT_GT(seconds, 0.8);
    }
    EXPECT_LT(seconds, 2.0);
    ASSERT_EQ(sound_->LoadWave(path.c_str(), 1, slot), 1);
  }
  EXPECT_EQ(seen.size(), 20u);  // no two alike

  // A loaded effect is heard.
  sound_->Play(0, VOLGROUP_SE, 0);
  const std::vector<float> out = platform::dsound::RenderLoopback(sound_->m_pDS, 2048);
  float level = 0;
  for (float v : out) level = std::max(level, std::fabs(v));
  EXPECT_GT(level, 0.1f);
}

TEST_F(TreeSounds, TunesDecodeAndTheirEndJoinsTheirStart) {
  const char* tunes[3] = {"insane_banquet.ogg", "se-048.ogg", "jazzy.ogg"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(tunes[i]);
    const int slot = BGM_INSANE_BANQUET + i;
    ASSERT_EQ(sound_->LoadOgg(fixture::TreePath(std::string("system/BGM/") + tunes[i]).c_str(), 0, slot), 1);
    const BYTE* image = sound_->m_pDecoded[slot];
    ASSERT_NE(image, nullptr);
    std::uint16_t channels = 0;
    std::uint32_t rate = 0, bytes = 0;
    std::memcpy(&channels, image + 22, 2);
    std::memcpy(&rate, image + 24, 4);
    std::memcpy(&bytes, image + 42, 4);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100u);
    const double seconds = bytes / (4.0 * rate);
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 40.0);
    // Looping takes the last frame to the first: both channels join with a
    // step like the music's own from one frame to the next, not a cut.
    const auto* pcm = reinterpret_cast<const std::int16_t*>(image + 46);
    const std::size_t frames = bytes / 4;
    double meanStep = 0;
    for (std::size_t f = 1; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) meanStep += std::abs(pcm[2 * f + c] - pcm[2 * (f - 1) + c]);
    }
    meanStep /= 2.0 * static_cast<double>(frames - 1);
    EXPECT_GT(meanStep, 20.0);  // music, not silence
    for (int c = 0; c < 2; ++c) EXPECT_LE(std::abs(pcm[c] - pcm[2 * (frames - 1) + c]), 10 * meanStep);
  }
}

}  // namespace
