#include "platform/platform.h"

#include <cstdlib>

namespace dutybell {
namespace {
Platform* installed = nullptr;
}  // namespace

Platform& Host() { return *installed; }
void SetHost(Platform* host) { installed = host; }

void EndProgram(int code) {
  installed->EndProgram(code);
  std::abort();  // a platform's EndProgram does not come back
}

}  // namespace dutybell
