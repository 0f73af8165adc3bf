#ifndef DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
#define DUTYBELL_PLATFORM_POSIX_SPEAKER_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>

#include "devices/tones.h"
#include "platform/platform.h"

namespace dutybell {

/// The alarm's sounds, played by a helper that lives only while the alarm rings: the program
/// itself, started again in a hidden mode, with its output on /dev/null. The audio library is
/// loaded there, never here, so nothing of the audio stack stays in the program after the
/// alarm and nothing it prints reaches the terminal. Each sound goes to the helper as one
/// record on a pipe and the call returns at once; the pipe is closed once the alarm has been
/// quiet for a while, and the helper plays out what it has and ends. Without a device (the
/// helper says so), or in bell mode, each sound rings the terminal bell.
class Speaker {
 public:
  Speaker(SoundMode mode, std::function<void()> ringBell);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void Play(std::span<const ToneStep> tones);
  /// Where the helper's word on its device comes, to wait on beside the keys; -1 when none.
  int StatusFd() const { return statusFd_; }
  /// Reads the helper's word: without a device, the bell from now on.
  void TakeStatus();
  /// Closes the helper's pipe when the alarm has been quiet for a while by now (monotonic).
  void CloseWhenQuiet(int64_t nowMs);
  /// Milliseconds from now until CloseWhenQuiet would close the pipe, or -1.
  int MsUntilQuietClose(int64_t nowMs) const;
  /// Closes the helper's pipe; the next sound starts a helper again.
  void Close();
  /// A child has ended; forgets it when it was the helper.
  void Reaped(pid_t pid);

  /// The most tones one sound may hold.
  static constexpr int kMaxSteps = 8;

 private:
  bool Start();
  bool Send(std::span<const ToneStep> tones);

  SoundMode mode_;
  std::function<void()> ringBell_;
  pid_t helper_ = -1;
  int feedFd_ = -1;     // the helper's standard input: a record for each sound
  int statusFd_ = -1;   // the helper's word: '1' with a device, '0' without
  bool heard_ = false;  // the helper has its device
  bool failed_ = false;
  QuietTimer quiet_;
};

/// Whether the program was started as the sound helper.
bool IsSoundHelper(int argc, char** argv);
/// The helper: opens the device, says whether it could, plays what comes on standard input
/// until it ends or has been quiet for a while, then closes the device. Never returns.
[[noreturn]] void RunSoundHelper();

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
