#ifndef DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
#define DUTYBELL_PLATFORM_POSIX_SPEAKER_H_

#include <atomic>
#include <cstdint>
#include <functional>

namespace dutybell {

/// An audio device driven as a PC speaker: a square wave of the last tone's frequency until the
/// tone is turned off. The device opens on the first tone and stays open. Without a device, or
/// in bell mode, each run of tones rings the terminal bell once.
class Speaker {
 public:
  enum class Mode { kAuto, kBell, kOff };

  /// `mode` from DUTYBELL_SOUND (auto, bell or off); anything else is auto.
  static Mode ModeFromEnvironment();

  Speaker(Mode mode, std::function<void()> ringBell);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void Tone(unsigned hertz);
  void NoTone();
  /// Closes the device; a later tone opens it again.
  void Close();
  bool DeviceOpen() const { return device_ != 0; }

  /// The sample rate asked of the device.
  static constexpr int kSampleRate = 48000;

 private:
  bool Open();
  static void Fill(void* self, uint8_t* stream, int length);

  Mode mode_;
  std::function<void()> ringBell_;
  uint32_t device_ = 0;
  bool failed_ = false;
  bool sounding_ = false;
  int savedStderr_ = -1;
  std::atomic<unsigned> frequency_{0};
  double phase_ = 0;  // touched only by the audio thread
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_SPEAKER_H_
