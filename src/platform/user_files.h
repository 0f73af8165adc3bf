#ifndef DUTYBELL_PLATFORM_USER_FILES_H_
#define DUTYBELL_PLATFORM_USER_FILES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/port_files.h"
#include "platform/text_append.h"

namespace dutybell {

// The user's own files: the calls each port defines, for its platform and the test platforms.

/// See Platform::EnvironmentValue.
std::string PortEnvironmentValue(std::string_view name);
/// See Platform::UserFolderPath.
std::string PortUserFolderPath(UserFolder folder);
/// Makes the folders of the path that are missing and then the file, empty, when it is missing;
/// a file that exists is left as it is. False with the reason.
bool MakePortFileWithFolders(const std::string& path, std::string* error);

/// Opens the file for an append and takes its lock; null with the reason.
using AppendOpener = std::function<std::unique_ptr<AppendFile>(std::string* error)>;

/// Appends `records` to the file the opener gives: `header` first when the file is empty, a line
/// end first where its last line has none (a hand edit), all in one write at the end, synced.
/// When the name came to refer to another file meanwhile, that file is put back and the append
/// is made again on the file now named, a few times at most. On failure the file is cut back to
/// its length before, and `error` says why.
bool AppendRecordsTo(const AppendOpener& open, std::string_view header, std::string_view records,
                     std::string* error);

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
