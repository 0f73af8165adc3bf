// The day kept on disk: a lock that a killed process lets go of with its last descriptor, small
// files replaced whole by a rename, the state folder's names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "platform/user_files.h"

namespace dutybell {
namespace {

class PosixLock : public HeldLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { close(fd_); }  // the lock goes with the descriptor

 private:
  int fd_;
};

std::string ReadNote(int fd) {
  char text[256];
  const ssize_t n = pread(fd, text, sizeof text, 0);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
}

bool WriteWhole(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes written from the file's start.
bool WriteWholeAt(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Exchanges two names at once (Linux's renameat2); false where the system or the file system
// cannot, or `to` is not there yet.
bool SwapNames(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
  static_cast<void>(from);
  static_cast<void>(to);
  return false;
#endif
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<HeldLock> Platform::TakeLock(std::string_view path, std::string_view note,
                                             std::string* holder, std::string* error) {
  const std::string name(path);
  if (!MakePortFileWithFolders(name, error)) return nullptr;
  const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // A look at whether a lock is held takes it for an instant, and the one that took it may not
  // have written its note yet: a while of tries before the lock is another run's.
  for (int attempt = 0;; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      *error = std::strerror(errno);
      close(fd);
      return nullptr;
    }
    *holder = ReadNote(fd);
    if (attempt >= 50 && !holder->empty()) {
      close(fd);
      return nullptr;
    }
    if (attempt >= 200) {
      *holder = "?";
      close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ftruncate(fd, 0) != 0 || !WriteWhole(fd, note)) {
    *error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixLock>(fd);
}

bool Platform::LockHeld(std::string_view path, std::string* note) {
  const int fd =
      open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // A shared lock for the instant of the look: it fails exactly while a run holds its own.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (held) *note = ReadNote(fd);
  close(fd);
  return held;
}

SmallFileRead Platform::ReadSmallFile(std::string_view path, std::string* bytes,
                                      std::string* reason) {
  const std::string name(path);
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return SmallFileRead::kMissing;
    *reason = std::strerror(errno);
    return SmallFileRead::kUnusable;
  }
  if (S_ISLNK(st.st_mode)) {
    *reason = "it is a symbolic link";
    return SmallFileRead::kUnusable;
  }
  if (S_ISDIR(st.st_mode)) {
    *reason = "it is a directory";
    return SmallFileRead::kUnusable;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = S_ISFIFO(st.st_mode) ? "it is a FIFO" : "it is not a regular file";
    return SmallFileRead::kUnusable;
  }
  if (st.st_size > (1 << 20)) {
    *reason = "it is larger than a day file can be";
    return SmallFileRead::kUnusable;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return SmallFileRead::kUnusable;
  }
  bytes->clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      close(fd);
      return SmallFileRead::kUnusable;
    }
    if (n == 0 || bytes->size() > (1 << 20)) break;
    bytes->append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return SmallFileRead::kRead;
}

bool Platform::ReplaceSmallFile(std::string_view path, std::string_view bytes, bool sync,
                                std::string* error) {
  const std::string name(path);
  const std::string temporary = name + ".new";
  // The file beside it is written over, not emptied first: a file cut to nothing and written
  // again, or renamed over another, has the file system write its data out at once (ext4's
  // safeguard for programs that never sync), a few milliseconds each time.
  const int fd = open(temporary.c_str(),
                      O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool written = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteWholeAt(fd, bytes) &&
                 ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && (!sync || fsync(fd) == 0);
  int reason = errno != 0 ? errno : EINVAL;  // a folder or a FIFO by that name: no file
  if (close(fd) != 0 && written) {
    written = false;
    reason = errno;
  }
  // The two swap places in one step where the system can: the day file is whole at every
  // instant, and what was there waits beside it to be written over next time.
  if (written && !SwapNames(temporary, name) && rename(temporary.c_str(), name.c_str()) != 0) {
    written = false;
    reason = errno;
  }
  if (!written) {
    unlink(temporary.c_str());
    *error = std::strerror(reason);
    return false;
  }
  if (sync) {
    // The rename itself is on the disk once the folder is.
    const int folder = open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  }
  return true;
}

std::vector<std::string> Platform::FolderEntries(std::string_view folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(std::string(folder).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

bool Platform::RemoveFile(std::string_view path) { return unlink(std::string(path).c_str()) == 0; }

std::string Platform::ResolvedPath(std::string_view name) {
  char resolved[PATH_MAX];
  if (realpath(std::string(name).c_str(), resolved) != nullptr) return resolved;
  return std::string(name);
}

long Platform::ProcessId() { return static_cast<long>(getpid()); }

}  // namespace dutybell
