/*
 * Hands an opened file on only once its append lock is held; any waiting sleeps on the calling
 * thread.
 */
#include "platform/user_files.h"

#include <chrono>
#include <thread>

namespace dutybell {

std::unique_ptr<AppendFile> LockForRecords(std::unique_ptr<AppendFile> file, const FileCheck& check,
                                           std::string* error) {
  if (!file) {
    *error = check.reason.empty() ? "it cannot be opened" : check.reason;
    return nullptr;
  }
  const auto pause = [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  };
  // Any other result destroys the file, which this function owns, so no caller gets it unlocked.
  if (WaitForAppendLock(*file, nullptr, pause, error) != LockResult::kLocked) return nullptr;
  return file;
}

}  // namespace dutybell
