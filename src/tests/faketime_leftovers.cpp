// What the end-to-end suite leaves behind it, taken away as each of its test processes ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dutybell {
namespace {

/// libfaketime leaves a shared memory object and a semaphore in /dev/shm, named by its pid, for
/// every preloaded process that forks (the program under test forks its helpers), and never
/// removes them; by the thousand they make its sem_open fail. At the end of the test process,
/// those of processes that have ended, made since it began, are removed.
class FaketimeLeftovers : public testing::Environment {
 public:
  void TearDown() override {
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      std::string_view pid;
      for (std::string_view prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
        if (name.starts_with(prefix)) pid = name.substr(prefix.size());
      }
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
      const std::string path = "/dev/shm/" + std::string(name);
      struct stat info;
      if (stat(path.c_str(), &info) != 0 || info.st_mtime < began_) continue;
      if (kill(static_cast<pid_t>(std::atol(std::string(pid).c_str())), 0) != 0 && errno == ESRCH) {
        unlink(path.c_str());
      }
    }
    closedir(dir);
  }

 private:
  time_t began_ = time(nullptr) - 1;
};

[[maybe_unused]] testing::Environment* const kFaketimeLeftovers =
    testing::AddGlobalTestEnvironment(new FaketimeLeftovers);

}  // namespace
}  // namespace dutybell
