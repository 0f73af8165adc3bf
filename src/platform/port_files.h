#ifndef DUTYBELL_PLATFORM_PORT_FILES_H_
#define DUTYBELL_PLATFORM_PORT_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/text_append.h"

namespace dutybell {

// The port's file calls, which each port defines: for its own platform and for the test
// platforms, which use real files too.

/// See Platform::CheckFile.
FileCheck CheckPortFile(std::string_view name, FileUse use);

/// The file's bytes, front to back (no key is watched meanwhile); null with the reason.
std::unique_ptr<ByteSource> OpenPortFileForReading(std::string_view name, std::string* error);

/// The regular file opened for an append, under its exclusive lock: `waiting` is called once
/// when another program holds the lock, which is waited for a while.
std::unique_ptr<AppendFile> OpenPortFileForAppend(const std::string& path,
                                                  const std::function<void()>& waiting,
                                                  std::string* error);

/// AppendToTextFile on the named file, opened by OpenPortFileForAppend (written once, for every
/// port, in text_append.cpp).
bool AppendToPortFile(std::string_view name, std::string_view bytes, std::string* error,
                      const std::function<void()>& waiting);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_PORT_FILES_H_
