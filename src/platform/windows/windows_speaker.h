#ifndef DUTYBELL_PLATFORM_WINDOWS_WINDOWS_SPEAKER_H_
#define DUTYBELL_PLATFORM_WINDOWS_WINDOWS_SPEAKER_H_

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "devices/tones.h"
#include "platform/platform.h"

namespace dutybell {

/// The wave-out device playing the alarm: each sound is one buffer of square waves, handed to
/// the device, which plays it while the timer goes on. The device opens for the first sound
/// and closes after the alarm has been quiet for a while. Without a device, or in bell mode
/// (DUTYBELL_SOUND as on POSIX), each sound rings the terminal bell.
class WindowsSpeaker {
 public:
  WindowsSpeaker(SoundMode mode, std::function<void()> ringBell);
  ~WindowsSpeaker();
  WindowsSpeaker(const WindowsSpeaker&) = delete;
  WindowsSpeaker& operator=(const WindowsSpeaker&) = delete;

  void Play(std::span<const ToneStep> tones);
  /// Milliseconds from now until the quiet device is closed, or -1.
  int MsUntilQuietClose(int64_t nowMs) const;
  void CloseWhenQuiet(int64_t nowMs);
  void Close();

 private:
  bool Open();
  void Stop();

  SoundMode mode_;
  std::function<void()> ringBell_;
  HWAVEOUT device_ = nullptr;
  bool failed_ = false;
  QuietTimer quiet_;
  WAVEHDR header_ = {};
  std::vector<int16_t> samples_;
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_WINDOWS_WINDOWS_SPEAKER_H_
