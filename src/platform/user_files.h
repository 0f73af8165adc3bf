#ifndef DUTYBELL_PLATFORM_USER_FILES_H_
#define DUTYBELL_PLATFORM_USER_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/locked_append.h"
#include "platform/platform.h"
#include "platform/port_files.h"

namespace dutybell {

// The user's own files: the calls each port defines, for its platform and the test platforms.

/// See Platform::EnvironmentValue.
std::string PortEnvironmentValue(std::string_view name);
/// See Platform::UserFolderPath.
std::string PortUserFolderPath(UserFolder folder);
/// Makes the folders of the path that are missing and then the file, empty, when it is missing;
/// a file that exists is left as it is. False with the reason.
bool MakePortFileWithFolders(const std::string& path, std::string* error);

/// The file an opener opened (null: `check` says why not) once its lock is taken, waiting a
/// while for another program's; null with the reason.
std::unique_ptr<AppendFile> LockForRecords(std::unique_ptr<AppendFile> file, const FileCheck& check,
                                           std::string* error);

/// Platform::AppendRecords on the port's files: AppendRecordsTo on the file that
/// MakePortFileWithFolders and OpenPortFileForAppend give. Inline, as it stands on the port's
/// calls, for every port and the test platforms alike.
inline bool AppendRecordsToPortFile(std::string_view name, std::string_view header,
                                    std::string_view records, std::string* error) {
  const std::string path(name);
  return AppendRecordsTo(
      [&](std::string* reason) -> std::unique_ptr<AppendFile> {
        if (!MakePortFileWithFolders(path, reason)) return nullptr;
        FileCheck check;
        return LockForRecords(OpenPortFileForAppend(path, &check), check, reason);
      },
      header, records, error);
}

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_USER_FILES_H_
