#ifndef DUTYBELL_PLATFORM_TEXT_APPEND_H_
#define DUTYBELL_PLATFORM_TEXT_APPEND_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dutybell {

/// A text file opened for an append, held under an exclusive lock until it is destroyed: the
/// few file operations the append needs, which each port writes. Each gives false on failure,
/// with the reason in ErrorText().
class AppendFile {
 public:
  virtual ~AppendFile() = default;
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

/// Opens the named file for an append and takes its lock: null on failure, with the reason.
using AppendOpener = std::function<std::unique_ptr<AppendFile>(std::string* error)>;

/// Appends `bytes` to the text file the opener gives: first cuts it at a code 26 among its last
/// 128 bytes and ends an unended last line with CR LF; refuses a file whose mark stands further
/// back, since nothing after it would be read. The bytes are written in one write and synced.
/// When the name came to refer to another file meanwhile, that file is put back and the append
/// is made again on the file now named, a few times at most. On failure every byte the append
/// changed is put back, and `error` says why.
bool AppendToTextFile(const AppendOpener& open, std::string_view bytes, std::string* error);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TEXT_APPEND_H_
