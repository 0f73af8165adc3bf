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
  if (Host().CheckFile(kDefaultName, FileUse::kRead).status != FileCheck::Status::kMissing) return;
  const std::string shared = ConfigFolderTaskFile();
  // A name longer than a task file's name may be would be cut into another one.
  if (shared.empty() || shared.size() > 255) return;
  if (Host().CheckFile(shared, FileUse::kRead).status == FileCheck::Status::kMissing) return;
  TaskFileName.Assign(shared);
}

std::string ConfigFolderHint() {
  const std::string shared = ConfigFolderTaskFile();
  if (TaskFileName != kDefaultName || shared.empty()) return "";
  return "Or keep it where every folder finds it: " + shared;
}

}  // namespace dutybell
