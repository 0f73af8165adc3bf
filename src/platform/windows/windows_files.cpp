// The Windows files: names as UTF-8 turned into the wide API, the append's lock with
// LockFileEx on one far byte, the sync with FlushFileBuffers.
#include <windows.h>

#include <string>

#include "platform/port_files.h"
#include "platform/windows/windows_text.h"

namespace dutybell {
namespace {

// Opens existing files through the wide API and hands them out in two forms: a byte source over a
// disk file or a pipe, and an append file that can be locked, read and written at offsets, cut and
// synced. Both own their handle and close it when destroyed. Checks and appends look at the name's
// attributes first, then at the type of the opened handle. An append file comes back unlocked, and
// its holder must get kLocked from TryLock before relying on the end that WriteAtEnd measures.
// Failed reads and writes keep their error code for ErrorText.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;  // the lock's byte, at 2^63 - 2^32
const char kNotRegular[] = "it is not a regular file";

/// A file opened on `name`, or INVALID_HANDLE_VALUE with the reason in `error`.
HANDLE Open(std::string_view name, DWORD access, std::string* error) {
  // OPEN_EXISTING means a missing file is an error and is not created. Sharing everything,
  // deletion included, lets others read, write, rename or replace the file while this handle is
  // open, which is why StillNamed has something to check.
  HANDLE file = CreateFileW(WideText(name).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && error != nullptr) *error = SystemErrorText(GetLastError());
  return file;
}

class HandleSource : public ByteSource {
 public:
  explicit HandleSource(HANDLE file) : file_(file) {}
  ~HandleSource() override { CloseHandle(file_); }
  long Read(char* buffer, long size) override {
    DWORD got = 0;
    if (!ReadFile(file_, buffer, static_cast<DWORD>(size), &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) return 0;  // a pipe whose writer is done
      error_ = code;
      return -1;
    }
    return static_cast<long>(got);
  }
  std::string ErrorText() const override { return SystemErrorText(error_); }
  // Only a disk file can seek, so a pipe returns false. An offset of 2^63 or more turns negative
  // in the signed QuadPart and is refused too. A refusal leaves error_ as it was.
  bool SeekTo(uint64_t offset) override {
    LARGE_INTEGER to = {};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return GetFileType(file_) == FILE_TYPE_DISK && to.QuadPart >= 0 &&
           SetFilePointerEx(file_, to, nullptr, FILE_BEGIN);
  }

 private:
  HANDLE file_;
  DWORD error_ = 0;
};

/// The task file under the append's lock (LockFileEx on a byte beyond any data), which every
/// appending Dutybell takes.
class WindowsAppendFile : public AppendFile {
 public:
  WindowsAppendFile(std::string path, HANDLE file) : path_(std::move(path)), file_(file) {}
  ~WindowsAppendFile() override { CloseHandle(file_); }  // and the lock with it

  LockAttempt TryLock() override {
    // One byte far beyond any data: every appending Dutybell takes it, and readers and editors,
    // who lock no such byte, are never refused.
    OVERLAPPED beyond = {};
    beyond.OffsetHigh = kLockOffsetHigh;
    // The call returns at once when another handle holds the byte, even one in this same process;
    // that is kBusy, and the caller decides whether to try again.
    if (LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyond)) {
      return LockAttempt::kLocked;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION) return LockAttempt::kBusy;
    Failed(code);
    return LockAttempt::kFailed;
  }

  bool Size(int64_t* size) override {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file_, &value)) return Failed();
    *size = value.QuadPart;
    return true;
  }
  // Fills the whole of `size` or fails: short reads are continued from where they stopped, and
  // reaching the end of the file early counts as an error.
  bool ReadAt(int64_t offset, char* data, std::size_t size) override {
    while (size > 0) {
      OVERLAPPED at = Offset(offset);
      DWORD got = 0;
      if (!ReadFile(file_, data, static_cast<DWORD>(size), &got, &at)) return Failed();
      if (got == 0) return Failed(ERROR_HANDLE_EOF);
      data += got;
      size -= got;
      offset += got;
    }
    return true;
  }
  // `*written` grows with each piece, so after a failure it still tells how many bytes reached the
  // file before it.
  bool WriteAt(int64_t offset, const char* data, std::size_t size, std::size_t* written) override {
    *written = 0;
    while (size > 0) {
      OVERLAPPED at = Offset(offset);
      DWORD put = 0;
      if (!WriteFile(file_, data, static_cast<DWORD>(size), &put, &at)) return Failed();
      // A write that succeeds but moves nothing would otherwise repeat forever.
      if (put == 0) return Failed(ERROR_WRITE_FAULT);
      data += put;
      size -= put;
      offset += put;
      *written += put;
    }
    return true;
  }
  bool WriteAtEnd(const char* data, std::size_t size, std::size_t* written) override {
    // Under the lock the end is where every appending Dutybell finds it.
    int64_t end;
    return Size(&end) && WriteAt(end, data, size, written);
  }
  bool Truncate(int64_t size) override {
    // SetEndOfFile cuts at the file pointer, so that is moved first. ReadAt and WriteAt pass their
    // own offsets and do not depend on where it is left.
    LARGE_INTEGER at;
    at.QuadPart = size;
    return (SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) && SetEndOfFile(file_)) || Failed();
  }
  bool Sync() override { return FlushFileBuffers(file_) || Failed(); }
  // Opens the path afresh and compares volume and file index with the held handle, so a file
  // renamed away or replaced since the open gives false. So does any failure to open or query it.
  bool StillNamed() override {
    HANDLE named = Open(path_, FILE_READ_ATTRIBUTES, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(named, &a) &&
                      GetFileInformationByHandle(file_, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
  }
  std::string ErrorText() const override { return SystemErrorText(error_); }

 private:
  // Splits the offset into the two 32-bit halves the API takes: 0x100000005 gives Offset 5 and
  // OffsetHigh 1.
  static OVERLAPPED Offset(int64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  // The default argument is evaluated at each call, so a bare Failed() must directly follow the
  // call that failed, before anything else can change the last error. Returning false lets callers
  // write `|| Failed()`.
  bool Failed(DWORD code = GetLastError()) {
    error_ = code;
    return false;
  }

  std::string path_;
  HANDLE file_;
  DWORD error_ = 0;
};

}  // namespace

namespace {

/// What a file's attributes say before it is opened for `use`: missing, a folder, or (for an
/// append) marked read-only; kUsable when they allow it.
FileCheck CheckAttributes(std::string_view name, FileUse use) {
  using Status = FileCheck::Status;
  if (name.empty()) return {Status::kMissing, ""};
  const DWORD attributes = GetFileAttributesW(WideText(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    return {missing ? Status::kMissing : Status::kUnusable, SystemErrorText(code)};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Status::kUnusable, "Is a directory"};
  if (use == FileUse::kAppend && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return {Status::kUnusable, "Permission denied"};
  }
  return {Status::kUsable, ""};
}

}  // namespace

FileCheck CheckPortFile(std::string_view name, FileUse use) {
  using Status = FileCheck::Status;
  FileCheck check;
  if (use == FileUse::kAppend) {
    // The append file returned here is dropped at once, which closes it; the check takes no lock
    // and writes nothing.
    OpenPortFileForAppend(name, &check);
  } else {
    check = CheckAttributes(name, use);
    if (check.status == Status::kUsable) {
      std::string error;
      // Attributes do not show that another program has the file open without sharing; only a real
      // open finds that.
      HANDLE file = Open(name, GENERIC_READ, &error);
      if (file == INVALID_HANDLE_VALUE) return {Status::kUnusable, error};
      const DWORD type = GetFileType(file);
      CloseHandle(file);
      if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return {Status::kUnusable, kNotRegular};
    }
  }
  if (check.status == Status::kMissing) check.reason.clear();
  return check;
}

// `error` must not be null, since it is written directly when the type is refused.
std::unique_ptr<ByteSource> OpenPortFileForReading(std::string_view name, std::string* error) {
  HANDLE file = Open(name, GENERIC_READ, error);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    CloseHandle(file);
    *error = kNotRegular;
    return nullptr;
  }
  return std::make_unique<HandleSource>(file);
}

std::unique_ptr<AppendFile> OpenPortFileForAppend(std::string_view name, FileCheck* check) {
  using Status = FileCheck::Status;
  *check = CheckAttributes(name, FileUse::kAppend);
  if (check->status != Status::kUsable) return nullptr;
  std::string error;
  HANDLE file = Open(name, GENERIC_READ | GENERIC_WRITE, &error);
  if (file == INVALID_HANDLE_VALUE) {
    *check = {Status::kUnusable, error};
    return nullptr;
  }
  // Stricter than reading, which also takes pipes: an append needs a size and offsets.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *check = {Status::kUnusable, kNotRegular};
    return nullptr;
  }
  return std::make_unique<WindowsAppendFile>(std::string(name), file);
}

}  // namespace dutybell
