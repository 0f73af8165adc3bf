#ifndef DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
#define DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dutybell {

/// Opens for reading and writing and closes again. A regular file with no write permission bit
/// counts as read-only and fails, whoever runs the program (root may open it all the same).
bool PosixFileTest(std::string_view name);

std::unique_ptr<ByteSource> PosixOpenForReading(std::string_view name, std::string* error);

/// The task file's safe append; see Platform::AppendToTextFile. The bytes are written in one
/// write and synced; on any failure the file is put back byte for byte.
bool PosixAppendToTextFile(std::string_view name, std::string_view bytes, std::string* error);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_POSIX_POSIX_FILES_H_
