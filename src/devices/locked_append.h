#ifndef DUTYBELL_DEVICES_LOCKED_APPEND_H_
#define DUTYBELL_DEVICES_LOCKED_APPEND_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dutybell {

/// A text file opened for an append: the few file operations the append needs, which each port
/// writes. The lock, once taken, is held until the file is destroyed. Each gives false on
/// failure, with the reason in ErrorText().
class AppendFile {
 public:
  enum class LockAttempt : uint8_t { kLocked, kBusy, kFailed };

  virtual ~AppendFile() = default;
  /// Takes the exclusive lock that every appending Dutybell takes, without waiting: kBusy while
  /// another program holds it.
  virtual LockAttempt TryLock() = 0;
  virtual bool Size(int64_t* size) = 0;
  /// All `size` bytes at `offset`.
  virtual bool ReadAt(int64_t offset, char* data, std::size_t size) = 0;
  /// Writes at `offset`; `written` counts what reached the file, also on failure.
  virtual bool WriteAt(int64_t offset, const char* data, std::size_t size,
                       std::size_t* written) = 0;
  /// Writes at the file's end as it stands at the moment of writing.
  virtual bool WriteAtEnd(const char* data, std::size_t size, std::size_t* written) = 0;
  virtual bool Truncate(int64_t size) = 0;
  /// Makes what was written durable.
  virtual bool Sync() = 0;
  /// True while the file's name still refers to this file (an editor's save may have replaced
  /// it by another one in the meantime).
  virtual bool StillNamed() = 0;
  virtual std::string ErrorText() const = 0;
};

/// How the wait for an append's lock ended.
enum class LockResult : uint8_t { kLocked, kFailed, kTimedOut, kInterrupted };

/// Takes the file's lock, waiting while another program holds it: `waiting` is called once when
/// the wait begins, `pause(ms)` waits at most that long (less when something else happens) and
/// gives false when the user asked to stop. The wait lasts 30 seconds by a monotonic clock,
/// however often the pause is cut short. kFailed leaves the reason in `error`.
LockResult WaitForAppendLock(AppendFile& file, const std::function<void()>& waiting,
                             const std::function<bool(int ms)>& pause, std::string* error);

/// What an append changed, so that it can be put back: the file's length before it, its bytes
/// from `tailStart` on, and where the new bytes went.
struct AppendRecord {
  int64_t size = 0;
  int64_t tailStart = 0;
  std::string tail;
  int64_t at = 0;
};

/// Puts back every byte the append changed: the old bytes from `at` on (written over, or
/// shortened away; all of them within the tail) and the old length. Bytes written by anyone
/// else since are left alone.
void PutBack(AppendFile& file, const AppendRecord& before, std::size_t written);

/// The steps of an append that differ between the files appended to (the task file, the
/// journal): how the file the name refers to now is opened, how its lock is taken, and what is
/// written given the file's end, read under the lock: where the bytes go (`where.at`, over a cut
/// mark and what follows it, or the end) and the bytes themselves; false with the reason.
struct AppendSteps {
  std::function<std::unique_ptr<AppendFile>(std::string* error)> open;
  std::function<LockResult(AppendFile& file, std::string* error)> lock;
  std::function<bool(AppendFile& file, AppendRecord* where, std::string* bytes, std::string* error)>
      plan;
};

enum class AppendResult : uint8_t { kAppended, kFailed, kInterrupted };

/// The one append engine: the file locked, its end read, the bytes written in one write and made
/// durable, then checked to be still the file named. On a failure every byte is put back; a file
/// that an editor's save replaced meanwhile is put back and the append made again on the file now
/// named, three times at most. `first` is the file already opened, or null. kFailed leaves the
/// reason in `error`.
AppendResult AppendToNamedFile(std::unique_ptr<AppendFile> first, const AppendSteps& steps,
                               std::string* error);

/// Opens the file for an append and takes its lock; null with the reason.
using AppendOpener = std::function<std::unique_ptr<AppendFile>(std::string* error)>;

/// Appends `records` to the file the opener gives: `header` first when the file is empty, a line
/// end first where its last line has none (a hand edit), all in one write at the end, synced.
/// When the name came to refer to another file meanwhile, that file is put back and the append
/// is made again on the file now named, a few times at most. On failure the file is cut back to
/// its length before, and `error` says why.
bool AppendRecordsTo(const AppendOpener& open, std::string_view header, std::string_view records,
                     std::string* error);

}  // namespace dutybell

#endif  // DUTYBELL_DEVICES_LOCKED_APPEND_H_
