/*
 * Plays tone sequences through the Windows wave-out device, or calls the bell callback when the
 * mode asks for it or the device will not open. Play opens the device on demand, fills one reused
 * sample buffer, queues it and notes when the sound will end. CloseWhenQuiet later shuts the idle
 * device, and the next sound opens it again.
 */
#include "platform/windows/windows_speaker.h"

#include <mmsystem.h>

namespace dutybell {
namespace {}  // namespace

WindowsSpeaker::WindowsSpeaker(SoundMode mode, std::function<void()> ringBell)
    : mode_(mode), ringBell_(std::move(ringBell)) {}

WindowsSpeaker::~WindowsSpeaker() { Close(); }

bool WindowsSpeaker::Open() {
  if (device_ != nullptr) return true;
  // One failed open is remembered for the object's life, so later sounds go straight to the bell.
  if (failed_) return false;
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kToneSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kToneSampleRate * 2;
  if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device_ = nullptr;
    failed_ = true;  // the bell from now on
    return false;
  }
  return true;
}

void WindowsSpeaker::Stop() {
  if (device_ == nullptr || header_.lpData == nullptr) return;
  // Reset comes first, because a buffer still queued cannot be unprepared.
  waveOutReset(device_);
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  header_ = {};
}

void WindowsSpeaker::Play(std::span<const ToneStep> tones) {
  if (mode_ == SoundMode::kOff) return;
  unsigned length = 0;
  for (const ToneStep& step : tones) length += step.milliseconds;
  if (mode_ == SoundMode::kAuto && Open()) {
    // The device reads samples_ in place, so it must let go before the vector is refilled.
    Stop();  // the last sound has long played out
    ToneSamples(tones, &samples_);
    header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
    header_.dwBufferLength = static_cast<DWORD>(samples_.size() * sizeof(int16_t));
    waveOutPrepareHeader(device_, &header_, sizeof header_);
    waveOutWrite(device_, &header_, sizeof header_);  // returns at once; the device plays it
  } else if (ringBell_) {
    ringBell_();
  }
  quiet_.Sounding();
  quiet_.Quiet(static_cast<int64_t>(GetTickCount64()) + length);
}

int WindowsSpeaker::MsUntilQuietClose(int64_t nowMs) const {
  return quiet_.MsUntilClose(device_ != nullptr, nowMs);
}

void WindowsSpeaker::CloseWhenQuiet(int64_t nowMs) {
  // Only 0 closes; -1 means no close is due.
  if (MsUntilQuietClose(nowMs) == 0) Close();
}

void WindowsSpeaker::Close() {
  if (device_ == nullptr) return;
  Stop();
  waveOutClose(device_);
  device_ = nullptr;
}

}  // namespace dutybell
