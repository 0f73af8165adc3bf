#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dutybell {
namespace {

class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  ~FdSource() override { close(fd_); }
  long Read(char* buffer, long size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, static_cast<size_t>(size));
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      errno_ = errno;
      return -1;
    }
  }
  std::string ErrorText() const override { return std::strerror(errno_); }

 private:
  int fd_;
  int errno_ = 0;
};

// All of `size` bytes at `offset` through pread or pwrite, whatever the system call does at once.
template <typename Buffer, typename Call>
bool Transfer(Call call, int fd, Buffer* data, size_t size, off_t offset) {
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
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size, off_t offset) {
  return Transfer(pwrite, fd, data, size, offset);
}

bool ReadAll(int fd, char* data, size_t size, off_t offset) {
  return Transfer(pread, fd, data, size, offset);
}

bool Fail(std::string* error) {
  *error = std::strerror(errno);
  return false;
}

}  // namespace

bool PosixFileTest(std::string_view name) {
  std::string path(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !(S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0);
  close(fd);
  return ok;
}

std::unique_ptr<ByteSource> PosixOpenForReading(std::string_view name, std::string* error) {
  std::string path(name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdSource>(fd);
}

bool PosixAppendToTextFile(std::string_view name, std::string_view bytes, std::string* error) {
  std::string path(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(error);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    Fail(error);
    close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    close(fd);
    return false;
  }
  const off_t size = st.st_size;
  // The last 128 bytes: where an end-of-file mark would be cut, and whether the last line ended.
  char tail[129];
  const off_t tailStart = size > 128 ? size - 128 : 0;
  const size_t tailSize = static_cast<size_t>(size - tailStart);
  if (!ReadAll(fd, tail, tailSize, tailStart)) {
    Fail(error);
    close(fd);
    return false;
  }
  // A mark further back ends the file for the reader: a task written after it would never be
  // read. Cutting there would throw away what follows it, so the append is refused.
  for (off_t at = 0; at < tailStart;) {
    char chunk[65536];
    size_t n = static_cast<size_t>(std::min<off_t>(sizeof chunk, tailStart - at));
    if (!ReadAll(fd, chunk, n, at)) {
      Fail(error);
      close(fd);
      return false;
    }
    if (std::memchr(chunk, 26, n) != nullptr) {
      *error = "it holds an end-of-file mark (code 26) before its end, so the task would not be read";
      close(fd);
      return false;
    }
    at += static_cast<off_t>(n);
  }
  off_t cut = size;
  const void* mark = std::memchr(tail, 26, tailSize);
  if (mark != nullptr) cut = tailStart + (static_cast<const char*>(mark) - tail);
  char lastByte = '\n';
  if (cut > tailStart) {
    lastByte = tail[cut - tailStart - 1];
  } else if (cut > 0 && !ReadAll(fd, &lastByte, 1, cut - 1)) {
    Fail(error);
    close(fd);
    return false;
  }
  std::string data;
  if (lastByte != '\r' && lastByte != '\n') data = "\r\n";  // keep the last task line whole
  data.append(bytes);

  // Cut first, then write: a process stopped in between loses only what stood after the mark,
  // which is never read, and none of the new task.
  bool ok = cut == size || ftruncate(fd, cut) == 0;
  ok = ok && WriteAll(fd, data.data(), data.size(), cut) && fsync(fd) == 0;
  if (!ok) {
    int reason = errno;
    // Put the file back as it was: its old length and the bytes after the mark.
    if (ftruncate(fd, cut) == 0 && cut < size) {
      const char* removed = tail + (cut - tailStart);
      WriteAll(fd, removed, static_cast<size_t>(size - cut), cut);
    }
    if (ftruncate(fd, size) == 0) fsync(fd);
    close(fd);
    errno = reason;
    return Fail(error);
  }
  if (close(fd) != 0) return Fail(error);
  return true;
}

}  // namespace dutybell
