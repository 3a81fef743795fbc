// DirectSound over OpenAL Soft, heard through the loopback device: COM
// references, locks, volumes applied at once, looping, restarts, stereo 3-D
// buffers, deferred 3-D settings, and the silent device of a machine
// without audio.
#include <gtest/gtest.h>

#include <dsound.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "common/switches.h"
#include "dsound/loopback.h"

namespace {

WAVEFORMATEX Pcm16(WORD channels, DWORD rate = platform::dsound::kLoopbackFrequency) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(platform::AudioOutput::Loopback); }
  void TearDown() override {
    if (ds_ != nullptr) {
      EXPECT_EQ(ds_->Release(), 0u);
    }
    platform::SetSwitchesForTest(platform::Switches{});
  }

  void Open(platform::AudioOutput output) {
    platform::Switches s;
    s.audio = output;
    platform::SetSwitchesForTest(s);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }

  // A secondary buffer holding `frames` frames: `level` (full scale 1.0) on
  // every channel, or the per-channel levels of a stereo buffer.
  IDirectSoundBuffer* Make(DWORD flags, WORD channels, DWORD frames, float left, float right = 0.0f) {
    WAVEFORMATEX f = Pcm16(channels);
    DSBUFFERDESC desc{};
    desc.dwFlags = flags;
    desc.dwBufferBytes = frames * f.nBlockAlign;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (b == nullptr) return nullptr;
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(b->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0), DS_OK);
    auto* s = static_cast<std::int16_t*>(p);
    for (DWORD i = 0; i < frames; i++) {
      s[i * channels] = static_cast<std::int16_t>(left * 32767);
      if (channels == 2) s[i * 2 + 1] = static_cast<std::int16_t>(right * 32767);
    }
    EXPECT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
    return b;
  }

  std::vector<float> Render(std::uint32_t frames) { return platform::dsound::RenderLoopback(ds_, frames); }
  // The left and right levels of the last frame of a render.
  std::pair<float, float> LevelAfter(std::uint32_t frames) {
    const std::vector<float> out = Render(frames);
    if (out.size() < 2) return {NAN, NAN};
    return {out[out.size() - 2], out.back()};
  }

  IDirectSound8* ds_ = nullptr;
};

TEST_F(DirectSoundTest, ReferencesCountAsComDocumentsThem) {
  DSBUFFERDESC pd{};
  pd.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  IDirectSound3DListener8* listener = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener8, reinterpret_cast<void**>(&listener)), S_OK);
  void* none = nullptr;
  EXPECT_EQ(primary->QueryInterface(IID_IDirectSoundBuffer8, &none), E_NOINTERFACE);
  IDirectSoundBuffer* again = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&pd, &again, nullptr), DS_OK);
  EXPECT_EQ(again, primary);  // one primary buffer
  EXPECT_EQ(again->Release(), 2u);
  EXPECT_EQ(listener->SetDopplerFactor(1.0f, DS3D_IMMEDIATE), DS_OK);

  // The manager's pattern: take the 8 and 3-D interfaces of a buffer and of
  // its duplicate, then drop the original references.
  IDirectSoundBuffer* original = Make(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 1, 100, 0.5f);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &dup), DS_OK);
  IDirectSoundBuffer8* b8[2] = {};
  IDirectSound3DBuffer8* b3d[2] = {};
  IDirectSoundBuffer* made[2] = {original, dup};
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(made[i]->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8[i])), S_OK);
    ASSERT_EQ(made[i]->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&b3d[i])), S_OK);
    EXPECT_EQ(made[i]->Release(), 2u);
  }
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary, &dup), DSERR_INVALIDCALL);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(b8[i]->Release(), 1u);
    EXPECT_EQ(b3d[i]->Release(), 0u);
  }
  IDirectSoundBuffer* flat = Make(DSBCAPS_CTRLVOLUME, 1, 100, 0.5f);
  EXPECT_EQ(flat->QueryInterface(IID_IDirectSound3DBuffer, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(flat->Release(), 0u);
  EXPECT_EQ(listener->Release(), 1u);
  EXPECT_EQ(primary->Release(), 0u);
}

TEST_F(DirectSoundTest, LockWrapsRoundTheEndAndDuplicatesShareTheSamples) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLVOLUME, 1, 8, 0.0f);  // 16 bytes
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<char*>(p1) - static_cast<char*>(p2), 12);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b->Lock(12, 8, &p1, &n1, nullptr, nullptr, 0), DS_OK);  // no second pointer: up to the end
  EXPECT_EQ(n1, 4u);
  ASSERT_EQ(b->Lock(4, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1 + n2, 16u);
  EXPECT_EQ(b->Lock(16, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  b->Release();

  // A duplicate made before the samples were written plays them too.
  WAVEFORMATEX f = Pcm16(1);
  DSBUFFERDESC desc{};
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 4000 * 2;
  desc.lpwfxFormat = &f;
  IDirectSoundBuffer* original = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &original, nullptr), DS_OK);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &dup), DS_OK);
  ASSERT_EQ(original->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  for (DWORD i = 0; i < n1 / 2; i++) static_cast<std::int16_t*>(p1)[i] = 8192;
  ASSERT_EQ(original->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(dup->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const auto [l, r] = LevelAfter(1000);
  EXPECT_NEAR(l, 0.25f, 1e-3f);
  EXPECT_NEAR(r, 0.25f, 1e-3f);  // mono: centred at its full level
  dup->Release();
  original->Release();
}

TEST_F(DirectSoundTest, VolumeAppliesAtOnceToAPlayingBuffer) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D, 1, 44100, 0.5f);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const struct {
    LONG volume;
    float gain;
  } cases[] = {{0, 1.0f}, {-600, 0.501187f}, {-960, 0.331131f}, {-2000, 0.1f}, {DSBVOLUME_MIN, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    LONG now = 1;
    ASSERT_EQ(b->GetVolume(&now), DS_OK);
    EXPECT_EQ(now, c.volume);
    const auto [l, r] = LevelAfter(2048);
    EXPECT_NEAR(l, 0.5f * c.gain, 2e-4f);
    EXPECT_NEAR(r, 0.5f * c.gain, 2e-4f);
  }
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
  b->Release();
  IDirectSoundBuffer* fixed = Make(0, 1, 100, 0.5f);
  EXPECT_EQ(fixed->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  fixed->Release();
}

TEST_F(DirectSoundTest, OneShotsEndLoopsGoOnStopIsImmediate) {
  IDirectSoundBuffer* once = Make(DSBCAPS_CTRLVOLUME, 1, 1000, 0.5f);
  IDirectSoundBuffer* loop = Make(DSBCAPS_CTRLVOLUME, 1, 1000, 0.25f);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));

  const std::vector<float> out = Render(3500);
  EXPECT_NEAR(out[2 * 500], 0.75f, 1e-3f);   // both
  EXPECT_NEAR(out[2 * 2000], 0.25f, 1e-3f);  // the loop alone, past its end twice
  EXPECT_NEAR(out[2 * 3499], 0.25f, 1e-3f);
  ASSERT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  DWORD play = 1, write = 1;
  ASSERT_EQ(once->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 0u);  // a finished one-shot is back at its start
  ASSERT_EQ(loop->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 500u * 2);  // 3500 frames into a loop of 1000

  ASSERT_EQ(loop->Stop(), DS_OK);
  ASSERT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_NEAR(LevelAfter(64).first, 0.0f, 1e-6f);
  ASSERT_EQ(loop->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 500u * 2);  // a stopped buffer keeps its position
  EXPECT_EQ(write, play);
  once->Release();
  loop->Release();
}

TEST_F(DirectSoundTest, SetCurrentPositionRestartsAPlayingBuffer) {
  // First half 0.5, second half 0.25.
  WAVEFORMATEX f = Pcm16(1);
  DSBUFFERDESC desc{};
  desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
  desc.dwBufferBytes = 4000 * 2;
  desc.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  void* p = nullptr;
  DWORD n = 0;
  ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  for (DWORD i = 0; i < 4000; i++) static_cast<std::int16_t*>(p)[i] = i < 2000 ? 16384 : 8192;
  ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_NEAR(LevelAfter(3000).first, 0.25f, 1e-3f);
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  EXPECT_NEAR(LevelAfter(100).first, 0.5f, 1e-3f);
  DWORD play = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 100u * 2);
  EXPECT_EQ(b->SetCurrentPosition(8000), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, StereoWithThreeDPlaysUnpannedAndDeferredSettingsWaitForCommit) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, 2, 2000, 0.5f, -0.25f);
  ASSERT_NE(b, nullptr);
  IDirectSound3DBuffer8* b3d = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3d)), S_OK);
  DSBUFFERDESC pd{};
  pd.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  IDirectSound3DListener8* listener = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);

  ASSERT_EQ(b3d->SetPosition(1.0f, 2.0f, 3.0f, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(b3d->SetMinDistance(5.0f, DS3D_IMMEDIATE), DS_OK);
  D3DVECTOR at{};
  ASSERT_EQ(b3d->GetPosition(&at), DS_OK);
  EXPECT_EQ(at.z, 0.0f);
  ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
  ASSERT_EQ(b3d->GetPosition(&at), DS_OK);
  EXPECT_EQ(at.z, 3.0f);
  D3DVALUE minimum = 0;
  ASSERT_EQ(b3d->GetMinDistance(&minimum), DS_OK);
  EXPECT_EQ(minimum, 5.0f);
  EXPECT_EQ(b3d->SetMode(7, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);

  // Wherever the buffer is said to be, it sounds as recorded.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const auto [l, r] = LevelAfter(1000);
  EXPECT_NEAR(l, 0.5f, 1e-3f);
  EXPECT_NEAR(r, -0.25f, 1e-3f);
  b3d->Release();
  b->Release();
  listener->Release();
  primary->Release();
}

// Stereo samples live in OpenAL's own store: what a lock writes into a
// playing buffer is heard from the next mix on, and the duplicates hear it.
TEST_F(DirectSoundTest, StereoRewrittenWhilePlayingIsHeardAtOnce) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLVOLUME, 2, 4000, 0.5f, 0.25f);
  ASSERT_NE(b, nullptr);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(b, &dup), DS_OK);
  ASSERT_EQ(dup->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  auto [l, r] = LevelAfter(500);
  EXPECT_NEAR(l, 0.5f, 1e-3f);
  EXPECT_NEAR(r, 0.25f, 1e-3f);
  void* p = nullptr;
  DWORD n = 0;
  ASSERT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  auto* s = static_cast<std::int16_t*>(p);
  for (DWORD i = 0; i < n / 2; i++) s[i] = static_cast<std::int16_t>(i % 2 ? -8192 : 16384);
  ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  std::tie(l, r) = LevelAfter(500);
  EXPECT_NEAR(l, 0.5f, 1e-3f);
  EXPECT_NEAR(r, -0.25f, 1e-3f);
  DWORD status = 0;
  ASSERT_EQ(dup->GetStatus(&status), DS_OK);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
  dup->Release();
  b->Release();
}

TEST_F(DirectSoundTest, BadDescriptionsAreRefused) {
  WAVEFORMATEX f = Pcm16(1);
  WAVEFORMATEX adpcm = f;
  adpcm.wFormatTag = 2;
  WAVEFORMATEX skewed = f;
  skewed.nBlockAlign = 3;
  const struct {
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX* format;
    HRESULT hr;
  } cases[] = {
      {0, 1000, nullptr, DSERR_INVALIDPARAM},
      {0, 2, &f, DSERR_INVALIDPARAM},
      {0, DSBSIZE_MAX + 1u, &f, DSERR_INVALIDPARAM},
      {0, 1000, &adpcm, DSERR_BADFORMAT},
      {0, 1000, &skewed, DSERR_BADFORMAT},
      {DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 1000, &f, DSERR_INVALIDPARAM},
      {DSBCAPS_PRIMARYBUFFER, 1000, nullptr, DSERR_INVALIDPARAM},
  };
  for (const auto& c : cases) {
    DSBUFFERDESC desc{};
    desc.dwFlags = c.flags;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = c.format;
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.hr) << c.flags << " " << c.bytes;
    EXPECT_EQ(b, nullptr);
  }
}

TEST_F(DirectSoundTest, WithoutAnAudioDeviceBuffersWorkSilently) {
  ds_->Release();
  ds_ = nullptr;
  Open(platform::AudioOutput::None);
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLVOLUME, 1, 441, 0.5f);  // 10 ms
  IDirectSoundBuffer* loop = Make(DSBCAPS_CTRLVOLUME, 1, 441, 0.5f);
  EXPECT_TRUE(Render(100).empty());  // nothing to read back
  ASSERT_EQ(b->SetVolume(-960), DS_OK);
  LONG volume = 0;
  ASSERT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -960);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The one-shot ends in real time; the loop plays on until stopped.
  DWORD status = DSBSTATUS_PLAYING;
  for (int i = 0; i < 200 && (status & DSBSTATUS_PLAYING) != 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
  }
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  ASSERT_EQ(loop->Stop(), DS_OK);
  ASSERT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  b->Release();
  loop->Release();
}

}  // namespace
