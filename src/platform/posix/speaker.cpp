#include "platform/posix/speaker.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/spawn.h"
#include "platform/posix/wall_wake.h"

namespace dutybell {

// The few calls of the audio library the helper makes.
struct SdlAudio {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_QueueAudio) QueueAudio;
  decltype(&::SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
};

namespace {

constexpr const char* kHelperName = "dutybell-sound";
constexpr int kStatusFd = 3;  // the helper's end of the word pipe
// A sound as the pipe carries it: the tone count, then hertz and milliseconds, 16 bits each.
constexpr std::size_t kRecordSize = 1 + 4 * Speaker::kMaxSteps;
constexpr int kHelperQuietMs = 3500;  // the helper's own end, should the program be stopped

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

template <typename Fn>
bool Bind(void* library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(library, name));
  return *fn != nullptr;
}

const SdlAudio* LoadSdl() {
  static SdlAudio api;
  void* library = nullptr;
  for (const char* name : {"libSDL2-2.0.so.0", "libSDL2-2.0.0.dylib", "libSDL2.so"}) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  const bool loaded = library != nullptr &&
                      Bind(library, "SDL_InitSubSystem", &api.InitSubSystem) &&
                      Bind(library, "SDL_QuitSubSystem", &api.QuitSubSystem) &&
                      Bind(library, "SDL_SetHint", &api.SetHint) &&
                      Bind(library, "SDL_LogSetOutputFunction", &api.LogSetOutputFunction) &&
                      Bind(library, "SDL_OpenAudioDevice", &api.OpenAudioDevice) &&
                      Bind(library, "SDL_PauseAudioDevice", &api.PauseAudioDevice) &&
                      Bind(library, "SDL_QueueAudio", &api.QueueAudio) &&
                      Bind(library, "SDL_GetQueuedAudioSize", &api.GetQueuedAudioSize) &&
                      Bind(library, "SDL_CloseAudioDevice", &api.CloseAudioDevice);
  return loaded ? &api : nullptr;
}

bool ReadFully(int fd, uint8_t* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// One sound's samples, from its record on the pipe.
void Synthesize(const uint8_t* record, std::vector<int16_t>* samples) {
  ToneStep steps[Speaker::kMaxSteps];
  const int count = record[0] > Speaker::kMaxSteps ? Speaker::kMaxSteps : record[0];
  for (int s = 0; s < count; ++s) {
    const uint8_t* step = record + 1 + 4 * s;
    steps[s] = {static_cast<uint16_t>(step[0] | (step[1] << 8)),
                static_cast<uint16_t>(step[2] | (step[3] << 8))};
  }
  ToneSamples(std::span<const ToneStep>(steps, static_cast<std::size_t>(count)), samples);
}

}  // namespace

bool IsSoundHelper(int argc, char** argv) {
  return argc == 1 && argv[0] != nullptr && std::strcmp(argv[0], kHelperName) == 0;
}

void RunSoundHelper() {
  fcntl(kStatusFd, F_SETFD, FD_CLOEXEC);  // nothing the audio stack starts inherits it
  const SdlAudio* sdl = LoadSdl();
  SDL_AudioDeviceID device = 0;
  if (sdl != nullptr) {
    sdl->LogSetOutputFunction(DiscardSdlLog, nullptr);
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Dutybell");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want = {};
      want.freq = kToneSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 256;  // about 5 ms: a tone of 33 ms keeps its length
      device = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
  }
  const char word = device != 0 ? '1' : '0';
  ssize_t ignored = write(kStatusFd, &word, 1);
  (void)ignored;
  if (device == 0) _exit(1);
  sdl->PauseAudioDevice(device, 0);
  std::vector<int16_t> samples;
  uint8_t record[kRecordSize];
  for (;;) {
    pollfd feed = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&feed, 1, kHelperQuietMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !ReadFully(STDIN_FILENO, record, sizeof record)) break;
    // Sounds that came while the device was busy are not piled up behind it.
    if (sdl->GetQueuedAudioSize(device) > kToneSampleRate / 2) continue;
    Synthesize(record, &samples);
    sdl->QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * 2));
  }
  // Play out what is queued, then give the device back.
  const int64_t until = MonotonicMs() + 1000;
  while (sdl->GetQueuedAudioSize(device) > 0 && MonotonicMs() < until) {
    timespec wait = {0, 10 * 1000000L};
    nanosleep(&wait, nullptr);
  }
  timespec wait = {0, 30 * 1000000L};  // the device's own buffer
  nanosleep(&wait, nullptr);
  sdl->CloseAudioDevice(device);
  sdl->QuitSubSystem(SDL_INIT_AUDIO);
  _exit(0);
}

Speaker::Speaker(SoundMode mode, std::function<void()> ringBell)
    : mode_(mode), ringBell_(std::move(ringBell)) {}

Speaker::~Speaker() { Close(); }

bool Speaker::Start() {
  const std::string path = OwnExecutable();
  if (path.empty()) return false;
  int feed[2];
  int status[2];
  if (pipe(feed) != 0) return false;
  if (pipe(status) != 0) {
    close(feed[0]);
    close(feed[1]);
    return false;
  }
  for (int fd : {feed[0], feed[1], status[0], status[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  fcntl(feed[1], F_SETFL, O_NONBLOCK);  // a helper that stalls never stalls the timer
  fcntl(status[0], F_SETFL, O_NONBLOCK);
  SpawnPlan plan;
  plan.input = feed[0];
  plan.extra = status[1];
  char name[] = "dutybell-sound";
  char* argv[] = {name, nullptr};
  const pid_t pid = Spawn(path.c_str(), argv, nullptr, plan);
  close(feed[0]);
  close(status[1]);
  if (pid < 0) {
    close(feed[1]);
    close(status[0]);
    return false;
  }
  helper_ = pid;
  heard_ = false;
  feedFd_ = feed[1];
  if (statusFd_ >= 0) close(statusFd_);
  statusFd_ = status[0];
  return true;
}

bool Speaker::Send(std::span<const ToneStep> tones) {
  uint8_t record[kRecordSize] = {};
  const std::size_t steps = tones.size() > kMaxSteps ? kMaxSteps : tones.size();
  record[0] = static_cast<uint8_t>(steps);
  for (std::size_t s = 0; s < steps; ++s) {
    uint8_t* step = record + 1 + 4 * s;
    step[0] = static_cast<uint8_t>(tones[s].hertz);
    step[1] = static_cast<uint8_t>(tones[s].hertz >> 8);
    step[2] = static_cast<uint8_t>(tones[s].milliseconds);
    step[3] = static_cast<uint8_t>(tones[s].milliseconds >> 8);
  }
  // Smaller than PIPE_BUF: written whole or not at all.
  ssize_t n = write(feedFd_, record, sizeof record);
  return n == static_cast<ssize_t>(sizeof record) || (n < 0 && errno == EAGAIN);
}

void Speaker::Play(std::span<const ToneStep> tones) {
  if (mode_ == SoundMode::kOff) return;
  unsigned length = 0;
  for (const ToneStep& step : tones) length += step.milliseconds;
  bool handed = false;
  if (mode_ == SoundMode::kAuto && !failed_) {
    if (feedFd_ < 0 && !Start()) failed_ = true;
    if (!failed_) {
      handed = Send(tones);
      // A helper that ended on its own (the program was stopped meanwhile): a new one.
      if (!handed) {
        Close();
        handed = Start() && Send(tones);
      }
      if (!handed) failed_ = true;
    }
  }
  if (!handed && ringBell_) ringBell_();
  quiet_.Sounding();
  quiet_.Quiet(MonotonicMs() + length);
}

void Speaker::TakeStatus() {
  char word = 0;
  const ssize_t n = read(statusFd_, &word, 1);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n == 1 && word == '1') {
    heard_ = true;
    return;
  }
  close(statusFd_);
  statusFd_ = -1;
  Close();
  if (n == 0 && heard_) return;  // a helper that played and ended
  // No device (or a helper that could not even say so): this alarm and the next ring the bell.
  failed_ = true;
  if (ringBell_) ringBell_();
}

void Speaker::CloseWhenQuiet(int64_t nowMs) {
  if (MsUntilQuietClose(nowMs) == 0) Close();
}

int Speaker::MsUntilQuietClose(int64_t nowMs) const {
  return quiet_.MsUntilClose(feedFd_ >= 0, nowMs);
}

void Speaker::Close() {
  if (feedFd_ < 0) return;
  close(feedFd_);
  feedFd_ = -1;
}

void Speaker::Reaped(pid_t pid) {
  if (pid == helper_) helper_ = -1;
}

}  // namespace dutybell
