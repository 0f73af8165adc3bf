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

void WindowsSpeaker::Tone(unsigned hertz) {
  if (mode_ == SoundMode::kOff) return;
  if (mode_ == SoundMode::kAuto && hertz > 0 && Open()) {
    Stop();
    // A second of the wave; the alarm's tones are a thirtieth of that, ended by the next.
    samples_.assign(kSampleRate, 0);
    const double step = static_cast<double>(hertz) / kSampleRate;
    double phase = 0;
    for (int16_t& sample : samples_) {
      sample = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase += step;
      if (phase >= 1.0) phase -= 1.0;
    }
    header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
    header_.dwBufferLength = static_cast<DWORD>(samples_.size() * sizeof(int16_t));
    waveOutPrepareHeader(device_, &header_, sizeof header_);
    waveOutWrite(device_, &header_, sizeof header_);
  } else if (!quiet_.IsSounding() && ringBell_) {
    ringBell_();  // one bell for each run of tones, that is once per alarm
  }
  quiet_.Sounding();
}

void WindowsSpeaker::NoTone() {
  Stop();
  quiet_.Quiet(static_cast<int64_t>(GetTickCount64()));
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
