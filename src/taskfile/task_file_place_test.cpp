#include "taskfile/task_file_place.h"

#include <string>
#include <vector>

#include "tests/test_fixture.h"

namespace dutybell {
namespace {

class TaskFilePlaceTest : public ScriptedTest {};

// A task file the user named is the one meant: no hint to keep another in the folder, and
// never one that names a file already there.
TEST_F(TaskFilePlaceTest, NoHintWhenTheFileWasNamed) {
  platform.configFolder = files.Path("config/dutybell");
  files.Write("config/dutybell/tasks.ini", "Shared|127|1|1|n|n|n\r\n");
  for (const std::string line : {"tasks.ini", "/c tasks.ini"}) {
    platform = ScriptedPlatform();
    platform.configFolder = files.Path("config/dutybell");
    platform.commandLine = line;
    EXPECT_EQ(RunScripted(platform), 3) << line;
    const std::vector<std::string> lines = Lines(Stream::kErrors);
    ASSERT_EQ(lines.size(), 2u) << line;
    EXPECT_EQ(lines[0], "Task configuration file (\"tasks.ini\") not found!") << line;
  }
}

}  // namespace
}  // namespace dutybell
