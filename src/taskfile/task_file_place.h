#ifndef DUTYBELL_TASKFILE_TASK_FILE_PLACE_H_
#define DUTYBELL_TASKFILE_TASK_FILE_PLACE_H_

#include <string>

namespace dutybell {

/// The task file every folder shares: tasks.ini in the configuration folder; "" when the
/// system names no such folder.
std::string ConfigFolderTaskFile();

/// With no task file named: TaskFileName becomes the configuration folder's task file when
/// ./tasks.ini does not exist and that one does. ./tasks.ini always comes first.
void UseConfigFolderUnlessHere();

/// The line under "not found" that tells where the shared task file goes, or "" when there is
/// no configuration folder, a task file was named, or the shared one is there already.
std::string ConfigFolderHint();

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TASK_FILE_PLACE_H_
