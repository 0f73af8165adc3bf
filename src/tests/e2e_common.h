#ifndef DUTYBELL_TESTS_E2E_COMMON_H_
#define DUTYBELL_TESTS_E2E_COMMON_H_

// What the end-to-end suites of the POSIX build share: the fixed date and the trimmed rows.
#include <string>
#include <vector>

namespace dutybell {

/// A Wednesday; the clock runs on from there.
inline const std::vector<std::string> kFixedDate = {
    "LD_PRELOAD=" DUTYBELL_FAKETIME,
    "FAKETIME=@2026-12-23 10:00:00",
    "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
    "DUTYBELL_SOUND=off",
};

/// A screen row without its trailing blanks.
inline std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_E2E_COMMON_H_
