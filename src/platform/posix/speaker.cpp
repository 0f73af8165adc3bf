#include "platform/posix/speaker.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace dutybell {

// The few calls of the audio library the speaker makes. The library is loaded when the first
// tone is due, so a run that never sounds, the usage text and a check start without it.
struct SdlAudio {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
};

namespace {

constexpr int16_t kAmplitude = 5000;  // a square wave is loud: well below full scale

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

template <typename Fn>
bool Bind(void* library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(library, name));
  return *fn != nullptr;
}

/// The library's calls, or null when it cannot be loaded; tried once.
const SdlAudio* LoadSdl() {
  static SdlAudio api;
  static const bool loaded = [] {
    void* library = nullptr;
    for (const char* name : {"libSDL2-2.0.so.0", "libSDL2-2.0.0.dylib", "libSDL2.so"}) {
      library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library != nullptr) break;
    }
    // Never closed: the library may keep threads of its own until the process ends.
    return library != nullptr && Bind(library, "SDL_InitSubSystem", &api.InitSubSystem) &&
           Bind(library, "SDL_QuitSubSystem", &api.QuitSubSystem) &&
           Bind(library, "SDL_SetHint", &api.SetHint) &&
           Bind(library, "SDL_LogSetOutputFunction", &api.LogSetOutputFunction) &&
           Bind(library, "SDL_OpenAudioDevice", &api.OpenAudioDevice) &&
           Bind(library, "SDL_PauseAudioDevice", &api.PauseAudioDevice) &&
           Bind(library, "SDL_CloseAudioDevice", &api.CloseAudioDevice);
  }();
  return loaded ? &api : nullptr;
}

/// Keeps what audio back ends print while they open or close a device off the user's
/// terminal; standard error is itself again as soon as the call is done.
class QuietStderr {
 public:
  QuietStderr() {
    if (!isatty(STDERR_FILENO)) return;
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

Speaker::Speaker(SoundMode mode, std::function<void()> ringBell)
    : mode_(mode), ringBell_(std::move(ringBell)) {}

Speaker::~Speaker() { Close(); }

bool Speaker::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  sdl_ = LoadSdl();
  if (sdl_ != nullptr) {
    QuietStderr quiet;
    sdl_->LogSetOutputFunction(DiscardSdlLog, nullptr);
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl_->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dutybell");
    if (sdl_->InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want = {};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 256;  // about 5 ms: a tone of 33 ms keeps its length
      want.callback = &Speaker::Fill;
      want.userdata = this;
      SDL_AudioSpec got;
      device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &got, 0);
      if (device_ != 0) {
        sdl_->PauseAudioDevice(device_, 0);
        return true;
      }
      sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  failed_ = true;  // the bell from now on
  return false;
}

void Speaker::Close() {
  if (device_ == 0) return;
  QuietStderr quiet;
  sdl_->CloseAudioDevice(device_);
  device_ = 0;
  sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::CloseWhenQuiet(int64_t nowMs) {
  if (MsUntilQuietClose(nowMs) == 0) Close();
}

int Speaker::MsUntilQuietClose(int64_t nowMs) const {
  return quiet_.MsUntilClose(device_ != 0, nowMs);
}

void Speaker::Tone(unsigned hertz) {
  if (mode_ == SoundMode::kOff) return;
  if (mode_ == SoundMode::kAuto && Open()) {
    frequency_.store(hertz);
  } else if (!quiet_.IsSounding() && ringBell_) {
    ringBell_();  // one bell for each run of tones, that is once per alarm
  }
  quiet_.Sounding();
}

void Speaker::NoTone() {
  frequency_.store(0);
  quiet_.Quiet(MonotonicMs());
}

void Speaker::Fill(void* self, uint8_t* stream, int length) {
  Speaker* speaker = static_cast<Speaker*>(self);
  int16_t* samples = reinterpret_cast<int16_t*>(stream);
  const int count = length / 2;
  const unsigned hertz = speaker->frequency_.load();
  if (hertz == 0) {
    std::memset(stream, 0, static_cast<size_t>(length));
    speaker->phase_ = 0;
    return;
  }
  const double step = static_cast<double>(hertz) / kSampleRate;
  double phase = speaker->phase_;
  for (int i = 0; i < count; ++i) {
    samples[i] = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
  speaker->phase_ = phase;
}

}  // namespace dutybell
