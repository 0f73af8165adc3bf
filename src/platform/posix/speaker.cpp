#include "platform/posix/speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace dutybell {
namespace {

constexpr int16_t kAmplitude = 5000;  // a square wave is loud: well below full scale

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

Speaker::Mode Speaker::ModeFromEnvironment() {
  const char* value = std::getenv("DUTYBELL_SOUND");
  if (value == nullptr) return Mode::kAuto;
  if (std::strcmp(value, "bell") == 0) return Mode::kBell;
  if (std::strcmp(value, "off") == 0) return Mode::kOff;
  return Mode::kAuto;
}

Speaker::Speaker(Mode mode, std::function<void()> ringBell)
    : mode_(mode), ringBell_(std::move(ringBell)) {}

Speaker::~Speaker() { Close(); }

bool Speaker::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  // Audio back ends print to standard error, which is the user's terminal: send it elsewhere
  // while the device is in use.
  if (isatty(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  SDL_LogSetOutputFunction(DiscardSdlLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dutybell");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want = {};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;  // about 5 ms: a tone of 33 ms keeps its length
    want.callback = &Speaker::Fill;
    want.userdata = this;
    SDL_AudioSpec got;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, 0);
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  failed_ = true;
  if (savedStderr_ >= 0) {
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
    savedStderr_ = -1;
  }
  return false;
}

void Speaker::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (savedStderr_ >= 0) {
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
    savedStderr_ = -1;
  }
}

void Speaker::Tone(unsigned hertz) {
  if (mode_ == Mode::kOff) return;
  if (mode_ == Mode::kAuto && Open()) {
    frequency_.store(hertz);
  } else if (!sounding_ && ringBell_) {
    ringBell_();  // one bell for each run of tones, that is once per alarm
  }
  sounding_ = true;
}

void Speaker::NoTone() {
  frequency_.store(0);
  sounding_ = false;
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
