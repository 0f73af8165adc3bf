#include "cmdline/command_line.h"

#include "console/console.h"
#include "tasks/task_table.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

const char kUsage[] =
    "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>\r\n"
    "<task file> defaults to tasks.ini if omitted.  Switches are:\r\n"
    "/?  Prints this help\r\n"
    "/a  Appends a new task to <task file> (interactive)\r\n"
    "/v  Verbose mode (small debug messages)\r\n"
    "/c  Checks <task file> syntax\r\n";

class CommandLineTest : public ScriptedTest {
 protected:
  /// Runs ProcessSwitches on the command line; gives the exit code if it ended the program.
  int Process(std::string line) {
    platform.commandLine = std::move(line);
    try {
      ProcessSwitches();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }
};

TEST_F(CommandLineTest, ParametersSplitAtEveryControlOrBlank) {
  platform.commandLine = " one\ttwo\x01three  \"four five\" ";
  EXPECT_EQ(ParamCount(), 5);
  EXPECT_EQ(Param(1), "one");
  EXPECT_EQ(Param(3), "three");
  EXPECT_EQ(Param(4), "\"four");
  EXPECT_EQ(Param(5), "five\"");
  EXPECT_EQ(Param(6), "");
  platform.commandLine = "";
  EXPECT_EQ(ParamCount(), 0);
}

TEST_F(CommandLineTest, NoParameters) {
  EXPECT_EQ(Process(""), -1);
  EXPECT_FALSE(Verbose || CheckOnly);
  EXPECT_EQ(TaskFileName.ToString(), "tasks.ini");
  EXPECT_EQ(platform.screen.Mode(), 1);
}

TEST_F(CommandLineTest, SwitchesAndTheTaskFileName) {
  struct Case {
    std::string line;
    bool verbose, checkOnly;
    std::string file;
  } cases[] = {
      {"work.ini /v", true, false, "work.ini"},
      {"/V work.ini", true, false, "work.ini"},
      {"/c", true, true, "tasks.ini"},
      {"-C", true, true, "tasks.ini"},
      {"/check", true, true, "tasks.ini"},
      {"/vc", true, false, "tasks.ini"},  // only the second character counts
      {"/x", false, false, "tasks.ini"},
      {"/ -", false, false, "tasks.ini"},  // a lone switch character is neither
      {"one.ini two.ini", false, false, "one.ini"},
      {"-v.ini", true, false, "tasks.ini"},
      // An absolute path is a file name, not a switch.
      {"/home/me/tasks.ini /v", true, false, "/home/me/tasks.ini"},
      {"/c/d.ini", false, false, "/c/d.ini"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(Process(c.line), -1) << c.line;
    EXPECT_EQ(Verbose, c.verbose) << c.line;
    EXPECT_EQ(CheckOnly, c.checkOnly) << c.line;
    ChooseTaskFileName();
    EXPECT_EQ(TaskFileName.ToString(), c.file) << c.line;
    EXPECT_EQ(platform.screen.Mode(), c.checkOnly ? 3 : 1) << c.line;
  }
}

TEST_F(CommandLineTest, PlainParam) {
  platform.commandLine = "/v only.ini -c";
  EXPECT_EQ(PlainParam(1).ToString(), "only.ini");
  EXPECT_EQ(PlainParam(2).ToString(), "");
  EXPECT_EQ(PlainParam(0).ToString(), "");
  EXPECT_EQ(PlainParam(-1).ToString(), "");
  EXPECT_EQ(FindSwitch('C'), 3);
  EXPECT_EQ(FindSwitch('a'), 0);
}

TEST_F(CommandLineTest, UsageWinsOverEverything) {
  for (std::string line : {"/?", "-?", "/a /?", "/? /a", "x.ini /c /?"}) {
    SetUp();
    EXPECT_EQ(Process(line), 1) << line;
    EXPECT_EQ(platform.output, kUsage) << line;
    EXPECT_EQ(platform.screen.Mode(), 3);
  }
}

TEST_F(CommandLineTest, TheDialogueStartsForEveryFormOfA) {
  for (std::string line : {"/a", "-A", "/append", "/A /v"}) {
    SetUp();
    EXPECT_EQ(Process(line + " " + files.Path("none.ini")), 3) << line;
    EXPECT_EQ(platform.output.rfind("Task configuration file (", 0), 0u) << line;
    EXPECT_FALSE(Verbose);  // /a runs before /v is looked at
  }
}

TEST_F(CommandLineTest, SlotsAreClearedLast) {
  TaskTable[5].Name = "stale";
  TaskTable[31].SecondsLeft = 7;
  Process("/v");
  EXPECT_TRUE(TaskTable[5].Name.Empty());
  EXPECT_EQ(TaskTable[31].SecondsLeft, 0);
}

}  // namespace
}  // namespace dutybell
