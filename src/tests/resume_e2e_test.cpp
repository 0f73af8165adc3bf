// The day kept on disk, end to end: one run per task file, a run killed and resumed, the line
// for status bars read by a JSON parser.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e_common.h"
#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

class ResumeTest : public ::testing::Test {
 protected:
  std::vector<std::string> Env(const std::string& faketime = "@2026-12-23 10:00:00") const {
    std::vector<std::string> env = kFixedDate;
    env[1] = "FAKETIME=" + faketime;
    return env;
  }
  std::unique_ptr<Terminal> Start(std::vector<std::string> args,
                                  const std::string& faketime = "@2026-12-23 10:00:00") {
    args.insert(args.begin(), DUTYBELL_BINARY);
    auto t = std::make_unique<Terminal>();
    t->Start(args, Env(faketime), files.Path(""));
    return t;
  }
  /// Runs a command in the test's folder with its state folder: what it printed and its code.
  std::pair<std::string, int> Shell(const std::string& command) const {
    std::string line = "cd '" + files.Path("") + "' && env XDG_STATE_HOME='" +
                       files.Path(".state") + "' DUTYBELL_JOURNAL= ";
    for (const std::string& e : Env()) line += "'" + e + "' ";
    line += command;
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
  /// --status=json read by python's JSON parser: text, class and percentage on three lines.
  std::string StatusJson() const {
    return Shell(std::string(DUTYBELL_BINARY) +
                 " --status=json | python3 -c 'import json,sys; d=json.load(sys.stdin); "
                 "print(d[\"text\"]); print(d[\"class\"]); print(d.get(\"percentage\", \"-\"))'")
        .first;
  }
  /// The journal's worked seconds for the task.
  int JournalSeconds(const std::string& task) const {
    const std::string text = TempDir::Read(files.Path(".state/dutybell/journal.tsv"));
    int sum = 0;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      std::vector<std::string> fields;
      for (std::size_t s = 0;;) {
        const std::size_t tab = line.find('\t', s);
        fields.push_back(line.substr(s, tab - s));
        if (tab == std::string::npos) break;
        s = tab + 1;
      }
      if (fields.size() == 8 && fields[2] == task) sum += std::stoi(fields[3]);
    }
    return sum;
  }
  TempDir files;
};

// A second run on the same task file is refused before it touches the terminal, also when both
// start at the same instant; a run killed with SIGKILL leaves no lock behind.
TEST_F(ResumeTest, OneRunPerTaskFile) {
  files.Write("tasks.ini", "Write|127|5|5|n|n|n\r\n");
  // Two at once: one holds the day, the other names it.
  std::unique_ptr<Terminal> one = Start({"tasks.ini"});
  std::unique_ptr<Terminal> two = Start({"tasks.ini"});
  const auto shown = [&] {
    return one->ScreenText().find("Hit a key") != std::string::npos ||
           two->ScreenText().find("Hit a key") != std::string::npos;
  };
  for (int i = 0; i < 200 && !shown(); ++i) {
    one->Pump(20);
    two->Pump(20);
  }
  ASSERT_TRUE(shown());
  const bool oneHolds = one->ScreenText().find("Hit a key") != std::string::npos;
  Terminal& holder = oneHolds ? *one : *two;
  Terminal& refused = oneHolds ? *two : *one;
  EXPECT_EQ(refused.Finish(), 3);
  EXPECT_EQ(Trim(refused.Row(1)),
            "Dutybell is already timing \"tasks.ini\" in another terminal "
            "(process " +
                std::to_string(holder.Pid()) + ").");
  EXPECT_EQ(refused.output.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
  EXPECT_TRUE(refused.Cooked());
  // While the first is timing, a run started later is refused as well.
  holder.Type("x");
  ASSERT_TRUE(holder.WaitForText("Total time elapsed"));
  ASSERT_TRUE(holder.WaitForSeconds(2));
  std::unique_ptr<Terminal> later = Start({"tasks.ini", "/v"});
  EXPECT_EQ(later->Finish(), 3);
  // The jobs that run no day are never refused.
  EXPECT_EQ(Shell(std::string(DUTYBELL_BINARY) + " /c tasks.ini >/dev/null").second, 0);
  EXPECT_EQ(Shell(std::string(DUTYBELL_BINARY) + " --version >/dev/null").second, 0);
  // Killed, it leaves no lock: the next run starts, and resumes what it had written.
  holder.Signal(SIGKILL);
  EXPECT_EQ(holder.Finish(), 128 + SIGKILL);
  std::unique_ptr<Terminal> next = Start({"tasks.ini", "--resume"});
  ASSERT_TRUE(next->WaitForText("Time spent on tasks")) << next->ScreenText();
  next->Type("\x1b");
  ASSERT_TRUE(next->WaitForText("Hit a key to continue."));
  next->Type("k");
  EXPECT_EQ(next->Finish(), 0);
}

// --status in each state of a run, and with none: the JSON as a JSON parser reads it.
TEST_F(ResumeTest, TheStatusLineInEachState) {
  files.Write("tasks.ini", "Write|127|5|6|y|y|y|Chapter two\r\nUp & <b>|127|0|0|y|y|y\r\n");
  EXPECT_EQ(Shell(std::string(DUTYBELL_BINARY) + " --status"), std::make_pair(std::string(), 1));
  EXPECT_EQ(Shell(std::string(DUTYBELL_BINARY) + " --status=json"),
            std::make_pair(std::string("{\"text\":\"\",\"class\":\"idle\"}\n"), 1));
  std::unique_ptr<Terminal> run = Start({"tasks.ini"});
  ASSERT_TRUE(run->WaitForText("Hit a key to continue."));
  run->Type("x");
  ASSERT_TRUE(run->WaitForText("Total time elapsed"));
  ASSERT_TRUE(run->WaitForSeconds(1));
  const auto [line, code] = Shell(std::string(DUTYBELL_BINARY) + " --status");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(line.rfind("Write \xc2\xb7 00:0", 0), 0u) << line;
  EXPECT_NE(line.find(" left \xc2\xb7 0/2\n"), std::string::npos) << line;
  const std::string json = StatusJson();
  EXPECT_EQ(json.substr(json.find('\n') + 1), "running\n0\n") << json;
  run->Type("p");
  ASSERT_TRUE(run->WaitForText("un(P)ause"));
  EXPECT_EQ(StatusJson(), "Write \xc2\xb7 paused\npaused\n0\n");
  run->Type("p");
  run->Type("d");
  ASSERT_TRUE(run->WaitForText("<SPACE> = Acknowledge"));
  // waybar reads the JSON's text as markup: a name's "&" and "<" stand as their entities there.
  EXPECT_EQ(StatusJson(), "Up &amp; &lt;b&gt; \xc2\xb7 time is up \xc2\xb7 0/2\nalarm\n100\n");
  EXPECT_EQ(Shell(std::string(DUTYBELL_BINARY) + " --status tasks.ini").first,
            "Up & <b> \xc2\xb7 time is up \xc2\xb7 0/2\n");
  EXPECT_EQ(run->output.find("\x1b[?1049l"), std::string::npos);  // untouched by the others
  run->Type("\x1b");
  ASSERT_TRUE(run->WaitForText("Hit a key to continue."));
  run->Type("k");
  EXPECT_EQ(run->Finish(), 0);
  EXPECT_EQ(StatusJson(), "\nidle\n-\n");
}

// A day killed with SIGKILL at random moments, on a clock ten times as fast, and resumed each
// time: the task ends with its whole two minutes, and the journal holds each second once.
TEST_F(ResumeTest, AKilledDayResumedCountsEachSecondOnce) {
  files.Write("tasks.ini", "Write|127|2|2|n|n|n\r\n");
  const std::string fast = "@2026-12-23 10:00:00 x10";
  std::mt19937 random(25);
  std::unique_ptr<Terminal> run = Start({"tasks.ini"}, fast);
  ASSERT_TRUE(run->WaitForText("Hit a key to continue."));
  run->Type("x");
  for (int kill = 0; kill < 10; ++kill) {
    ASSERT_TRUE(run->WaitForText("Total time elapsed"));
    run->WaitFor([] { return false; }, std::uniform_int_distribution<int>(300, 1200)(random));
    run->Signal(SIGKILL);
    ASSERT_EQ(run->Finish(), 128 + SIGKILL);
    run = Start({"tasks.ini", "--resume"}, fast);
  }
  ASSERT_TRUE(run->WaitForText("<SPACE> = Acknowledge", 20000)) << run->ScreenText();
  run->Type(" ");
  ASSERT_TRUE(run->WaitForText("Hit a key to continue."));
  run->Type("k");
  EXPECT_EQ(run->Finish(), 0);
  EXPECT_EQ(JournalSeconds("Write"), 120);
  const std::string week = Shell(std::string(DUTYBELL_BINARY) + " --week").first;
  EXPECT_NE(week.find("Write"), std::string::npos) << week;
}

}  // namespace
}  // namespace dutybell
