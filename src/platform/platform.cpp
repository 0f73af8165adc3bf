/*
 * Holds the installed platform, unowned; SetHost must come before Host.
 */
#include "platform/platform.h"

namespace dutybell {
namespace {
Platform* installed = nullptr;
}  // namespace

Platform& Host() { return *installed; }
void SetHost(Platform* host) { installed = host; }

}  // namespace dutybell
