#ifndef DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
#define DUTYBELL_PLATFORM_POSIX_SPEAKER_H_

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/sound_policy.h"

namespace dutybell {

struct SdlAudio;

/// An audio device driven as a PC speaker: a square wave of the last tone's frequency until the
/// tone is turned off. The audio library is loaded, and the device opened, for the first tone;
/// the device is closed again once the alarm has been quiet for a while, so a quiet day costs
/// nothing. Without the library or a device, or in bell mode, each run of tones rings the
/// terminal bell once.
class Speaker {
 public:
  Speaker(SoundMode mode, std::function<void()> ringBell);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void Tone(unsigned hertz);
  void NoTone();
  /// Closes the device when it has been quiet for a while by now (a monotonic time).
  void CloseWhenQuiet(int64_t nowMs);
  /// Milliseconds from now until CloseWhenQuiet would close the device, or -1.
  int MsUntilQuietClose(int64_t nowMs) const;
  /// Closes the device; a later tone opens it again.
  void Close();

  /// The sample rate asked of the device.
  static constexpr int kSampleRate = 48000;

 private:
  bool Open();
  static void Fill(void* self, uint8_t* stream, int length);

  SoundMode mode_;
  std::function<void()> ringBell_;
  const SdlAudio* sdl_ = nullptr;
  uint32_t device_ = 0;
  bool failed_ = false;
  QuietTimer quiet_;
  std::atomic<unsigned> frequency_{0};
  double phase_ = 0;  // touched only by the audio thread
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
