// The limit a terminal clock can reach: it sleeps until each whole second of the wall clock
// as an absolute deadline and writes the time, 27 bytes, at once. The terminal benchmark shows
// it beside Dutybell, read the same way, so that what the machine and the pty cost is seen apart.
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  for (;;) {
    const timespec next = {now.tv_sec + 1, 0};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    char text[32];
    // Home, the time, and the rest of the line erased: 27 bytes.
    const int size = std::snprintf(text, sizeof text, "\x1b[H%02d:%02d:%02d limit clock\x1b[K",
                                   local.tm_hour, local.tm_min, local.tm_sec);
    if (write(STDOUT_FILENO, text, static_cast<size_t>(size)) != size) return 1;
  }
}
