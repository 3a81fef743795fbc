// The sound manager heard through the loopback device: copies taken in turn,
// group volumes, looping and stopping, a decoded tune in its copies, every
// bad sound file with its result, the start-up loads of WinMain, and the
// data tree's effects and tunes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cd3dbase.h"
#include "app/winmain.h"
#include "common/switches.h"
#include "dsound/loopback.h"
#include "game/game_reset.h"
#include "lib/cdirectsound.h"
#include "support/fixture.h"
#include "support/ogg_encode.h"

#include <vorbis/vorbisfile.h>

namespace fs = std::filesystem;

namespace {

std::string Le16(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::string Chunk(const std::string& id, const std::string& data, std::int64_t size = -1) {
  std::string c =
      id + Le32(size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(size)) + data;
  if (data.size() % 2 == 1) c += '\0';
  return c;
}

// A 16-bit mono WAV at the loopback rate holding `frames` frames of `level`.
std::string DcWave(std::uint32_t frames, float level, std::uint32_t tag = 1) {
  const std::int16_t s = static_cast<std::int16_t>(level * 32767);
  std::string data;
  for (std::uint32_t i = 0; i < frames; i++) data += Le16(static_cast<std::uint16_t>(s));
  const std::uint32_t rate = platform::dsound::kLoopbackFrequency;
  std::string fmt = Le16(tag) + Le16(1) + Le32(rate) + Le32(rate * 2) + Le16(2) + Le16(16);
  if (tag != 1) fmt += Le16(0);  // no extra format bytes
  const std::string body = Chunk("fmt ", fmt) + Chunk("data", data);
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size() + 4)) + "WAVE" + body;
}

// Appends an Ogg Vorbis stream of `frames` frames of a quiet tone (a second
// call with another serial number makes a chained file).
void AppendOgg(std::string* out, int channels, long rate, long frames, int serial) {
  ASSERT_TRUE(AppendOggVorbis(out, channels, rate, frames, 0.1f, serial, [](long frame, int c) {
    return 0.25f * std::sin(0.05f * static_cast<float>(frame) * (c + 1));
  }));
}

std::string Ogg(int channels, long rate, long frames) {
  std::string s;
  AppendOgg(&s, channels, rate, frames, 1);
  return s;
}

// The 16-bit samples of an Ogg file, decoded here on their own.
std::string DecodeOgg(const std::string& path) {
  std::string pcm;
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return pcm;
  char chunk[4096];
  int section = 0;
  long got;
  while ((got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) pcm.append(chunk, got);
  ov_clear(&vf);
  return pcm;
}

// What a copy of a slot holds: its format and its bytes.
struct CopyContents {
  WAVEFORMATEX format{};
  std::string bytes;
};
CopyContents ReadCopy(IDirectSoundBuffer8* pCopy) {
  CopyContents c;
  EXPECT_EQ(pCopy->GetFormat(&c.format, sizeof c.format, nullptr), DS_OK);
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  pCopy->GetCaps(&caps);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (pCopy->Lock(0, caps.dwBufferBytes, &p1, &n1, &p2, &n2, 0) == DS_OK) {
    c.bytes.assign(static_cast<const char*>(p1), n1);
    if (p2) c.bytes.append(static_cast<const char*>(p2), n2);
    pCopy->Unlock(p1, n1, p2, n2);
  }
  return c;
}

class SoundManager : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    saved_ = saved;
    char tmpl[] = "/tmp/sound_manager_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(chdir(root_.c_str()), 0);
    ResetProgram();
    platform::Switches s;
    s.audio = platform::AudioOutput::Loopback;
    s.answer = platform::StartAnswer::Window;  // message boxes go to stderr
    s.verbose = true;                          // and so do the traces
    platform::SetSwitchesForTest(s);
    sound_ = std::make_unique<CDirectSound>();
    ASSERT_EQ(sound_->Init(NULL), 1);
  }
  void TearDown() override {
    sound_.reset();
    ResetProgram();  // what the start-up test's WinMain left
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories((fs::path(root_) / name).parent_path());
    std::ofstream(fs::path(root_) / name, std::ios::binary) << bytes;
  }
  std::vector<float> Render(std::uint32_t frames) {
    return platform::dsound::RenderLoopback(sound_->m_pDS, frames);
  }
  float LevelAfter(std::uint32_t frames) {
    const std::vector<float> out = Render(frames);
    return out.empty() ? NAN : out[out.size() - 2];
  }
  DWORD PositionOf(int slot, int copy) {
    DWORD play = 0;
    EXPECT_EQ(sound_->m_pBuffer[slot][copy]->GetCurrentPosition(&play, nullptr), DS_OK);
    return play;
  }
  bool SlotEmpty(int slot) {
    for (int i = 0; i < SOUND_COPIES; i++) {
      if (sound_->m_pBuffer[slot][i] != NULL || sound_->m_p3DBuffer[slot][i] != NULL) return false;
    }
    return true;
  }

  std::string saved_;
  std::string root_;
  std::unique_ptr<CDirectSound> sound_;
};

TEST_F(SoundManager, PlaysTakeTheCopiesInTurnAndTheTwentyFirstRestartsCopyZero) {
  Write("Shot.wav", DcWave(44100, 0.01f));
  ASSERT_EQ(sound_->LoadWave("SHOT.wav", 1, 6), 1);
  for (int i = 0; i < SOUND_COPIES; i++) {
    ASSERT_NE(sound_->m_pBuffer[6][i], nullptr);
    ASSERT_NE(sound_->m_p3DBuffer[6][i], nullptr);
  }
  for (int i = 0; i < SOUND_COPIES; i++) {
    sound_->Play(6, VOLGROUP_SE, 0);
    Render(100);
  }
  EXPECT_EQ(sound_->m_nNextCopy[6], 0);
  EXPECT_EQ(PositionOf(6, 0), 2000u * 2);  // 20 renders of 100 frames
  EXPECT_EQ(PositionOf(6, 19), 100u * 2);
  sound_->Play(6, VOLGROUP_SE, 0);
  EXPECT_EQ(sound_->m_nNextCopy[6], 1);
  EXPECT_EQ(PositionOf(6, 0), 0u);
  EXPECT_EQ(PositionOf(6, 1), 1900u * 2);  // the others play on
  // Twenty copies at once, mixed: 20 × 0.01.
  EXPECT_NEAR(LevelAfter(10), 0.2f, 1e-3f);

  // Stop rewinds the turn to copy 0; an empty slot plays nothing.
  sound_->Stop(6);
  EXPECT_EQ(sound_->m_nNextCopy[6], 0);
  EXPECT_NEAR(LevelAfter(10), 0.0f, 1e-6f);
  sound_->Play(6, VOLGROUP_SE, 0);
  EXPECT_EQ(sound_->IsPlaying(sound_->m_pBuffer[6][0]), 1);
  EXPECT_EQ(sound_->IsPlaying(sound_->m_pBuffer[6][1]), 0);
  sound_->m_nNextCopy[7] = 3;
  sound_->Play(7, VOLGROUP_SE, 0);
  EXPECT_EQ(sound_->m_nNextCopy[7], 3);
}

TEST_F(SoundManager, GroupVolumeReachesOnlyTheCopiesLastPlayedInTheGroup) {
  Write("a.wav", DcWave(44100, 0.25f));
  Write("b.wav", DcWave(44100, 0.5f));
  ASSERT_EQ(sound_->LoadWave("a.wav", 1, 0), 1);
  ASSERT_EQ(sound_->LoadWave("b.wav", 1, 1), 1);
  sound_->Play(0, VOLGROUP_SE, 1);
  sound_->Play(1, VOLGROUP_WEAPON, 1);
  EXPECT_NEAR(LevelAfter(512), 0.75f, 1e-3f);
  // −6 dB on the weapon group: a gain of 0.501 on slot 1 only, at once.
  sound_->SetGroupVolume(VOLGROUP_WEAPON, -600);
  EXPECT_NEAR(LevelAfter(512), 0.25f + 0.5f * 0.501187f, 1e-3f);
  LONG volume = 0;
  sound_->m_pBuffer[1][1]->GetVolume(&volume);
  EXPECT_EQ(volume, 0);  // never played: keeps its volume until its first play
  sound_->Play(1, VOLGROUP_WEAPON, 1);
  EXPECT_NEAR(LevelAfter(512), 0.25f + 2 * 0.5f * 0.501187f, 1e-3f);
  // Copy 0 of slot 0 moves from the effects group to the weapon group.
  sound_->m_nNextCopy[0] = 0;
  sound_->Play(0, VOLGROUP_WEAPON, 1);
  sound_->SetGroupVolume(VOLGROUP_SE, DSBVOLUME_MIN);
  EXPECT_NEAR(LevelAfter(512), (0.25f + 2 * 0.5f) * 0.501187f, 1e-3f);
}

TEST_F(SoundManager, ALoopingCopySoundsPastItsEndUntilStopped) {
  Write("loop.wav", DcWave(1000, 0.5f));
  ASSERT_EQ(sound_->LoadWave("loop.wav", 0, 3), 1);
  EXPECT_EQ(sound_->m_p3DBuffer[3][0], nullptr);
  sound_->Play(3, VOLGROUP_MUSIC, 1);
  EXPECT_NEAR(LevelAfter(5000), 0.5f, 1e-3f);
  sound_->StopAll();
  EXPECT_NEAR(LevelAfter(64), 0.0f, 1e-6f);
  sound_->Play(3, VOLGROUP_MUSIC, 0);  // once: silent after its end
  const std::vector<float> out = Render(2000);
  EXPECT_NEAR(out[2 * 900], 0.5f, 1e-3f);
  EXPECT_NEAR(out[2 * 1500], 0.0f, 1e-6f);
}

TEST_F(SoundManager, DecodedTunesFillEveryCopyAndKeepNoSecondImage) {
  const struct {
    int channels;
    long rate;
    long frames;
  } cases[] = {{1, 22050, 30000}, {2, 44100, 50000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    Write("BGM/Tune.ogg", Ogg(c.channels, c.rate, c.frames));
    ASSERT_EQ(sound_->LoadOgg("bgm/TUNE.OGG", 0, 100), 1);
    EXPECT_EQ(sound_->m_pDecoded[100], nullptr);
    const std::uint32_t n = static_cast<std::uint32_t>(c.frames * c.channels * 2);
    for (int i = 0; i < SOUND_COPIES; i++) {
      ASSERT_NE(sound_->m_pBuffer[100][i], nullptr);
      EXPECT_EQ(sound_->m_p3DBuffer[100][i], nullptr);
      EXPECT_EQ(sound_->m_nCopyGroup[100][i], -1);
    }
    // The format the tune's wave header gives, and in every copy (a
    // duplicate's memory is copy 0's) the samples of the whole file.
    const CopyContents copy = ReadCopy(sound_->m_pBuffer[100][7]);
    EXPECT_EQ(copy.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(copy.format.nChannels, c.channels);
    EXPECT_EQ(copy.format.nSamplesPerSec, static_cast<DWORD>(c.rate));
    EXPECT_EQ(copy.format.nAvgBytesPerSec, static_cast<DWORD>(c.rate * c.channels * 2));
    EXPECT_EQ(copy.format.nBlockAlign, c.channels * 2);
    EXPECT_EQ(copy.format.wBitsPerSample, 16);
    ASSERT_EQ(copy.bytes.size(), n);
    EXPECT_TRUE(copy.bytes == DecodeOgg(root_ + "/BGM/Tune.ogg"));
    sound_->ReleaseSlot(100);
    EXPECT_EQ(sound_->m_pDecoded[100], nullptr);
    EXPECT_TRUE(SlotEmpty(100));
  }
}

TEST_F(SoundManager, BadSoundFilesFailCleanlyOrLoadWhatIsThere) {
  const std::string good = Ogg(2, 44100, 20000);
  std::string chained;  // its estimate, from the first link's format, falls short
  AppendOgg(&chained, 1, 11025, 5000, 1);
  AppendOgg(&chained, 2, 44100, 20000, 2);
  Write("notogg.ogg", DcWave(100, 0.5f));
  Write("headers.ogg", good.substr(0, 200));
  Write("chained.ogg", chained);
  // Cut in the middle of the audio: what is there loads, as libvorbisfile
  // measures and decodes it.
  const std::string longer = Ogg(2, 44100, 200000);
  Write("cut.ogg", longer.substr(0, longer.size() * 3 / 4));
  Write("notwave.wav", "RIFX" + Le32(4) + "WAVE");
  Write("empty.wav", DcWave(0, 0.5f));
  Write("float.wav", DcWave(100, 0.5f, 3));
  Write("cut.wav", DcWave(100, 0.5f).substr(0, 60));  // data says 200 bytes, 16 are there
  std::string huge = DcWave(8, 0.5f);                 // data says 256 MB, 16 bytes are there
  huge.replace(40, 4, Le32(256u << 20));
  Write("huge.wav", huge);

  const struct {
    const char* file;
    int result;
    const char* message;  // the box text, when there is one
    const char* trace;
    DWORD bytes;  // of a WAV that loads: its buffer holds what the file does
  } cases[] = {
      {"missing.ogg", 0, nullptr, nullptr, 0},
      {"notogg.ogg", 0, nullptr, nullptr, 0},
      {"headers.ogg", 0, nullptr, nullptr, 0},
      {"chained.ogg", 0, nullptr, nullptr, 0},
      {"cut.ogg", 1, nullptr, nullptr, 0},
      {"missing.wav", 0, nullptr, "FindResource", 0},
      {"notwave.wav", 0, nullptr, "mmioFOURCC", 0},
      {"empty.wav", 0, "セカンダリバッファを作成に失敗", nullptr, 0},
      {"float.wav", 0, "セカンダリバッファを作成に失敗", nullptr, 0},
      // What the file holds loads, and no more.
      {"cut.wav", 1, nullptr, nullptr, 16},
      {"huge.wav", 1, nullptr, nullptr, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const bool ogg = std::string(c.file).find(".ogg") != std::string::npos;
    testing::internal::CaptureStderr();
    const int result = ogg ? sound_->LoadOgg(c.file, 0, 101) : sound_->LoadWave(c.file, 1, 101);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    if (c.message != nullptr) {
      EXPECT_NE(err.find(std::string("[DirectSoundエラー] ") + c.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("DirectSoundエラー"), std::string::npos) << err;
    }
    if (c.trace != nullptr) {
      EXPECT_NE(err.find(c.trace), std::string::npos) << err;
    }
    EXPECT_EQ(SlotEmpty(101), c.result == 0);
    if (ogg && c.result == 1) {
      // The copies hold what was decoded: some, not all, whole frames.
      DSBCAPS caps{};
      sound_->m_pBuffer[101][0]->GetCaps(&caps);
      EXPECT_GT(caps.dwBufferBytes, 0u);
      EXPECT_LT(caps.dwBufferBytes, 200000u * 4);
      EXPECT_EQ(caps.dwBufferBytes % 4, 0u);
    }
    EXPECT_EQ(sound_->m_pDecoded[101], nullptr);
    if (!ogg && c.result == 1) {
      EXPECT_EQ(c.trace, nullptr);
      EXPECT_EQ(err, "");
      DSBCAPS caps{};
      sound_->m_pBuffer[101][0]->GetCaps(&caps);
      EXPECT_EQ(caps.dwBufferBytes, c.bytes);
    }
    sound_->ReleaseSlot(101);
  }
}

TEST_F(SoundManager, StartUpLoadsFillTheEffectAndMusicSlots) {
  static const char* const kEffects[] = {
      "decide.WAV", "Cancel.wav", "OTO036.wav", "shot1.wav",   "Shot2.wav",   "Shot3.wav", "Shot4.wav",
      "Shot5.wav",  "Shot6.wav",  "SHOT7.wav",  "Hit1.wav",    "Hit2.wav",    "Hit3.wav",  "Bomb1.wav",
      "Bomb2.wav",  "Bomb3.wav",  "bomb4.wav",  "Damage1.wav", "Warning.wav", "Wing.wav"};
  for (const char* name : kEffects) Write(std::string("System/se/") + name, DcWave(200, 0.1f));
  const std::string tune = Ogg(2, 44100, 5000);
  for (const char* name : {"Insane_Banquet.ogg", "se-048.OGG", "jazzy.ogg"})
    Write(std::string("System/bgm/") + name, tune);
  platform::Switches s;
  s.answer = platform::StartAnswer::Window;
  s.device = platform::DeviceKind::Null;
  s.simulatedClock = true;
  s.endFrame = 1;
  s.audio = platform::AudioOutput::Loopback;
  platform::SetSwitchesForTest(s);

  EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(1), NULL, NULL, SW_SHOWDEFAULT), 0);

  for (int slot = 0; slot < 102; slot++) {
    SCOPED_TRACE(slot);
    const bool effect = slot < 20;
    const bool music = slot >= 99;
    EXPECT_EQ(g_Sound.m_pBuffer[slot][19] != NULL, effect || music);
    EXPECT_EQ(g_Sound.m_p3DBuffer[slot][19] != NULL, effect);
    EXPECT_EQ(g_Sound.m_pDecoded[slot], nullptr);  // a tune is held by its copies only
  }
  EXPECT_EQ(g_Sound.m_lGroupVolume[VOLGROUP_TITLE_MUSIC], -960);
}

// The data tree's effects, slot by slot.
const char* const kTreeEffects[20] = {"Decide.wav", "Cancel.wav", "oto036.wav",  "Shot1.wav",   "Shot2.wav",
                                      "Shot3.wav",  "Shot4.wav",  "Shot5.wav",   "Shot6.wav",   "Shot7.wav",
                                      "Hit1.wav",   "Hit2.wav",   "Hit3.wav",    "Bomb1.wav",   "Bomb2.wav",
                                      "Bomb3.wav",  "Bomb4.wav",  "Damage1.wav", "Warning.wav", "Wing.wav"};

TEST_F(SoundManager, TreeEffectsOpenAsMonoPcmAndLastAsLongAsTheirKind) {
  std::set<std::string> seen;
  for (int slot = 0; slot < 20; ++slot) {
    SCOPED_TRACE(kTreeEffects[slot]);
    const std::string path = fixture::TreePath(std::string("system/SE/") + kTreeEffects[slot]);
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
    const std::string name = kTreeEffects[slot];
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
  const std::vector<float> out = Render(2048);
  float level = 0;
  for (float v : out) level = std::max(level, std::fabs(v));
  EXPECT_GT(level, 0.1f);
}

TEST_F(SoundManager, TreeTunesDecodeAndTheirEndJoinsTheirStart) {
  const char* tunes[3] = {"insane_banquet.ogg", "se-048.ogg", "jazzy.ogg"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(tunes[i]);
    const int slot = BGM_INSANE_BANQUET + i;
    ASSERT_EQ(sound_->LoadOgg(fixture::TreePath(std::string("system/BGM/") + tunes[i]).c_str(), 0, slot), 1);
    const CopyContents copy = ReadCopy(sound_->m_pBuffer[slot][0]);
    const std::uint32_t rate = copy.format.nSamplesPerSec;
    const std::uint32_t bytes = static_cast<std::uint32_t>(copy.bytes.size());
    EXPECT_EQ(copy.format.nChannels, 2);
    EXPECT_EQ(rate, 44100u);
    const double seconds = bytes / (4.0 * rate);
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 40.0);
    // Looping takes the last frame to the first: both channels join with a
    // step like the music's own from one frame to the next, not a cut.
    ASSERT_GT(bytes, 4u);
    const auto* pcm = reinterpret_cast<const std::int16_t*>(copy.bytes.data());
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
