// The Windows files: the append's lock on a far byte, which refuses no reader, and the reasons
// Windows gives for a file that cannot be used.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "devices/locked_append.h"
#include "platform/port_files.h"
#include "platform/windows/windows_text.h"
#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

// Windows refuses a read of locked bytes through any other handle; Wine refuses none, so under
// Wine this passes with any lock.
TEST(WindowsFilesTest, AnAppendsLockRefusesNoReader) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Keep|1|1|1|n|n|n\r\n");
  FileCheck check;
  std::unique_ptr<AppendFile> held = OpenPortFileForAppend(path, &check);
  ASSERT_NE(held, nullptr) << check.reason;
  ASSERT_EQ(held->TryLock(), AppendFile::LockAttempt::kLocked) << held->ErrorText();
  std::string error;
  EXPECT_EQ(CheckPortFile(path, FileUse::kRead).status, FileCheck::Status::kUsable);
  std::unique_ptr<ByteSource> reader = OpenPortFileForReading(path, &error);
  ASSERT_NE(reader, nullptr) << error;
  char bytes[64];
  EXPECT_EQ(reader->Read(bytes, sizeof bytes), 18) << reader->ErrorText();
  EXPECT_EQ(std::string(bytes, 4), "Keep");
}

TEST(WindowsFilesTest, ASecondAppendWaitsForTheFirstAndSaysSo) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Keep|1|1|1|n|n|n\r\n");
  FileCheck check;
  std::unique_ptr<AppendFile> first = OpenPortFileForAppend(path, &check);
  ASSERT_NE(first, nullptr) << check.reason;
  ASSERT_EQ(first->TryLock(), AppendFile::LockAttempt::kLocked) << first->ErrorText();
  std::unique_ptr<AppendFile> second = OpenPortFileForAppend(path, &check);
  ASSERT_NE(second, nullptr) << check.reason;
  std::atomic<int> waits{0};
  LockResult result = LockResult::kFailed;
  std::string secondError;
  std::thread other([&] {
    result = WaitForAppendLock(
        *second, [&] { ++waits; },
        [](int ms) {
          Sleep(static_cast<DWORD>(ms));
          return true;
        },
        &secondError);
  });
  while (waits == 0) Sleep(10);
  first.reset();  // the first lets go once the second says it waits
  other.join();
  EXPECT_EQ(result, LockResult::kLocked) << secondError;
  EXPECT_EQ(waits, 1);
}

TEST(WindowsFilesTest, AFileAnotherProgramHoldsOpenAloneSaysSo) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "Keep|1|1|1|n|n|n\r\n");
  HANDLE alone = CreateFileW(WideText(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  const FileCheck check = CheckPortFile(path, FileUse::kRead);
  CloseHandle(alone);
  EXPECT_EQ(check.status, FileCheck::Status::kUnusable);
  EXPECT_EQ(check.reason, "another program holds it open");
}

}  // namespace
}  // namespace dutybell
