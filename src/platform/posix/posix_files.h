#ifndef DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
#define DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/port_files.h"

namespace dutybell {

// The POSIX files: see platform/port_files.h for the rest.

/// Called before each read with -1, and with the file's descriptor while a FIFO has no data:
/// returns when there may be some.
using AwaitData = std::function<void(int fd)>;

/// A regular file or a FIFO (opened without blocking); anything else is refused.
std::unique_ptr<ByteSource> PosixOpenForReading(std::string_view name, std::string* error,
                                                AwaitData await = nullptr);

/// The running program's file as an absolute path, links resolved; "" when it cannot be told.
std::string PosixExecutablePath();

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
