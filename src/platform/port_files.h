#ifndef DUTYBELL_PLATFORM_PORT_FILES_H_
#define DUTYBELL_PLATFORM_PORT_FILES_H_

#include <memory>
#include <string>
#include <string_view>

#include "devices/locked_append.h"
#include "platform/platform.h"

namespace dutybell {

// The port's file calls, which each port defines: for its own platform and for the test
// platforms, which use real files too.

/// See Platform::CheckFile.
FileCheck CheckPortFile(std::string_view name, FileUse use);

/// The file's bytes, front to back (no key is watched meanwhile); null with the reason.
std::unique_ptr<ByteSource> OpenPortFileForReading(std::string_view name, std::string* error);

/// The regular file opened for an append, not yet locked: null when it cannot serve one, with
/// `check` saying why (missing, or unusable with the system's reason: not a regular file, no
/// permission to write it, a file marked read-only).
std::unique_ptr<AppendFile> OpenPortFileForAppend(std::string_view name, FileCheck* check);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_PORT_FILES_H_
