// The time-up as it reaches the person: the desktop's own notification on a session bus of the
// test's own, the blink the program draws itself, and what tmux and GNU screen pass outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_common.h"
#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

using Clock = std::chrono::steady_clock;

// A program beside the test, with its standard output on a pipe the test reads lines from.
struct Helper {
  pid_t pid = -1;
  int out = -1;

  void Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      const int quiet = open("/dev/null", O_WRONLY);  // the bus's own remarks are no result
      dup2(quiet, STDERR_FILENO);
      close(pipeFds[0]);
      close(pipeFds[1]);
      ExecInChild(args, env);
    }
    close(pipeFds[1]);
    out = pipeFds[0];
  }
  /// The first line it writes, waiting at most five seconds for it.
  std::string Line() const {
    std::string line;
    const auto until = Clock::now() + std::chrono::seconds(5);
    char c = 0;
    fcntl(out, F_SETFL, O_NONBLOCK);
    while (Clock::now() < until) {
      const ssize_t n = read(out, &c, 1);
      if (n == 1 && c == '\n') return line;
      if (n == 1) {
        line.push_back(c);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return line;
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      WaitForChild(pid, 5000);
    }
    if (out >= 0) close(out);
    pid = -1;
    out = -1;
  }
  ~Helper() { Stop(); }
};

// A session bus of the test's own, with no service to start on demand, and a notification
// service on it that logs each Notify it takes.
class DesktopTest : public ::testing::Test {
 protected:
  void StartBus() {
    const std::string config = files.Write(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=" +
            files.Path("") +
            "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
    bus.Start({DUTYBELL_DBUS_DAEMON, "--config-file=" + config, "--nofork", "--print-address=1"},
              {});
    address = bus.Line();
    ASSERT_FALSE(address.empty());
  }
  /// The service answers each Notify after `delayMs` (-1: never); `markup`: it reads markup.
  void StartService(int delayMs, bool markup = false) {
    std::vector<std::string> args = {DUTYBELL_NOTICE_SERVICE, files.Path("notices.log"),
                                     std::to_string(delayMs)};
    if (markup) args.push_back("markup");
    service.Start(args, {BusVariable()});
    ASSERT_EQ(service.Line(), "ready");
  }
  std::string BusVariable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address; }
  std::vector<std::string> Notices() const {
    std::vector<std::string> lines;
    std::ifstream log(files.Path("notices.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  /// Waits until the service has taken `count` notices, at most five seconds, reading what
  /// the run shows meanwhile.
  bool WaitForNotices(Terminal& run, std::size_t count) const {
    return run.WaitFor([&] { return Notices().size() >= count; });
  }
  std::vector<std::string> RunEnvironment(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> env = kFixedDate;
    env.push_back(BusVariable());
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  std::string GridRow(int row) const { return term.Row(row).substr(20); }
  bool AlarmShown() const { return GridRow(23).rfind("<SPACE> = Acknowledge", 0) == 0; }

  TempDir files;
  Helper bus;
  Helper service;
  std::string address;
  Terminal term;
};

// One notification for each time-up, with the task's name as its body, whether the service
// reads markup or not; none before the run, none while the alarm goes on, none for a task that
// comes back from a pause.
TEST_F(DesktopTest, TheDesktopIsToldOncePerTimeUpWithTheTasksName) {
  for (bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "a service that reads markup" : "a service of plain text");
    StartBus();
    StartService(0, markup);
    files.Write("tasks.ini", "Tea <b>&|127|0|0|y|n|n\r\nNext|127|0|0|n|n|n\r\n");
    Terminal run;
    run.Start({DUTYBELL_BINARY}, RunEnvironment(), files.Path(""));
    ASSERT_TRUE(run.WaitForText("Hit a key to continue."));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(Notices().empty());  // the summary is no time-up
    run.Type("x");
    ASSERT_TRUE(WaitForNotices(run, 1));
    ASSERT_TRUE(run.WaitForSeconds(2)) << run.ScreenText();
    run.Type("p");  // paused: the alarm stops
    ASSERT_TRUE(run.WaitFor([&] { return run.title.find("paused") != std::string::npos; }));
    ASSERT_TRUE(run.WaitForSeconds(1));
    run.Type("p");  // and comes back, the same time-up
    ASSERT_TRUE(run.WaitFor([&] { return run.title.find("paused") == std::string::npos; }));
    ASSERT_TRUE(run.WaitForSeconds(2));
    EXPECT_EQ(Notices().size(), 1u);
    run.Type(" ");
    ASSERT_TRUE(WaitForNotices(run, 2));
    run.Type("\x1b");
    ASSERT_TRUE(run.WaitForText("Hit a key to continue."));
    run.Type("k");
    EXPECT_EQ(run.Finish(), 0);
    const std::string body = markup ? "Tea &lt;b&gt;&amp;" : "Tea <b>&";
    EXPECT_EQ(Notices(), (std::vector<std::string>{"Dutybell\tTime is up\t" + body + "\t2",
                                                   "Dutybell\tTime is up\tNext\t2"}));
    service.Stop();
    bus.Stop();
    std::remove(files.Path("notices.log").c_str());
  }
}

// The desktop is told only where the terminal shows nothing itself, and never against the
// user's word.
TEST_F(DesktopTest, OffOrATerminalThatShowsItsOwnLeavesTheDesktopAlone) {
  StartBus();
  StartService(0);
  files.Write("tasks.ini", "Tea|127|0|0|n|n|n\r\n");
  for (const std::string variable : {"DUTYBELL_NOTIFY=off", "KITTY_WINDOW_ID=1"}) {
    Terminal run;
    run.Start({DUTYBELL_BINARY}, RunEnvironment({variable}), files.Path(""));
    ASSERT_TRUE(run.WaitForText("Hit a key to continue.")) << variable;
    run.Type("x");
    ASSERT_TRUE(run.WaitForText("<SPACE> = Acknowledge")) << variable;
    ASSERT_TRUE(run.WaitForSeconds(2)) << variable;
    run.Type("\x1b");
    ASSERT_TRUE(run.WaitForText("Hit a key to continue.")) << variable;
    run.Type("k");
    EXPECT_EQ(run.Finish(), 0) << variable;
    EXPECT_EQ(run.output.find("\x1b]99;") != std::string::npos, variable == "KITTY_WINDOW_ID=1");
  }
  EXPECT_TRUE(Notices().empty());
}

// A service that never answers holds only the helper that asked it: the timer counts each
// second when it comes and takes each key at once, and the helpers end on their own.
TEST_F(DesktopTest, ABusThatNeverAnswersCostsTheTimerNothing) {
  StartBus();
  StartService(-1);
  files.Write("tasks.ini", "One|127|0|0|n|n|n\r\nTwo|127|0|0|n|n|n\r\nThree|127|0|0|n|n|n\r\n");
  term.Start({DUTYBELL_BINARY}, RunEnvironment(), files.Path(""));
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("x");
  ASSERT_TRUE(WaitForNotices(term, 1));
  std::size_t told = 1;
  for (const char* next : {"Two", "Three"}) {
    const auto typed = Clock::now();
    term.Type(" ");
    ASSERT_TRUE(term.WaitFor([&] { return Trim(GridRow(3)).find(next) != std::string::npos; }));
    // A loop waiting on the bus would be seconds late; a wide bound for a busy machine.
    EXPECT_LT(Clock::now() - typed, std::chrono::milliseconds(700)) << next;
    // Its time-up is told at its first alarm tick.
    ASSERT_TRUE(WaitForNotices(term, ++told)) << next;
  }
  // Each second arrives on its own, however long the three helpers wait for their answers.
  int shown = term.ElapsedOnScreen();
  auto last = Clock::now();
  for (int tick = 0; tick < 5; ++tick) {
    ASSERT_TRUE(term.WaitFor([&] { return term.ElapsedOnScreen() > shown; }, 3000));
    shown = term.ElapsedOnScreen();
    const auto now = Clock::now();
    EXPECT_LT(now - last, std::chrono::milliseconds(1600)) << tick;
    last = now;
  }
  // The helpers gave up on the answer and were collected: no child is left, none a zombie.
  EXPECT_TRUE(term.WaitFor([&] { return term.Children().empty(); }, 8000));
  term.Type("\x1b");
  ASSERT_TRUE(term.WaitForText("Hit a key to continue."));
  term.Type("k");
  EXPECT_EQ(term.Finish(), 0);
}

class BlinkTest : public ::testing::Test {
 protected:
  std::string GridRow(int row) const { return term.Row(row).substr(20); }
  TempDir files;
  Terminal term;
};

// Many terminals draw no blink attribute, so the program blinks the time left itself: shown
// from each tick for half a second, then the whole row blank until the next. The blink and the
// alarm's title end with the run, whether it ends by the last acknowledgement or by Esc.
TEST_F(BlinkTest, TheTimeLeftBlinksByRedrawingUntilTheAlarmEnds) {
  const std::string shown = "    ...which has 00:00:00 remaining.";
  for (const std::string& end : {std::string(" "), std::string("\x1b")}) {
    SCOPED_TRACE(end == " " ? "acknowledged" : "Esc");
    files.Write("tasks.ini", "Due|127|0|0|n|n|n\r\n");
    Terminal run;
    run.Start({DUTYBELL_BINARY}, kFixedDate, files.Path(""));
    ASSERT_TRUE(run.WaitForText("Hit a key to continue."));
    run.Type("x");
    ASSERT_TRUE(run.WaitForText("<SPACE> = Acknowledge"));
    auto row5 = [&] { return Trim(run.Row(5).substr(20)); };
    // Shown, blank, shown, blank: the row itself, every cell of it, in the grid's place.
    for (int half = 0; half < 4; ++half) {
      const bool blank = half % 2 == 1;
      ASSERT_TRUE(run.WaitFor([&] { return blank ? row5().empty() : row5() == shown; }, 1500))
          << half << ": " << run.Row(5);
      if (!blank) {
        for (int column = 25; column <= 56; ++column) EXPECT_TRUE(run.Blinks(column, 5));
      }
    }
    // At the half the statistics stand still: the blank half is no tick.
    const int elapsed = run.ElapsedOnScreen();
    ASSERT_TRUE(run.WaitFor([&] { return row5().empty(); }, 1500));
    EXPECT_EQ(run.ElapsedOnScreen(), elapsed);
    run.Type(end);
    ASSERT_TRUE(
        run.WaitFor([&] { return Trim(run.Row(24).substr(20)) == "Hit a key to continue."; }));
    EXPECT_EQ(row5(), shown);
    for (int column = 21; column <= 60; ++column) EXPECT_FALSE(run.Blinks(column, 5)) << column;
    EXPECT_EQ(run.title, "Dutybell");
    // And it stays so: no half second blanks it any more.
    EXPECT_FALSE(run.WaitFor([&] { return row5().empty(); }, 1300));
    run.Type("k");
    EXPECT_EQ(run.Finish(), 0);
  }
}

// Names that GNU screen would turn into controls, were their characters sent as UTF-8: U+201B
// is ESC there, U+0107 BEL, U+4F1A SUB, U+2014 DC4.
const std::string kInjection = "x\xe2\x80\x9b[2J\xe2\x80\x9b[41mPWNED";
const std::string kCutToControls = "\xe4\xbc\x9a \xc4\x87 \xe2\x80\x94";

// Whether the terminal outside was left clean: no cell painted red, and a title of printable
// characters alone.
void ExpectClean(const Terminal& outside, int rows) {
  int red = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= 80; ++column) red += outside.Background(column, row) == 1;
  }
  EXPECT_EQ(red, 0) << outside.ScreenText();
  for (char c : outside.title) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << outside.title;
  }
  EXPECT_EQ(outside.output.find("\x1b[41m"), std::string::npos);
}

class MultiplexerTest : public ::testing::Test {
 protected:
  TempDir files;
};

// GNU screen, with its title shown as the outer terminal's title, its default otherwise (no
// alternate screen): the titles and the notification go out as printable ASCII, and the name
// stays a name.
TEST_F(MultiplexerTest, GnuScreenPassesNoControlOfAName) {
  if (std::string(DUTYBELL_SCREEN).empty()) GTEST_SKIP() << "GNU screen is not installed";
  const std::string screens = files.Path("screens");
  mkdir(screens.c_str(), 0700);
  const std::string rc =
      files.Write("screenrc",
                  "hardstatus on\ntermcapinfo xterm* 'hs:ts=\\E]0;:fs=\\007:ds=\\E]0;\\007'\n"
                  "hardstatus string '%t'\nstartup_message off\n");
  for (const std::string& name : {kInjection, kCutToControls}) {
    files.Write("tasks.ini", name + "|127|0|0|n|n|n\r\n");
    Terminal outside;
    std::vector<std::string> env = kFixedDate;
    env.push_back("SCREENDIR=" + screens);
    env.push_back("DUTYBELL_NOTIFY=osc777");  // a form the test can see come out
    outside.Start({DUTYBELL_SCREEN, "-c", rc, DUTYBELL_BINARY}, env, files.Path(""));
    ASSERT_TRUE(outside.WaitForText("Hit a key to continue.")) << outside.ScreenText();
    outside.Type("x");
    ASSERT_TRUE(outside.WaitForText("<SPACE> = Acknowledge")) << outside.ScreenText();
    ASSERT_TRUE(outside.WaitForSeconds(2));
    ExpectClean(outside, 25);
    // The title as the program set it, its name in look-alikes.
    EXPECT_NE(outside.title.find("time is up - Dutybell"), std::string::npos) << outside.title;
    outside.Type("\x1b");
    ASSERT_TRUE(outside.WaitForText("Hit a key to continue."));
    outside.Type("k");
    EXPECT_EQ(outside.Finish(), 0);
    ExpectClean(outside, 25);
  }
}

// tmux takes UTF-8 in titles as it is: the name keeps its letters there and on the grid, and
// nothing of it acts on the terminal outside.
TEST_F(MultiplexerTest, TmuxKeepsTheLettersAndPassesNoControl) {
  if (std::string(DUTYBELL_TMUX).empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string conf = files.Write(
      "tmux.conf", "set -g status off\nset -g set-titles on\nset -g set-titles-string '#T'\n");
  // Each name with the cells it takes: centred on the grid's row 3, itself from column 21.
  const std::pair<std::string, int> names[] = {{kInjection, 15}, {kCutToControls, 6}};
  for (const auto& [name, cells] : names) {
    files.Write("tasks.ini", name + "|127|0|0|n|n|n\r\n");
    Terminal outside;
    std::vector<std::string> env = kFixedDate;
    env.push_back("TMUX_TMPDIR=" + files.Path(""));
    outside.Start({DUTYBELL_TMUX, "-f", conf, "new-session", DUTYBELL_BINARY}, env, files.Path(""));
    ASSERT_TRUE(outside.WaitForText("Hit a key to continue.")) << outside.ScreenText();
    outside.Type("x");
    ASSERT_TRUE(outside.WaitForText("<SPACE> = Acknowledge")) << outside.ScreenText();
    ASSERT_TRUE(outside.WaitForSeconds(2));
    EXPECT_EQ(Trim(outside.Row(3)), std::string(20 + 20 - cells / 2, ' ') + name);
    EXPECT_EQ(outside.title, name + " - time is up - Dutybell");
    ExpectClean(outside, 25);
    outside.Type("\x1b");
    ASSERT_TRUE(outside.WaitForText("Hit a key to continue."));
    outside.Type("k");
    EXPECT_EQ(outside.Finish(), 0);
  }
}

}  // namespace
}  // namespace dutybell
