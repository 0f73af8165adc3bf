// The user's folders as the XDG base directory rules place them, and files made with their
// folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/port_files.h"
#include "platform/user_files.h"

namespace dutybell {

std::string PortEnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? "" : value;
}

std::string PortUserFolderPath(UserFolder folder) {
  const bool configuration = folder == UserFolder::kConfiguration;
  // A relative path in the variable is not to be used, the rules say: the default then holds.
  std::string base = PortEnvironmentValue(configuration ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = PortEnvironmentValue("HOME");
    if (home.empty()) return "";
    base = home + (configuration ? "/.config" : "/.local/state");
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/dutybell";
}

bool MakePortFileWithFolders(const std::string& path, std::string* error) {
  // Each missing folder on the way, private to the user as the rules ask.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) == 0) continue;
    int reason = errno;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;  // there already, or not ours to make
      reason = ENOTDIR;
    }
    *error = folder + ": " + std::strerror(reason);
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace dutybell
