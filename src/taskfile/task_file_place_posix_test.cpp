#include <filesystem>
#include <string>
#include <vector>

#include "taskfile/task_file_place.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class TaskFilePlacePosixTest : public ScriptedTest {};

// A configuration folder of any length the system takes holds the shared task file.
TEST_F(TaskFilePlacePosixTest, AConfigurationFolderOfAnyLength) {
  std::string folder = "config";
  for (int i = 0; i < 3; ++i) folder += "/" + std::string(100, static_cast<char>('a' + i));
  platform.configFolder = files.Path(folder + "/dutybell");
  ASSERT_GT(platform.configFolder.size(), 300u);
  std::filesystem::create_directories(platform.configFolder);
  files.Write(folder + "/dutybell/tasks.ini", "# shared\r\n");
  platform.commandLine = "/c";
  EXPECT_EQ(RunScripted(platform), 0);
  EXPECT_EQ(Lines(Stream::kOutput), std::vector<std::string>{"# shared"});
}

}  // namespace
}  // namespace dutybell
