#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "devices/locked_append.h"
#include "platform/port_files.h"

namespace dutybell {
namespace {

const char kNotRegular[] = "it is not a regular file";

/// A regular file or a FIFO, read while the platform keeps an eye on the keyboard: before each
/// read of a file, and while a FIFO has nothing to give.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, bool fifo, AwaitData await) : fd_(fd), fifo_(fifo), await_(std::move(await)) {}
  ~FdSource() override { close(fd_); }
  long Read(char* buffer, long size) override {
    for (;;) {
      if (await_) {
        await_(fifo_ ? fd_ : -1);
      } else if (fifo_) {
        pollfd ready = {fd_, POLLIN, 0};
        poll(&ready, 1, -1);
      }
      ssize_t n = read(fd_, buffer, static_cast<size_t>(size));
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR || errno == EAGAIN) continue;  // a FIFO with nothing yet: wait again
      errno_ = errno;
      return -1;
    }
  }
  std::string ErrorText() const override { return std::strerror(errno_); }
  bool SeekTo(uint64_t offset) override {
    const auto to = static_cast<off_t>(offset);
    return !fifo_ && to >= 0 && lseek(fd_, to, SEEK_SET) == to;
  }

 private:
  int fd_;
  bool fifo_;
  AwaitData await_;
  int errno_ = 0;
};

// All of `size` bytes at `offset` through pread or pwrite, whatever the system call does at once;
// `done` counts what was transferred, also when it fails.
template <typename Buffer, typename Call>
bool Transfer(Call call, int fd, Buffer* data, size_t size, off_t offset, size_t* done = nullptr) {
  if (done != nullptr) *done = 0;
  while (size > 0) {
    ssize_t n = call(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
    if (done != nullptr) *done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size, off_t offset) {
  return Transfer(pread, fd, data, size, offset);
}

}  // namespace

FileCheck CheckPortFile(std::string_view name, FileUse use) {
  using Status = FileCheck::Status;
  if (use == FileUse::kAppend) {
    FileCheck check;
    OpenPortFileForAppend(name, &check);
    if (check.status == Status::kMissing) check.reason.clear();
    return check;
  }
  if (name.empty()) return {Status::kMissing, ""};
  const std::string path(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {Status::kMissing, ""};
    return {Status::kUnusable, std::strerror(errno)};
  }
  if (S_ISDIR(st.st_mode)) return {Status::kUnusable, std::strerror(EISDIR)};
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return {Status::kUnusable, kNotRegular};
  if (S_ISFIFO(st.st_mode)) {
    // Not opened: a writer waiting for a reader would come in, and be shut out again as the
    // check closed it, its lines lost and the reader to come left waiting for another.
    if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
      return {Status::kUnusable, std::strerror(errno)};
    }
    return {Status::kUsable, ""};
  }
  // Opened and closed at once.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {Status::kUnusable, std::strerror(errno)};
  close(fd);
  return {Status::kUsable, ""};
}

std::unique_ptr<ByteSource> PosixOpenForReading(std::string_view name, std::string* error,
                                                AwaitData await) {
  const std::string path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    *error = !statted              ? std::strerror(errno)
             : S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                   : kNotRegular;
    close(fd);
    return nullptr;
  }
  const bool fifo = S_ISFIFO(st.st_mode);
  if (!fifo) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FdSource>(fd, fifo, std::move(await));
}

namespace {

/// The task file for an append, locked with flock, which every appending Dutybell takes, so two
/// appends at once follow each other instead of writing over each other.
class PosixAppendFile : public AppendFile {
 public:
  PosixAppendFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixAppendFile() override { close(fd_); }  // and the lock with it

  LockAttempt TryLock() override {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return LockAttempt::kLocked;
    if (errno == EWOULDBLOCK || errno == EINTR) return LockAttempt::kBusy;
    Failed();
    return LockAttempt::kFailed;
  }

  bool Size(int64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return Failed();
    *size = st.st_size;
    return true;
  }
  bool ReadAt(int64_t offset, char* data, std::size_t size) override {
    return ReadAll(fd_, data, size, static_cast<off_t>(offset)) || Failed();
  }
  bool WriteAt(int64_t offset, const char* data, std::size_t size, std::size_t* written) override {
    return Transfer(pwrite, fd_, data, size, static_cast<off_t>(offset), written) || Failed();
  }
  bool WriteAtEnd(const char* data, std::size_t size, std::size_t* written) override {
    // O_APPEND: the bytes go to the end as it is when they are written, whoever else writes.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) return Failed();
    auto append = [](int fd, const char* bytes, size_t n, off_t) { return write(fd, bytes, n); };
    const bool ok = Transfer(append, fd_, data, size, 0, written);
    const int reason = errno;
    fcntl(fd_, F_SETFL, flags);
    errno = reason;
    return ok || Failed();
  }
  bool Truncate(int64_t size) override {
    return ftruncate(fd_, static_cast<off_t>(size)) == 0 || Failed();
  }
  bool Sync() override { return fsync(fd_) == 0 || Failed(); }
  bool StillNamed() override {
    struct stat named, opened;
    return stat(path_.c_str(), &named) == 0 && fstat(fd_, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  }
  std::string ErrorText() const override { return std::strerror(errno_); }

 private:
  bool Failed() {
    errno_ = errno;
    return false;
  }

  std::string path_;
  int fd_;
  int errno_ = 0;
};

}  // namespace

std::unique_ptr<AppendFile> OpenPortFileForAppend(std::string_view name, FileCheck* check) {
  using Status = FileCheck::Status;
  *check = {Status::kUsable, ""};
  if (name.empty()) {
    *check = {Status::kMissing, ""};
    return nullptr;
  }
  const std::string path(name);
  // Without blocking: a FIFO in the file's place must not hang the program.
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *check = {errno == ENOENT ? Status::kMissing : Status::kUnusable, std::strerror(errno)};
    if (errno == ENXIO) check->reason = kNotRegular;  // a socket
    return nullptr;
  }
  struct stat st;
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    *check = {Status::kUnusable, statted ? kNotRegular : std::strerror(errno)};
    close(fd);
    return nullptr;
  }
  // No write permission bit is read-only for everyone, root too, who could write it anyway.
  if ((st.st_mode & 0222) == 0) {
    *check = {Status::kUnusable, std::strerror(EACCES)};
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixAppendFile>(path, fd);
}

std::unique_ptr<ByteSource> OpenPortFileForReading(std::string_view name, std::string* error) {
  return PosixOpenForReading(name, error);
}

std::string PosixExecutablePath() {
#ifdef __APPLE__
  char given[PATH_MAX];
  uint32_t size = sizeof given;
  if (_NSGetExecutablePath(given, &size) != 0) return "";
#else
  const char* given = "/proc/self/exe";
#endif
  char resolved[PATH_MAX];
  if (realpath(given, resolved) == nullptr) return "";
  return resolved;
}

}  // namespace dutybell
