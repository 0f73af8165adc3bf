/*
 * Finds the shared task file, then either switches TaskFileName to it or suggests it; an empty
 * path from ConfigFolderTaskFile stops both.
 */
#include "taskfile/task_file_place.h"

#include "platform/platform.h"
#include "tasks/task_table.h"

namespace dutybell {
namespace {

constexpr std::string_view kDefaultName = "tasks.ini";

}  // namespace

std::string ConfigFolderTaskFile() {
  const std::string folder = Host().UserFolderPath(UserFolder::kConfiguration);
  if (folder.empty()) return "";
  const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  return folder + separator + std::string(kDefaultName);
}

void UseConfigFolderUnlessHere() {
  // Any other status, such as a file that exists but cannot be read, keeps the local name, so the
  // shared file never hides it.
  if (Host().CheckFile(kDefaultName, FileUse::kRead).status != FileCheck::Status::kMissing) return;
  const std::string shared = ConfigFolderTaskFile();
  if (shared.empty()) return;
  if (Host().CheckFile(shared, FileUse::kRead).status == FileCheck::Status::kMissing) return;
  TaskFileName = shared;
}

std::string ConfigFolderHint() {
  // Typing tasks.ini outright leaves the name equal to the default, so TaskFileNamed is needed as
  // well.
  if (TaskFileNamed || TaskFileName != kDefaultName) return "";
  const std::string shared = ConfigFolderTaskFile();
  // A hint to keep it where one already is would send the user to another file.
  if (shared.empty() ||
      Host().CheckFile(shared, FileUse::kRead).status != FileCheck::Status::kMissing) {
    return "";
  }
  return "Or keep it where every folder finds it: " + shared;
}

}  // namespace dutybell
