#ifndef DUTYBELL_DEVICES_TONES_H_
#define DUTYBELL_DEVICES_TONES_H_

#include <cstdint>
#include <span>
#include <vector>

namespace dutybell {

/// One tone of a sound: a square wave of `hertz` for `milliseconds`.
struct ToneStep {
  uint16_t hertz;
  uint16_t milliseconds;
};

/// The rate every speaker asks of its device.
inline constexpr int kToneSampleRate = 48000;

/// The samples of a sound (16-bit, one channel, at kToneSampleRate): a square wave for each
/// tone, the phase running on across a change of tone, silence for a tone of 0 hertz.
void ToneSamples(std::span<const ToneStep> tones, std::vector<int16_t>* samples);

/// How the alarm sounds, from DUTYBELL_SOUND: auto (the audio device, or the bell without one),
/// bell, or off. Anything else is auto.
enum class SoundMode { kAuto, kBell, kOff };
SoundMode SoundModeFromEnvironment();

/// When a speaker's device, quiet since the last run of tones, is due to be closed: a quiet
/// day costs nothing, and the next alarm opens it again.
class QuietTimer {
 public:
  static constexpr int64_t kCloseAfterMs = 3000;

  void Sounding() { sounding_ = true; }
  /// The tones stopped at `nowMs` (a monotonic time).
  void Quiet(int64_t nowMs) {
    if (sounding_) quietSince_ = nowMs;
    sounding_ = false;
  }
  bool IsSounding() const { return sounding_; }
  /// Milliseconds from `nowMs` until an open device is due to close, or -1.
  int MsUntilClose(bool deviceOpen, int64_t nowMs) const {
    if (!deviceOpen || sounding_) return -1;
    const int64_t left = quietSince_ + kCloseAfterMs - nowMs;
    return left < 0 ? 0 : static_cast<int>(left);
  }

 private:
  bool sounding_ = false;
  int64_t quietSince_ = 0;
};

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_TONES_H_
