#ifndef DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
#define DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/text_append.h"

namespace dutybell {

/// See Platform::CheckFile. A regular file with no write permission bit cannot be appended to,
/// whoever runs the program (root may open it all the same).
FileCheck PosixCheckFile(std::string_view name, FileUse use);

/// Called before each read with -1, and with the file's descriptor while a FIFO has no data:
/// returns when there may be some.
using AwaitData = std::function<void(int fd)>;

/// A regular file or a FIFO (opened without blocking); anything else is refused.
std::unique_ptr<ByteSource> PosixOpenForReading(std::string_view name, std::string* error,
                                                AwaitData await = nullptr);

/// The regular file opened for an append, under its exclusive lock: `waiting` is called once
/// when another program holds the lock, which is waited for a while.
std::unique_ptr<AppendFile> PosixOpenForAppend(const std::string& path,
                                               const std::function<void()>& waiting,
                                               std::string* error);

/// The task file's safe append (see AppendToTextFile) under the file's lock; `waiting` is
/// called once when another program holds the lock.
bool PosixAppendToTextFile(std::string_view name, std::string_view bytes, std::string* error,
                           const std::function<void()>& waiting);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
