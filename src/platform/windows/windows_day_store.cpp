// The day kept on disk: a lock that a killed process lets go of with its handle, small files
// replaced whole by a rename written through, the state folder's names.
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/user_files.h"
#include "platform/windows/windows_text.h"

namespace dutybell {
namespace {

// The lock's byte lies far beyond the note, which others then read freely.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Owns one file handle and closes it when it goes out of scope, so the early returns below need no
// CloseHandle. Copying is deleted because two owners would close the same handle twice.
class ScopedFile {
 public:
  explicit ScopedFile(HANDLE handle) : handle_(handle) {}
  ~ScopedFile() {
    if (Valid()) CloseHandle(handle_);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  // Hands the handle to the caller, who must now close it. The destructor then finds
  // INVALID_HANDLE_VALUE and leaves it alone, which is how TakeLock keeps the lock past its own
  // return.
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

class WindowsLock : public HeldLock {
 public:
  explicit WindowsLock(HANDLE handle) : file_(handle) {}

 private:
  ScopedFile file_;  // the lock goes with the handle
};

// Tries once and returns at once either way. The byte lies past the end of the file, which Windows
// allows, so the file does not grow. Shared locks sit side by side; an exclusive one needs the
// byte to itself.
bool TryLockByte(HANDLE file, bool exclusive) {
  OVERLAPPED at = {};
  at.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

// The range must be the very one TryLockByte took: same offset, one byte.
void UnlockByte(HANDLE file) {
  OVERLAPPED at = {};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(file, 0, 1, 0, &at);
}

// Reads up to 256 bytes from offset 0, whatever the file pointer says, because the offset comes
// from the OVERLAPPED. An empty file or a failed read gives "".
std::string ReadNote(HANDLE file) {
  char text[256];
  DWORD got = 0;
  OVERLAPPED at = {};
  if (!ReadFile(file, text, sizeof text, &got, &at)) return "";
  return std::string(text, got);
}

// Sharing everything lets other processes read, lock, replace or delete the file while it is open
// here. A reparse point is opened itself, not followed to its target. The caller owns the handle.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(WideText(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

// On nullptr, a holder filled in by the loop means the lock stayed with another; that path sets no
// error. After a success holder may still carry a note read during an earlier try, so it counts
// only on nullptr.
std::unique_ptr<HeldLock> Platform::TakeLock(std::string_view path, std::string_view note,
                                             std::string* holder, std::string* error) {
  const std::string name(path);
  if (!MakePortFileWithFolders(name, error)) return nullptr;
  ScopedFile file(OpenShared(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  if (!file.Valid()) {
    *error = SystemErrorText(GetLastError());
    return nullptr;
  }
  // A look at whether a lock is held takes it for an instant, and the one that took it may not
  // have written its note yet: a while of tries before the lock is another run's.
  for (int attempt = 0;; ++attempt) {
    if (TryLockByte(file.Get(), true)) break;
    const DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
      *error = SystemErrorText(code);
      return nullptr;
    }
    *holder = ReadNote(file.Get());
    // With a note to show, it gives up after 50 sleeps of 5 ms, at least 250 ms; with an empty one
    // after 200, at least a second, giving the holder time to write it.
    if ((attempt >= 50 && !holder->empty()) || attempt >= 200) {
      if (holder->empty()) *holder = "?";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DWORD wrote = 0;
  LARGE_INTEGER start = {};
  // ReadNote moves the file pointer of this handle, so it goes back to the start first. Cutting
  // the file there keeps the tail of a longer old note from surviving: "42" over "12345" must not
  // read "42345".
  if (!SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()) ||
      !WriteFile(file.Get(), note.data(), static_cast<DWORD>(note.size()), &wrote, nullptr) ||
      wrote != note.size()) {
    *error = SystemErrorText(GetLastError());
    return nullptr;
  }
  return std::make_unique<WindowsLock>(file.Release());
}

// A file that cannot be opened counts as not held. The note is set only on true, and may be empty
// while the holder has yet to write it.
bool Platform::LockHeld(std::string_view path, std::string* note) {
  ScopedFile file(OpenShared(std::string(path), GENERIC_READ, OPEN_EXISTING));
  if (!file.Valid()) return false;
  // A shared lock for the instant of the look: it fails exactly while a run holds its own.
  if (TryLockByte(file.Get(), false)) {
    UnlockByte(file.Get());
    return false;
  }
  *note = ReadNote(file.Get());
  return true;
}

SmallFileRead Platform::ReadSmallFile(std::string_view path, std::string* bytes,
                                      std::string* reason) {
  const std::string name(path);
  const DWORD attributes = GetFileAttributesW(WideText(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return SmallFileRead::kMissing;
    }
    *reason = SystemErrorText(code);
    return SmallFileRead::kUnusable;
  }
  // Tested before the directory bit, since a link to a folder carries both.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *reason = "it is a symbolic link";
    return SmallFileRead::kUnusable;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *reason = "it is a directory";
    return SmallFileRead::kUnusable;
  }
  ScopedFile file(OpenShared(name, GENERIC_READ, OPEN_EXISTING));
  if (!file.Valid()) {
    *reason = SystemErrorText(GetLastError());
    return SmallFileRead::kUnusable;
  }
  LARGE_INTEGER size = {};
  // Exactly 1048576 bytes still pass; one more is refused.
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > (1 << 20)) {
    *reason = "it is larger than a day file can be";
    return SmallFileRead::kUnusable;
  }
  bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes->empty() &&
      !ReadFile(file.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr)) {
    *reason = SystemErrorText(GetLastError());
    return SmallFileRead::kUnusable;
  }
  // Trims to what was really read, in case the file shrank after its size was taken. An empty file
  // skips the read and ends as kRead with no bytes.
  bytes->resize(got);
  return SmallFileRead::kRead;
}

// The bytes go to a neighbour, "day" by way of "day.new", and take the real name only once
// complete, so a failure before the rename leaves the old file as it was. CREATE_ALWAYS overwrites
// a leftover temporary.
bool Platform::ReplaceSmallFile(std::string_view path, std::string_view bytes, bool sync,
                                std::string* error) {
  const std::string name(path);
  const std::string temporary = name + ".new";
  bool written = false;
  {
    // The inner block closes this handle before the file is renamed or deleted. With sync the data
    // is flushed first, so the name does not move to contents still in the cache.
    ScopedFile file(OpenShared(temporary, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.Valid()) {
      *error = SystemErrorText(GetLastError());
      return false;
    }
    DWORD wrote = 0;
    written =
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
        wrote == bytes.size() && (!sync || FlushFileBuffers(file.Get()));
    if (!written) *error = SystemErrorText(GetLastError());
  }
  if (!written) {
    DeleteFileW(WideText(temporary).c_str());
    return false;
  }
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExW(WideText(temporary).c_str(), WideText(name).c_str(), flags)) {
    *error = SystemErrorText(GetLastError());
    DeleteFileW(WideText(temporary).c_str());
    return false;
  }
  return true;
}

std::vector<std::string> Platform::FolderEntries(std::string_view folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideText(std::string(folder) + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // Skips "." and ".." along with other names that begin with a dot. Subfolders and leftover
    // ".new" files are listed too, in the order the system gives.
    if (found.cFileName[0] != L'.') names.push_back(Utf8Text(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool Platform::RemoveFile(std::string_view path) {
  return DeleteFileW(WideText(std::string(path)).c_str()) != 0;
}

std::string Platform::ResolvedPath(std::string_view name) {
  const std::wstring wide = WideText(name);
  wchar_t full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
  // A buffer too small makes the call return the size it needs, so a length at or over the limit
  // is a failure too. The name then comes back as given.
  if (length == 0 || length >= MAX_PATH * 4) return std::string(name);
  return Utf8Text(std::wstring_view(full, length));
}

long Platform::ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace dutybell
