#include "platform/user_files.h"

#include <chrono>
#include <thread>

namespace dutybell {
namespace {

constexpr int kTries = 3;

enum class Outcome { kDone, kFailed, kReplaced };

/// Cuts what this append wrote, unless someone else has written after it since.
void CutBack(AppendFile& file, int64_t before, std::size_t written) {
  int64_t now;
  if (file.Size(&now) && now == before + static_cast<int64_t>(written) && now > before) {
    file.Truncate(before);
  }
  file.Sync();
}

Outcome AppendOnce(AppendFile& file, std::string_view header, std::string_view records,
                   std::string* error) {
  int64_t size;
  if (!file.Size(&size)) {
    *error = file.ErrorText();
    return Outcome::kFailed;
  }
  std::string data;
  if (size == 0) {
    data.assign(header);
  } else {
    char last = '\n';
    if (!file.ReadAt(size - 1, &last, 1)) {
      *error = file.ErrorText();
      return Outcome::kFailed;
    }
    if (last != '\n') data.push_back('\n');  // the edited last line stays a line of its own
  }
  data.append(records);
  std::size_t written = 0;
  if (!file.WriteAtEnd(data.data(), data.size(), &written) || !file.Sync()) {
    *error = file.ErrorText();
    CutBack(file, size, written);
    return Outcome::kFailed;
  }
  if (!file.StillNamed()) {
    CutBack(file, size, written);
    return Outcome::kReplaced;
  }
  return Outcome::kDone;
}

}  // namespace

bool AppendRecordsTo(const AppendOpener& open, std::string_view header, std::string_view records,
                     std::string* error) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::unique_ptr<AppendFile> file = open(error);
    if (!file) return false;
    switch (AppendOnce(*file, header, records, error)) {
      case Outcome::kDone:
        return true;
      case Outcome::kFailed:
        return false;
      case Outcome::kReplaced:
        break;
    }
  }
  *error = "another program replaced the file each time it was written";
  return false;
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
