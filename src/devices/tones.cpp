/*
 * Reads the sound setting from the environment and renders a list of tones into square-wave
 * samples, replacing what the buffer held.
 */
#include "devices/tones.h"

#include <cstdlib>
#include <cstring>

namespace dutybell {

SoundMode SoundModeFromEnvironment() {
  const char* value = std::getenv("DUTYBELL_SOUND");
  if (value == nullptr) return SoundMode::kAuto;
  if (std::strcmp(value, "bell") == 0) return SoundMode::kBell;
  if (std::strcmp(value, "off") == 0) return SoundMode::kOff;
  return SoundMode::kAuto;
}

void ToneSamples(std::span<const ToneStep> tones, std::vector<int16_t>* samples) {
  constexpr int16_t kAmplitude = 5000;  // a square wave is loud: well below full scale
  samples->clear();
  double phase = 0;
  for (const ToneStep& step : tones) {
    // Multiplied before dividing, so part-seconds survive: 5 ms gives 48000 * 5 / 1000 = 240
    // samples.
    const std::size_t count = static_cast<std::size_t>(kToneSampleRate) * step.milliseconds / 1000;
    const double advance = static_cast<double>(step.hertz) / kToneSampleRate;
    for (std::size_t i = 0; i < count; ++i) {
      samples->push_back(step.hertz == 0 ? 0
                         : phase < 0.5   ? kAmplitude
                                         : static_cast<int16_t>(-kAmplitude));
      phase += advance;
      // Subtracting keeps the fraction past the full cycle; a reset to 0 would lose it and shift
      // the pitch.
      if (phase >= 1.0) phase -= 1.0;
    }
  }
}

}  // namespace dutybell
