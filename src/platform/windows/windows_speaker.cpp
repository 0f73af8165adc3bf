#include "platform/windows/windows_speaker.h"

#include <mmsystem.h>

namespace dutybell {
namespace {

constexpr int kSampleRate = 48000;
constexpr int16_t kAmplitude = 5000;  // a square wave is loud: well below full scale

}  // namespace

WindowsSpeaker::WindowsSpeaker(SoundMode mode, std::function<void()> ringBell)
    : mode_(mode), ringBell_(std::move(ringBell)) {}

WindowsSpeaker::~WindowsSpeaker() { Close(); }

bool WindowsSpeaker::Open() {
  if (device_ != nullptr) return true;
  if (failed_) return false;
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device_ = nullptr;
    failed_ = true;  // the bell from now on
    return false;
  }
  return true;
}

void WindowsSpeaker::Stop() {
  if (device_ == nullptr || header_.lpData == nullptr) return;
  waveOutReset(device_);
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  header_ = {};
}

void WindowsSpeaker::Play(std::span<const ToneStep> tones) {
  if (mode_ == SoundMode::kOff) return;
  unsigned length = 0;
  for (const ToneStep& step : tones) length += step.milliseconds;
  if (mode_ == SoundMode::kAuto && Open()) {
    Stop();  // the last sound has long played out
    samples_.clear();
    double phase = 0;  // running on across a change of tone
    for (const ToneStep& step : tones) {
      const std::size_t count = static_cast<std::size_t>(kSampleRate) * step.milliseconds / 1000;
      const double advance = static_cast<double>(step.hertz) / kSampleRate;
      for (std::size_t i = 0; i < count; ++i) {
        samples_.push_back(step.hertz == 0 ? 0
                           : phase < 0.5   ? kAmplitude
                                           : static_cast<int16_t>(-kAmplitude));
        phase += advance;
        if (phase >= 1.0) phase -= 1.0;
      }
    }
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
  if (MsUntilQuietClose(nowMs) == 0) Close();
}

void WindowsSpeaker::Close() {
  if (device_ == nullptr) return;
  Stop();
  waveOutClose(device_);
  device_ = nullptr;
}

}  // namespace dutybell
