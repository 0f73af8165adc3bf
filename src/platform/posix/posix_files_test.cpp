/*
 * Runs the file checks and the append lock against real files, a FIFO and a socket, so the
 * kernel's own answers are part of what is tested. The check tests compare the status and reason
 * CheckPortFile gives for a path and a use. The lock tests hold a flock through one descriptor,
 * open the same file again with OpenPortFileForAppend, and hand WaitForAppendLock callbacks that
 * release the lock, shorten the pauses or break off the wait. One process is enough, because flock
 * belongs to the open file description and two separate opens exclude each other.
 */
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

using Status = FileCheck::Status;

TEST(CheckFileTest, EachKindOfFileForEachUse) {
  TempDir files;
  const std::string writable = files.Write("ok.ini", "x");
  const std::string readOnly = files.Write("ro.ini", "y");
  // With no write bit set, the append check refuses the file by its mode, so this case holds for
  // root too, whom open alone would let through.
  chmod(readOnly.c_str(), 0444);
  const std::string fifo = files.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = files.Path("sock");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is enough to create the socket's name in the file system; nothing has to listen on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A path below a regular file fails with ENOTDIR, not ENOENT, so its case expects unusable
  // rather than missing.
  struct Case {
    std::string path;
    FileUse use;
    Status status;
    std::string reason;
  } cases[] = {
      {writable, FileUse::kRead, Status::kUsable, ""},
      {writable, FileUse::kAppend, Status::kUsable, ""},
      {readOnly, FileUse::kRead, Status::kUsable, ""},
      {readOnly, FileUse::kAppend, Status::kUnusable, "Permission denied"},
      {files.Path("missing.ini"), FileUse::kRead, Status::kMissing, ""},
      {files.Path("missing.ini"), FileUse::kAppend, Status::kMissing, ""},
      {"", FileUse::kRead, Status::kMissing, ""},
      {files.Path(""), FileUse::kRead, Status::kUnusable, "Is a directory"},
      {writable + "/below", FileUse::kRead, Status::kUnusable, "Not a directory"},
      {"/dev/zero", FileUse::kRead, Status::kUnusable, "it is not a regular file"},
      {"/dev/null", FileUse::kAppend, Status::kUnusable, "it is not a regular file"},
      {socketPath, FileUse::kRead, Status::kUnusable, "it is not a regular file"},
      {fifo, FileUse::kRead, Status::kUsable, ""},  // without waiting for a writer
      {fifo, FileUse::kAppend, Status::kUnusable, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    const FileCheck check = CheckPortFile(c.path, c.use);
    EXPECT_EQ(check.status, c.status) << c.path << " " << static_cast<int>(c.use);
    EXPECT_EQ(check.reason, c.reason) << c.path;
  }
  // The append check opened this file read-write, so the surviving byte shows that checking does
  // not truncate it.
  EXPECT_EQ(TempDir::Read(writable), "x");
  close(sock);
}

#ifdef __linux__
// A FIFO is checked without being opened: a writer waiting for a reader would come in and be
// shut out again as the check closed it.
TEST(CheckFileTest, AFifoIsCheckedWithoutOpeningIt) {
  TempDir files;
  const std::string fifo = files.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch has to be in place before the check, since inotify reports only opens that come
  // after it.
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  EXPECT_EQ(CheckPortFile(fifo, FileUse::kRead).status, Status::kUsable);
  char event[256];
  // The descriptor does not block: with no open recorded the read fails at once, while an event
  // would give a positive count.
  EXPECT_LT(read(watch, event, sizeof event), 0) << "the check opened the FIFO";
  close(watch);
  chmod(fifo.c_str(), 0);
  if (geteuid() != 0) {  // root reads it all the same
    const FileCheck check = CheckPortFile(fifo, FileUse::kRead);
    EXPECT_EQ(check.status, Status::kUnusable);
    EXPECT_EQ(check.reason, "Permission denied");
  }
}
#endif

// The other program lets go once this one has said that it waits.
TEST(AppendLockTest, ASecondAppendSaysThatItWaitsForTheLock) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "");
  int held = open(path.c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  FileCheck check;
  std::unique_ptr<AppendFile> file = OpenPortFileForAppend(path, &check);
  ASSERT_TRUE(file);
  int waits = 0;
  std::string error;
  const LockResult result = WaitForAppendLock(
      *file,
      [&] {
        // The lock is released only from this notice, so kLocked also proves that the notice came
        // before the wait ended.
        ++waits;
        flock(held, LOCK_UN);
      },
      [](int ms) {
        usleep(static_cast<useconds_t>(ms) * 1000);
        return true;
      },
      &error);
  close(held);
  EXPECT_EQ(result, LockResult::kLocked) << error;
  EXPECT_EQ(waits, 1);
}

// Pauses cut short, as by a storm of signals, do not shorten the wait: the other program lets
// go after 3 seconds, long after 600 pauses of 50 ms would have been counted.
TEST(AppendLockTest, PausesCutShortDoNotEndTheWaitEarly) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "");
  int held = open(path.c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  FileCheck check;
  std::unique_ptr<AppendFile> file = OpenPortFileForAppend(path, &check);
  ASSERT_TRUE(file);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int pauses = 0;
  std::string error;
  const LockResult result = WaitForAppendLock(
      *file, nullptr,
      [&](int) {
        // Sleeps about 1 ms whatever was asked for, which stands in for a pause that a signal cut
        // short.
        usleep(1000);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Whole seconds are compared, so a start at 10.9 releases at 13.0, after 2.1 s; at about 1
        // ms a pause that still leaves far more than 600.
        if (now.tv_sec - start.tv_sec >= 3) flock(held, LOCK_UN);
        ++pauses;
        return true;
      },
      &error);
  close(held);
  EXPECT_EQ(result, LockResult::kLocked) << error;
  EXPECT_GT(pauses, 600);
}

TEST(AppendLockTest, AnInterruptedWaitEndsAtOnceWithoutTheLock) {
  TempDir files;
  const std::string path = files.Write("tasks.ini", "");
  int held = open(path.c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  FileCheck check;
  std::unique_ptr<AppendFile> file = OpenPortFileForAppend(path, &check);
  ASSERT_TRUE(file);
  std::string error;
  // The pause answers false, which means interrupted, and the lock is still held through the other
  // descriptor, so the wait cannot end as locked.
  EXPECT_EQ(WaitForAppendLock(
                *file, nullptr, [](int) { return false; }, &error),
            LockResult::kInterrupted);
  close(held);
}

}  // namespace
}  // namespace dutybell
