/*
 * Turns the DUTYBELL_SOUND environment variable into a sound mode, read afresh on each call.
 */
#include "platform/sound_policy.h"

#include <cstdlib>
#include <cstring>

namespace dutybell {

SoundMode SoundModeFromEnvironment() {
  const char* value = std::getenv("DUTYBELL_SOUND");
  if (value == nullptr) return SoundMode::kAuto;
  if (std::strcmp(value, "bell") == 0) return SoundMode::kBell;
  if (std::strcmp(value, "off") == 0) return SoundMode::kOff;
  // Matching is exact, so "OFF" or an empty value lands here.
  return SoundMode::kAuto;
}

}  // namespace dutybell
