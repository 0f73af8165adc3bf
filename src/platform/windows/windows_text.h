#ifndef DUTYBELL_PLATFORM_WINDOWS_WINDOWS_TEXT_H_
#define DUTYBELL_PLATFORM_WINDOWS_WINDOWS_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace dutybell {

/// UTF-8 as the wide text the Windows API takes.
std::wstring WideText(std::string_view utf8);
/// Wide text as UTF-8.
std::string Utf8Text(std::wstring_view wide);
/// A system error as the POSIX port words the common ones, otherwise as Windows words it.
std::string SystemErrorText(DWORD code);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_WINDOWS_WINDOWS_TEXT_H_
