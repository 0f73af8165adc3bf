// The user's folders as Windows keeps them (%APPDATA% for settings, %LOCALAPPDATA% for what a
// program keeps of its own), and files made with their folders.
#include <windows.h>

#include "platform/port_files.h"
#include "platform/user_files.h"
#include "platform/windows/windows_text.h"

namespace dutybell {

std::string PortEnvironmentValue(std::string_view name) {
  const std::wstring wide = WideText(name);
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  return Utf8Text(value);
}

std::string PortUserFolderPath(UserFolder folder) {
  std::string base =
      PortEnvironmentValue(folder == UserFolder::kConfiguration ? "APPDATA" : "LOCALAPPDATA");
  if (base.empty()) return "";
  while (base.size() > 3 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base + "\\dutybell";
}

bool MakePortFileWithFolders(const std::string& path, std::string* error) {
  // Each missing folder on the way; a drive ("C:") or a share (\\server\share) is passed over,
  // as it cannot be made.
  std::size_t from = 1;
  if (path.size() > 2 && (path[0] == '\\' || path[0] == '/') &&
      (path[1] == '\\' || path[1] == '/')) {
    from = path.find_first_of("\\/", 2);                                        // after the server
    if (from != std::string::npos) from = path.find_first_of("\\/", from + 1);  // the share
    if (from == std::string::npos) from = path.size();
  }
  for (std::size_t at = path.find_first_of("\\/", from); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1)) {
    const std::string folder = path.substr(0, at);
    if (folder.back() == ':' || folder.back() == '\\' || folder.back() == '/') continue;
    if (CreateDirectoryW(WideText(folder).c_str(), nullptr)) continue;
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(WideText(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // there already, or not ours to make
      *error = folder + ": Not a directory";                // as the POSIX port says it
    } else {
      *error = folder + ": " + SystemErrorText(code);
    }
    return false;
  }
  HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(file);
  return true;
}

}  // namespace dutybell
