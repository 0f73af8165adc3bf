/*
 * Feeds scripted command lines to ProcessSwitches and its helpers, then checks the flags, the task
 * file name, the screen mode, the exit code and the text written. A line reaches the code through
 * platform.commandLine, either as NUL-ended arguments built by Args or as plain text, which the
 * cases expect to be split at blanks. The task file name is chosen in a step of its own, so tests
 * of it call ChooseTaskFileName after Process. Tests that need clean streams for each line put a
 * fresh ScriptedPlatform in place of the fixture's and restore it at the end.
 */
#include "cmdline/command_line.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"
#include "tests/case_name.h"
#include "tests/test_fixture.h"

namespace dutybell {
namespace {

// Compared byte for byte, line ends included, so a change to the usage text has to be made here
// too.
const char kUsage[] =
    "Dutybell Usage:   DUTYBELL <switches> <task file> <switches>\r\n"
    "<task file> defaults to tasks.ini if omitted.  Switches are:\r\n"
    "/?  Prints this help\r\n"
    "/a  Appends a new task to <task file> (interactive)\r\n"
    "/v  Verbose mode (small debug messages)\r\n"
    "/c  Checks <task file> syntax\r\n";

/// The arguments a shell would give, as the platform hands them over.
std::string Args(std::initializer_list<std::string_view> arguments) {
  // Every argument, the last one too, ends in a NUL, so an empty argument still leaves its mark:
  // "a" and "" give a, NUL, NUL.
  std::string joined;
  for (std::string_view argument : arguments) joined.append(argument).push_back('\0');
  return joined;
}

class CommandLineTest : public ScriptedTest {
 protected:
  /// Runs ProcessSwitches on the command line; gives the exit code if it ended the program.
  int Process(std::string line) {
    platform.commandLine = std::move(line);
    // Under the scripted platform the end of the program arrives as an exception, so nothing after
    // the exit point in ProcessSwitches runs.
    try {
      ProcessSwitches();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    // The program went on. The exit codes expected in these tests are 0, 1 and 3, so -1 cannot be
    // taken for one.
    return -1;
  }
};

// Each argument is one parameter, blanks and all; only a list of switches is split.
TEST_F(CommandLineTest, EachArgumentIsOneParameterUnlessItListsSwitches) {
  // " -c\t/V " splits at the blank and the tab because both pieces are switches, while "/c my.ini"
  // stays whole because my.ini is not one. Arguments that are empty or only blanks give no
  // parameter, and quotes are kept as part of the name.
  struct Case {
    std::string arguments;
    std::vector<std::string> params;
  } cases[] = {
      {Args({"my tasks.ini", "/v"}), {"my tasks.ini", "/v"}},
      {Args({"/c /v", "x.ini"}), {"/c", "/v", "x.ini"}},
      {Args({" -c\t/V ", "x"}), {"-c", "/V", "x"}},
      {Args({"/home/me/My Documents/t.ini"}), {"/home/me/My Documents/t.ini"}},
      {Args({"/c my.ini"}), {"/c my.ini"}},  // not all switches: a name
      {Args({"one\ttwo", "", " ", "\"four five\""}), {"one\ttwo", "\"four five\""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    platform.commandLine = c.arguments;
    std::vector<std::string> params;
    for (int n = 1; n <= ParamCount(); ++n) params.emplace_back(Param(n));
    EXPECT_EQ(params, c.params) << c.arguments;
    // One past the last parameter is a valid question and gives the empty text.
    EXPECT_EQ(Param(ParamCount() + 1), "");
  }
}

// A name holding a blank is the task file, whatever its first character.
TEST_F(CommandLineTest, ANameWithBlanksIsTheTaskFile) {
  for (const std::string name : {"my tasks.ini", "-my tasks.ini", "/c my.ini"}) {
    EXPECT_EQ(Process(Args({"/v", name})), -1);
    ChooseTaskFileName();
    EXPECT_EQ(TaskFileName, name);
    EXPECT_TRUE(Verbose);
    // Would be true if "/c my.ini", given as one argument, were taken for the switch /c followed
    // by a name.
    EXPECT_FALSE(CheckOnly);
  }
}

// However long: a name the system refuses says so when it is opened, never another file.
TEST_F(CommandLineTest, ALongNameIsKeptWhole) {
  // The first part alone is 300 characters, more than the 255 many file systems allow for one
  // name, and it must still come through uncut.
  const std::string name = std::string(300, 'd') + "/tasks.ini.old";
  EXPECT_EQ(Process("/c " + name), -1);
  ChooseTaskFileName();
  EXPECT_EQ(TaskFileName, name);
}

TEST_F(CommandLineTest, NoParameters) {
  EXPECT_EQ(Process(""), -1);
  EXPECT_FALSE(Verbose || CheckOnly);
  EXPECT_EQ(TaskFileName, "tasks.ini");
  // Mode 1 is the 40-column mode that a normal start enters; the tests below expect 3 where that
  // step is not reached or is left out.
  EXPECT_EQ(platform.screen.Mode(), 1);
}

// A command line and what it must leave behind. Rows with checkOnly set have verbose set as well,
// because /c turns on both flags even when /v is absent.
struct SwitchCase {
  std::string label;
  std::string line;
  bool verbose, checkOnly;
  std::string file;
};

class SwitchTest : public CommandLineTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, SetsTheFlagsAndTheTaskFileName) {
  const SwitchCase& c = GetParam();
  EXPECT_EQ(Process(c.line), -1);
  EXPECT_EQ(Verbose, c.verbose);
  EXPECT_EQ(CheckOnly, c.checkOnly);
  ChooseTaskFileName();
  EXPECT_EQ(TaskFileName, c.file);
  EXPECT_EQ(platform.screen.Mode(), c.checkOnly ? 3 : 1);
}

// "-v.ini" counts as /v, so the file stays tasks.ini, while the second "/" in "/c/d.ini" makes it
// a path and sets no flag. Single-dash and slash switches go by their second character, which is
// why "/check" acts as /c.
INSTANTIATE_TEST_SUITE_P(
    SwitchesAndTheTaskFileName, SwitchTest,
    ::testing::Values(

        SwitchCase{"FileThenVerbose", "work.ini /v", true, false, "work.ini"},
        SwitchCase{"VerboseThenFile", "/V work.ini", true, false, "work.ini"},
        SwitchCase{"Check", "/c", true, true, "tasks.ini"},
        SwitchCase{"CheckWithDash", "-C", true, true, "tasks.ini"},
        SwitchCase{"CheckSpelledOut", "/check", true, true, "tasks.ini"},
        SwitchCase{"LongCheck", "--check x.ini", true, true, "x.ini"},
        SwitchCase{"LongList", "--list", true, true, "tasks.ini"},
        SwitchCase{"LongVerbose", "--verbose", true, false, "tasks.ini"},
        SwitchCase{"SwitchListInOneArgument", Args({"/v -c", "w.ini"}), true, true, "w.ini"},
        SwitchCase{"OnlyTheSecondCharacter", "/vc", true, false,
                   "tasks.ini"},  // only the second character counts
        SwitchCase{"UnknownSwitch", "/x", false, false, "tasks.ini"},
        SwitchCase{"LoneSwitchCharacters", "/ -", false, false,
                   "tasks.ini"},  // a lone switch character is neither
        SwitchCase{"TwoFileNames", "one.ini two.ini", false, false, "one.ini"},
        SwitchCase{"DashVDotIni", "-v.ini", true, false, "tasks.ini"},
        // An absolute path is a file name, not a switch.
        SwitchCase{"AbsolutePathAndVerbose", "/home/me/tasks.ini /v", true, false,
                   "/home/me/tasks.ini"},
        SwitchCase{"PathThatLooksLikeASwitch", "/c/d.ini", false, false, "/c/d.ini"}),
    LabelledCase());

TEST_F(CommandLineTest, PlainParam) {
  platform.commandLine = "/v only.ini -c";
  EXPECT_EQ(PlainParam(1), "only.ini");
  EXPECT_EQ(PlainParam(2), "");
  EXPECT_EQ(PlainParam(0), "");
  EXPECT_EQ(PlainParam(-1), "");
  // FindSwitch counts all parameters, so -c is the third here, whereas PlainParam counts only
  // those that are not switches. The letter matches in either case.
  EXPECT_EQ(FindSwitch('C'), 3);
  EXPECT_EQ(FindSwitch('a'), 0);
}

class UsageTest : public CommandLineTest, public ::testing::WithParamInterface<std::string> {};

// The output must equal the usage exactly, so no other switch may have written anything first, and
// mode 3 shows the stop came before the 40-column step.
TEST_P(UsageTest, WinsOverEverything) {
  EXPECT_EQ(Process(GetParam()), 1);
  EXPECT_EQ(platform.output, kUsage);
  EXPECT_EQ(platform.screen.Mode(), 3);
}

INSTANTIATE_TEST_SUITE_P(EveryFormOfTheSwitch, UsageTest,
                         ::testing::Values("/?", "-?", "/a /?", "/? /a", "x.ini /c /?",
                                           "/? --version", "--help /?", "--week -?", "--bogus /?"),
                         TextCaseName);

class DialogueSwitchTest : public CommandLineTest,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(DialogueSwitchTest, StartsTheDialogue) {
  EXPECT_EQ(Process(GetParam() + " " + files.Path("none.ini")), 3);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(platform.output.rfind("Task configuration file (", 0), 0u);
  EXPECT_FALSE(Verbose);  // /a runs before /v is looked at
}

// "/A /v" is the row that gives the Verbose check its meaning: /v is present, yet the dialogue
// ends the program first.
INSTANTIATE_TEST_SUITE_P(EveryFormOfA, DialogueSwitchTest,
                         ::testing::Values("/a", "-A", "/append", "/A /v", "--append"),
                         TextCaseName);

// A long switch that means nothing stops before anything runs: the usage on the error stream.
TEST_F(CommandLineTest, UnknownLongSwitchShowsTheUsageOnTheErrorStream) {
  // The last line shows that --help does not win over an unknown long switch standing beside it.
  for (const std::string line : {"--bogus", "/v --chek x.ini", "--help --verbos"}) {
    ScriptedPlatform run;
    SetHost(&run);
    ResetTaskTable();
    run.commandLine = line;
    int code = -1;
    try {
      ProcessSwitches();
    } catch (const ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(code, 1) << line;
    // Takes the last long switch on the line and cuts it at the next blank: "/v --chek x.ini"
    // gives "--chek". With no blank after it, the whole rest is used.
    const std::string word = line.substr(line.rfind("--"));
    const std::string errors =
        "dutybell: unknown switch " + word.substr(0, word.find(' ')) + "\r\n" + kUsage;
    EXPECT_EQ(run.streamed[static_cast<int>(Stream::kErrors)], errors) << line;
    EXPECT_EQ(run.streamed[static_cast<int>(Stream::kOutput)], "") << line;
    EXPECT_EQ(run.screen.Mode(), 3) << line;
  }
  // Each run is destroyed at the end of its turn, so the host must point at the fixture's platform
  // again before anything else uses it.
  SetHost(&platform);
}

// Each switch that means nothing gets a word on the error stream, and is ignored as ever.
TEST_F(CommandLineTest, UnknownSwitchesAreNamedAndIgnored) {
  // A bare "--" is only ignored, though other unknown words beginning with "--" end the program.
  // The spelling advised for /tmp works because its second "/" makes it an absolute path.
  struct Case {
    std::string line, errors;
    bool verbose;
  } cases[] = {
      {"/x", "dutybell: unknown switch /x ignored\r\n", false},
      {"-- /v", "dutybell: unknown switch -- ignored\r\n", true},
      {"/tmp /c", "dutybell: unknown switch /tmp ignored; as a file name, write it /./tmp\r\n",
       true},
      {"-x /y", "dutybell: unknown switch -x ignored\r\ndutybell: unknown switch /y ignored\r\n",
       false},
      {"/verbose /Check x.ini /home/me/x.ini", "", true},
  };
  for (const Case& c : cases) {
    ScriptedPlatform run;
    SetHost(&run);
    ResetTaskTable();
    run.commandLine = c.line;
    ProcessSwitches();
    EXPECT_EQ(run.streamed[static_cast<int>(Stream::kErrors)].substr(0, c.errors.size()), c.errors)
        << c.line;
    // Every text begins with the empty text, so the prefix check above proves nothing for such a
    // row; the word itself must be absent.
    if (c.errors.empty()) {
      EXPECT_EQ(run.streamed[static_cast<int>(Stream::kErrors)].find("unknown"), std::string::npos)
          << c.line;
    }
    EXPECT_EQ(Verbose, c.verbose) << c.line;
  }
  SetHost(&platform);
}

TEST_F(CommandLineTest, HelpNamesEverySwitchKeyVariableAndExitCode) {
  // Help that was asked for by --help ends with 0 and goes to the output stream, unlike /?, which
  // ends with 1.
  EXPECT_EQ(Process("--help"), 0);
  const std::string& help = platform.streamed[static_cast<int>(Stream::kOutput)];
  EXPECT_EQ(help.rfind(kUsage, 0), 0u);  // the usage lines first, as /? gives them
  for (const char* word : {"--help",
                           "--week",
                           "--days N",
                           "--from DATE",
                           "--to DATE",
                           "--format=csv",
                           "DUTYBELL_JOURNAL",
                           "-h",
                           "--version",
                           "P pause",
                           "S skip",
                           "D defer",
                           "E extend",
                           "SPACE",
                           "ESC",
                           "Ctrl-C",
                           "Ctrl-Z",
                           "DUTYBELL_SOUND",
                           "DUTYBELL_NOTIFY",
                           "DUTYBELL_PROGRESS",
                           "DUTYBELL_ON_ALARM",
                           "NO_COLOR",
                           "0 a run",
                           "1 the usage",
                           "2 a task",
                           "3 the job",
                           "130 Ctrl-C"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // The example must be the very last line of the help, so the tail is compared, line end
  // included.
  const std::string example = "An example task file: " DUTYBELL_EXAMPLE_TASKS "\r\n";
  EXPECT_EQ(help.substr(help.size() - example.size()), example);
}

// Installed, the help names the example by its absolute path, wherever the shell stands.
TEST_F(CommandLineTest, HelpNamesTheInstalledExampleByItsAbsolutePath) {
  platform.executablePath = "/opt/dutybell/" DUTYBELL_BINDIR "/dutybell";
  EXPECT_EQ(Process("--help"), 0);
  const std::string& help = platform.streamed[static_cast<int>(Stream::kOutput)];
  const std::string example =
      "An example task file: " +
      InstalledFile(platform.executablePath, DUTYBELL_BINDIR, DUTYBELL_EXAMPLE_TASKS) + "\r\n";
  // The expected text is itself built with InstalledFile, so this checks that it really starts at
  // the installation's root before it is compared with the help.
  EXPECT_EQ(example.rfind("An example task file: /opt/dutybell/", 0), 0u) << example;
  EXPECT_EQ(help.substr(help.size() - example.size()), example);
}

TEST_F(CommandLineTest, SlotsAreClearedLast) {
  TaskTable[5].Name = "stale";
  TaskTable[31].SecondsLeft = 7;
  // A line that lets ProcessSwitches run to its end, where the slots are cleared; an exit on the
  // way would leave the stale values.
  Process("/v");
  EXPECT_TRUE(TaskTable[5].Name.Empty());
  EXPECT_EQ(TaskTable[31].SecondsLeft, 0);
}

}  // namespace
}  // namespace dutybell
