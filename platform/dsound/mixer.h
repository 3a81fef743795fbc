// The OpenAL Soft device and context that one DirectSound object and its
// buffers mix into, and the state they share.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <windef.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "common/switches.h"

namespace platform::dsound {

class PrimaryBuffer;

// 3-D settings made with DS3D_DEFERRED wait here for CommitDeferredSettings.
class DeferredSettings {
 public:
  virtual void Commit() = 0;

 protected:
  ~DeferredSettings() = default;
};

class Mixer {
 public:
  enum class Kind {
    Device,    // the default audio device; OpenAL mixes on its own
    Loopback,  // OpenAL Soft's loopback device, mixed only when a test asks
    Silent,    // no audio device: a loopback device mixed in real time into nothing
  };

  static constexpr int kFrequency = 44100;

  // The default device, or the loopback device the switch asks for; without
  // a device, a silent one. Null only when OpenAL Soft offers no loopback
  // device either. The default device (or the silent one in its place) is
  // opened when sound is first needed, not here: opening it costs start-up
  // time and memory that a program with nothing to play should not pay.
  static std::shared_ptr<Mixer> Open(AudioOutput requested);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  Kind kind();
  // Makes this mixer's context current for the AL calls that follow,
  // opening the device first if it is not open yet.
  void Use();
  // Whether the device has been opened (AL objects can exist only then).
  bool opened() const { return context_ != nullptr; }
  bool HasDirectChannels() const { return directChannels_; }

  // Loopback only: mixes `frames` frames of interleaved stereo floats.
  bool Render(std::uint32_t frames, float* out);

  // State of the DirectSound object shared with its buffers.
  DWORD cooperativeLevel = 0;
  PrimaryBuffer* primary = nullptr;  // the one primary buffer while it lives
  void Defer(DeferredSettings* s) { deferred_.insert(s); }
  void Forget(DeferredSettings* s) { deferred_.erase(s); }
  void CommitDeferred();

  // Stops the real-time mixing of every silent mixer (at process exit, before
  // OpenAL Soft itself goes away).
  static void StopAllPacers();

 private:
  Mixer() = default;
  void OpenDevice();
  bool OpenLoopback(Kind kind);
  bool CreateContext(ALCdevice* device, bool loopback);
  void StartPacer();
  void StopPacer();
  void Pace();

  Kind kind_ = Kind::Device;
  bool deviceTried_ = false;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool directChannels_ = false;
  std::unordered_set<DeferredSettings*> deferred_;

  std::thread pacer_;
  std::mutex pacerMutex_;
  std::condition_variable pacerWake_;
  bool pacerStop_ = false;
};

}  // namespace platform::dsound
