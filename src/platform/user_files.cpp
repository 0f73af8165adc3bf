#include "platform/user_files.h"

#include <chrono>
#include <thread>

namespace dutybell {
namespace {

/// The records at the end of the file, on a line of their own, after `header` in a new file.
bool PlanRecords(AppendFile& file, std::string_view header, std::string_view records,
                 AppendRecord* where, std::string* bytes, std::string* error) {
  int64_t size;
  if (!file.Size(&size)) {
    *error = file.ErrorText();
    return false;
  }
  bytes->clear();
  if (size == 0) {
    bytes->assign(header);
  } else {
    char last = '\n';
    if (!file.ReadAt(size - 1, &last, 1)) {
      *error = file.ErrorText();
      return false;
    }
    if (last != '\n') bytes->push_back('\n');  // the edited last line stays a line of its own
  }
  bytes->append(records);
  where->size = where->tailStart = where->at = size;
  where->tail.clear();
  return true;
}

}  // namespace

bool AppendRecordsTo(const AppendOpener& open, std::string_view header, std::string_view records,
                     std::string* error) {
  AppendSteps steps;
  steps.open = open;
  steps.lock = [](AppendFile&, std::string*) { return LockResult::kLocked; };  // the opener's
  steps.plan = [&](AppendFile& file, AppendRecord* where, std::string* bytes, std::string* why) {
    return PlanRecords(file, header, records, where, bytes, why);
  };
  return AppendToNamedFile(nullptr, steps, error) == AppendResult::kAppended;
}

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
  if (WaitForAppendLock(*file, nullptr, pause, error) != LockResult::kLocked) return nullptr;
  return file;
}

}  // namespace dutybell
