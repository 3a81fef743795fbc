#include "dsound/mixer.h"

#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::dsound {
namespace {

// Every buffer copy may play at once: the game alone keeps 460 of them.
constexpr ALCint kSources = 4096;

ALCcontext* g_current = nullptr;

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT RenderSamples() {
  static const auto fn =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  return fn;
}

// Silent mixers whose pacing thread runs, so that process exit can stop them
// before OpenAL Soft's own clean-up.
std::mutex g_pacedMutex;
std::vector<Mixer*>& Paced() {
  static auto* paced = new std::vector<Mixer*>;
  return *paced;
}

// ALSA's error handler: a variadic function of file, line, function, error
// and a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void AlsaSays(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and the ALSA library it loads tell standard error about every
// device they look for and cannot open: about ten lines on a machine
// without sound, none of which a player can act on. They stay quiet unless
// OpenAL Soft's log level is asked for.
void QuietenAudioLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::getenv("ALSOFT_LOGLEVEL")) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft opens the same library, and finds the handler set.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
      using SetHandler = int (*)(AlsaErrorHandler);
      if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&AlsaSays);
    }
  });
}

}  // namespace

std::shared_ptr<Mixer> Mixer::Open(AudioOutput requested) {
  std::shared_ptr<Mixer> mixer(new (std::nothrow) Mixer);
  if (!mixer) return nullptr;
  QuietenAudioLibraries();
  // Without a loopback device there is no silent stand-in either.
  if (LoopbackOpen() == nullptr || RenderSamples() == nullptr) return nullptr;
  switch (requested) {
    case AudioOutput::Device:
      mixer->kind_ = Kind::Device;
      return mixer;
    case AudioOutput::None:
      mixer->kind_ = Kind::Silent;
      return mixer;
    case AudioOutput::Loopback:
      // Tests read what it mixes from the first buffer on.
      mixer->deviceTried_ = true;
      if (!mixer->OpenLoopback(Kind::Loopback)) return nullptr;
      return mixer;
  }
  return nullptr;
}

void Mixer::OpenDevice() {
  deviceTried_ = true;
  if (kind_ == Kind::Device) {
    if (ALCdevice* device = alcOpenDevice(nullptr)) {
      if (CreateContext(device, false)) return;
      alcCloseDevice(device);
    }
    static std::once_flag said;
    std::call_once(said, [] { std::fputs("No audio device: the game runs without sound.\n", stderr); });
  }
  OpenLoopback(Kind::Silent);
}

// The loopback device, asked for or in place of a missing audio device.
bool Mixer::OpenLoopback(Kind kind) {
  kind_ = kind;
  ALCdevice* device = LoopbackOpen()(nullptr);
  if (device == nullptr) return false;
  if (!CreateContext(device, true)) {
    alcCloseDevice(device);
    return false;
  }
  if (kind_ == Kind::Silent) StartPacer();
  return true;
}

Mixer::Kind Mixer::kind() {
  if (!deviceTried_) OpenDevice();
  return kind_;
}

bool Mixer::CreateContext(ALCdevice* device, bool loopback) {
  std::vector<ALCint> attrs = {ALC_MONO_SOURCES, 256, ALC_STEREO_SOURCES, kSources};
  if (loopback) {
    // Float output at a fixed rate, and nothing that reshapes the mix, so
    // that what a test reads back is the buffers' samples times their gains.
    attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT, ALC_FREQUENCY, kFrequency});
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter")) {
      attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
  }
  attrs.push_back(0);
  ALCcontext* context = alcCreateContext(device, attrs.data());
  if (context == nullptr) return false;
  device_ = device;
  context_ = context;
  Use();
  directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
  // Sources stay at the listener, so distance and Doppler never apply.
  alDistanceModel(AL_NONE);
  return true;
}

Mixer::~Mixer() {
  StopPacer();
  if (g_current == context_) {
    alcMakeContextCurrent(nullptr);
    g_current = nullptr;
  }
  if (context_ != nullptr) alcDestroyContext(context_);
  if (device_ != nullptr) alcCloseDevice(device_);
}

void Mixer::Use() {
  if (!deviceTried_) OpenDevice();
  if (g_current != context_) {
    alcMakeContextCurrent(context_);
    g_current = context_;
  }
}

bool Mixer::Render(std::uint32_t frames, float* out) {
  if (kind_ != Kind::Loopback || frames == 0) return false;
  RenderSamples()(device_, out, static_cast<ALCsizei>(frames));
  return true;
}

void Mixer::CommitDeferred() {
  const std::vector<DeferredSettings*> waiting(deferred_.begin(), deferred_.end());
  deferred_.clear();
  for (DeferredSettings* s : waiting) s->Commit();
}

void Mixer::StartPacer() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(&Mixer::StopAllPacers); });
  try {
    pacer_ = std::thread(&Mixer::Pace, this);
  } catch (...) {
    return;  // without the thread, playing buffers simply never advance
  }
  std::lock_guard<std::mutex> lock(g_pacedMutex);
  Paced().push_back(this);
}

void Mixer::StopPacer() {
  {
    std::lock_guard<std::mutex> lock(g_pacedMutex);
    auto& paced = Paced();
    paced.erase(std::remove(paced.begin(), paced.end(), this), paced.end());
  }
  {
    std::lock_guard<std::mutex> lock(pacerMutex_);
    pacerStop_ = true;
  }
  pacerWake_.notify_all();
  if (pacer_.joinable()) pacer_.join();
}

void Mixer::StopAllPacers() {
  std::vector<Mixer*> paced;
  {
    std::lock_guard<std::mutex> lock(g_pacedMutex);
    paced.swap(Paced());
  }
  for (Mixer* m : paced) m->StopPacer();
}

// The silent device's clock: mixes as much as real time asks and throws it
// away, so that positions move and one-shot sounds end as they would.
void Mixer::Pace() {
  using Clock = std::chrono::steady_clock;
  constexpr std::uint64_t kBlock = 1024;
  std::vector<float> scratch(2 * kBlock);
  const Clock::time_point start = Clock::now();
  std::uint64_t mixed = 0;
  std::unique_lock<std::mutex> lock(pacerMutex_);
  while (!pacerStop_) {
    pacerWake_.wait_for(lock, std::chrono::milliseconds(10));
    if (pacerStop_) break;
    lock.unlock();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    const std::uint64_t due = static_cast<std::uint64_t>(elapsed) * kFrequency / 1000000;
    // After a stall (a suspended machine) the lost time is not caught up.
    if (due > mixed + kFrequency) mixed = due - kFrequency;
    while (mixed < due) {
      const std::uint64_t n = std::min(kBlock, due - mixed);
      RenderSamples()(device_, scratch.data(), static_cast<ALCsizei>(n));
      mixed += n;
    }
    lock.lock();
  }
}

}  // namespace platform::dsound
