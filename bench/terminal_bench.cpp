// What the user meets, measured from the terminal's side: the release binary in a
// pseudo-terminal read by libvterm, on the real clock, beside tty-clock in the same run.
//
//   pace     seconds lost, and how late each tick's frame is against the wall-clock second
//            whose count it shows (tty-clock: against the second its date line shows)
//   keys     from a key written into the terminal until the screen holds the cells it changes
//   idle     CPU, wake-ups (every thread's) and bytes a second while a task runs, before any
//            alarm and after an acknowledged one, beside tty-clock -s
//   startup  exec to the first frame, and peak RSS, beside tty-clock
//   alarm    while the alarm sounds: how late each tick's frame is and how soon a space typed
//            just after the second begins shows; 8 s after it was acknowledged: resident
//            memory and the libraries mapped, none of the audio stack; beside a run before
//            any alarm and beside tty-clock
//   disk     the bytes the day file costs an hour of a run, and --status exec to exit beside
//            cat of the day file
//
//   ending   Esc to the final wait's frame, one run alone and two on one journal together,
//            whose appends meet at its lock
//
//   terminal_bench [--binary PATH] [--seconds N] [--only pace|keys|idle|startup|alarm|ending|disk]
//
// Every time is the moment this process read the frame from the terminal, so each figure
// includes the same reading delay for Dutybell and its peer.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scripted_platform.h"
#include "tests/vterm_harness.h"

namespace dutybell {
namespace {

std::string gBinary = DUTYBELL_BINARY;
std::string gPeer;
double gSeconds = 60;

double Wall() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The value below which `percent` of them lie (the nearest rank); 0 for none.
double Percentile(std::vector<double> v, int percent) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t rank = (v.size() * static_cast<std::size_t>(percent) + 99) / 100;
  return v[rank == 0 ? 0 : rank - 1];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

long StatusField(const std::string& file, const char* field) {
  std::ifstream in(file);
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return 0;
}

/// The sum over every thread of the process of what `count` gives for the thread's folder in
/// /proc/PID/task.
long SumOverThreads(pid_t pid, const std::function<long(const std::string& folder)>& count) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') total += count(tasks + "/" + entry->d_name);
  }
  closedir(dir);
  return total;
}

/// Context switches of every thread of the process: each is a wake-up.
long WakeUps(pid_t pid) {
  return SumOverThreads(pid, [](const std::string& folder) {
    return StatusField(folder + "/status", "voluntary_ctxt_switches") +
           StatusField(folder + "/status", "nonvoluntary_ctxt_switches");
  });
}

/// CPU time of every thread of the process in microseconds, from the scheduler's own count in
/// nanoseconds (the clock-tick figures of /proc/PID/stat are too coarse for a quiet program).
long CpuUs(pid_t pid) {
  return SumOverThreads(pid, [](const std::string& folder) {
    std::ifstream in(folder + "/schedstat");
    long long ns = 0;
    in >> ns;
    return static_cast<long>(ns / 1000);
  });
}

long PeakRssKb(pid_t pid) {
  return StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM");
}

std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

/// Reads every terminal's output as it comes, for `ms`; calls `seen` after each read.
void PumpAll(const std::vector<Terminal*>& terms, double ms,
             const std::function<void(Terminal*, double)>& seen = nullptr) {
  const double end = Wall() + ms / 1000;
  for (;;) {
    const double left = end - Wall();
    if (left <= 0) return;
    std::vector<pollfd> fds;
    for (Terminal* t : terms) fds.push_back({t->Fd(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), static_cast<int>(left * 1000) + 1) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      if (terms[i]->Pump(0) && seen) seen(terms[i], Wall());
    }
  }
}

/// Dutybell in a terminal of its own, at the start of its run.
class Dutybell {
 public:
  Dutybell(const std::string& tasks, std::vector<std::string> env = {"DUTYBELL_SOUND=off"}) {
    dir_.Write("tasks.ini", tasks);
    term.Start({gBinary, "tasks.ini"}, env, dir_.Path(""));
  }
  bool StartRun() {
    if (!term.WaitForText("Hit a key to continue.")) return false;
    term.Type("x");
    return term.WaitForText("Statistics:");
  }
  std::string GridRow(int row) const { return term.Row(row).substr(20); }
  /// The folder it runs in, whose .state holds its day file.
  std::string Folder() const { return dir_.Path(""); }
  int Elapsed() const { return ElapsedShown(GridRow(15)); }
  ~Dutybell() {
    term.Type("\x1b");
    term.WaitFor([&] { return Trim(GridRow(24)) == "Hit a key to continue."; }, 3000);
    term.Type("k");
    term.Finish(3000);
  }
  Terminal term;

 private:
  TempDir dir_;
};

/// tty-clock with the seconds, its date line showing the time as text; or another clock that
/// shows it so.
class Peer {
 public:
  Peer() { term.Start({gPeer, "-s", "-c", "-f", "%H:%M:%S"}, {}, "/"); }
  explicit Peer(const std::vector<std::string>& command) { term.Start(command, {}, "/"); }
  /// The time its date line shows, or "".
  std::string Shown() const {
    static const std::regex clock("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    std::smatch match;
    const std::string text = term.ScreenText();
    return std::regex_search(text, match, clock) ? match.str() : "";
  }
  ~Peer() {
    term.Type("q");
    term.Finish(3000);
  }
  Terminal term;
};

std::string LocalHms(long second) {
  time_t t = second;
  tm local;
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

const char kLongTask[] = "Long|127|600|600|y|y|n|Ten hours, so no alarm.\r\n";

void Pace() {
  std::printf("pace: %.0f s on the real clock\n", gSeconds);
  Dutybell db(kLongTask);
  if (!db.StartRun()) return std::puts("  Dutybell did not start"), void();
  std::unique_ptr<Peer> peer;
  if (!gPeer.empty()) peer = std::make_unique<Peer>();
  Peer limit({DUTYBELL_LIMIT_CLOCK});
  std::vector<Terminal*> terms = {&db.term, &limit.term};
  if (peer) terms.push_back(&peer->term);
  db.term.WaitFor([&] { return db.Elapsed() == 1; });
  const long firstSecond = static_cast<long>(Wall());  // the second of the run's first tick
  int lastShown = 1;
  std::map<Terminal*, std::string> peerLast;
  std::set<std::string> peerSeconds;
  std::vector<double> late, peerLate, limitLate;
  PumpAll(terms, gSeconds * 1000, [&](Terminal* t, double at) {
    if (t == &db.term) {
      const int shown = db.Elapsed();
      if (shown <= lastShown) return;
      lastShown = shown;
      // The count `shown` belongs to the wall-clock second firstSecond + shown - 1.
      late.push_back((at - static_cast<double>(firstSecond + shown - 1)) * 1000);
      return;
    }
    const Peer& clock = t == &limit.term ? limit : *peer;
    const std::string shown = clock.Shown();
    if (shown.empty() || shown == peerLast[t]) return;
    peerLast[t] = shown;
    if (t != &limit.term) peerSeconds.insert(shown);
    for (long k = 0; k < 5; ++k) {
      const long second = static_cast<long>(at) - k;
      if (LocalHms(second) == shown) {
        (t == &limit.term ? limitLate : peerLate)
            .push_back((at - static_cast<double>(second)) * 1000);
        break;
      }
    }
  });
  // Half a second into a second, every tick of it has been shown.
  while (Wall() - static_cast<double>(static_cast<long>(Wall())) < 0.5) PumpAll(terms, 20);
  PumpAll(terms, 0);
  const long counted = 1 + static_cast<long>(Wall()) - firstSecond;
  std::printf(
      "  Dutybell:  %ld seconds on the clock, %d counted, %ld lost; tick frame late by "
      "median %.2f ms, p99 %.2f ms, max %.2f ms (%zu frames)\n",
      counted, lastShown, counted - lastShown, Median(late), Percentile(late, 99), Max(late),
      late.size());
  std::printf(
      "  the limit: an absolute wall-clock sleep and a write, frame late by median %.2f ms, "
      "p99 %.2f ms (%zu frames); Dutybell %.2f x its median\n",
      Median(limitLate), Percentile(limitLate, 99), limitLate.size(),
      Median(limitLate) > 0 ? Median(late) / Median(limitLate) : 0.0);
  if (peer) {
    std::printf(
        "  tty-clock: %zu seconds shown of about %.0f; frame late by median %.1f ms, "
        "max %.1f ms (%zu frames)\n",
        peerSeconds.size(), gSeconds, Median(peerLate), Max(peerLate), peerLate.size());
  }
}

void Keys() {
  std::string tasks;
  for (int i = 1; i <= 21; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Task-%02d|127|600|600|y|y|n\r\n", i);
    tasks += line;
  }
  Dutybell db(tasks);
  if (!db.StartRun()) return std::puts("keys: Dutybell did not start"), void();
  auto atOffset = [&](int ms) {  // waits until `ms` into a second
    for (;;) {
      const double frac = Wall() - static_cast<double>(static_cast<long>(Wall()));
      const double wait = (static_cast<double>(ms) / 1000 - frac);
      if (wait > 0) return PumpAll({&db.term}, wait * 1000);
      PumpAll({&db.term}, (1 - frac) * 1000);
    }
  };
  auto timeKey = [&](const char* key, const std::function<bool()>& shows) {
    const double sent = Wall();
    db.term.Type(key);
    if (!db.term.WaitFor(shows, 3000)) return -1.0;
    return (Wall() - sent) * 1000;
  };
  std::vector<double> pause, skip;
  for (int i = 0; i < 20; ++i) {
    atOffset(i * 50 + 10);
    const bool nowPaused = i % 2 == 0;
    pause.push_back(timeKey("p", [&] {
      return Trim(db.GridRow(24)).rfind(nowPaused ? "un(P)ause" : "(P)ause", 0) == 0;
    }));
  }
  for (int i = 0; i < 20; ++i) {
    atOffset(i * 50 + 35);
    char next[16];
    std::snprintf(next, sizeof next, "Task-%02d", i + 2);
    skip.push_back(timeKey("s", [&] { return Trim(db.GridRow(3)) == next; }));
  }
  const auto missed = [](const std::vector<double>& v) {
    return std::count(v.begin(), v.end(), -1.0);
  };
  std::printf("keys: 20 of each, spread over the second\n");
  std::printf("  P to \"un(P)ause\" and back: median %.2f ms, max %.2f ms, %ld not shown\n",
              Median(pause), Max(pause), missed(pause));
  std::printf("  S to the next task's name:  median %.2f ms, max %.2f ms, %ld not shown\n",
              Median(skip), Max(skip), missed(skip));
}

struct Cost {
  long cpuUs = 0;
  long wakes = 0;
  std::size_t bytes = 0;
};

Cost Sample(Terminal& t) { return {CpuUs(t.Pid()), WakeUps(t.Pid()), t.output.size()}; }

void Idle() {
  std::printf("idle: %.0f s in the same run\n", gSeconds);
  Dutybell before(kLongTask);
  Dutybell after(std::string("Due|127|0|1|n|n|n\r\n") + kLongTask,
                 {"DUTYBELL_SOUND=auto", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"});
  std::unique_ptr<Peer> peer;
  if (!gPeer.empty()) peer = std::make_unique<Peer>();
  if (!before.StartRun() || !after.StartRun()) return std::puts("  Dutybell did not start"), void();
  std::vector<Terminal*> terms = {&before.term, &after.term};
  if (peer) terms.push_back(&peer->term);
  PumpAll(terms, 2500);  // two or three alarms
  const int alarmThreads = after.term.Threads() + static_cast<int>(after.term.Children().size());
  after.term.Type(" ");
  PumpAll(terms, 5000);  // the device closes after three quiet seconds
  // The cells each tick changes, and the fewest bytes that could show them: a cursor move
  // for each run of changed cells, then the cells' glyphs.
  std::vector<std::string> last;
  for (int r = 1; r <= 25; ++r) last.push_back(before.term.Row(r));
  std::vector<double> changedCells, minimumBytes;
  std::string lastTitle = before.term.title;
  Cost b0 = Sample(before.term), a0 = Sample(after.term), p0;
  if (peer) p0 = Sample(peer->term);
  const double start = Wall();
  PumpAll(terms, gSeconds * 1000, [&](Terminal* t, double) {
    if (t != &before.term) return;
    int cells = 0, bytes = 0;
    for (int r = 1; r <= 25; ++r) {
      const std::string now = before.term.Row(r);
      if (now == last[r - 1]) continue;
      // Rows of plain ASCII digits and letters change here: compare byte by byte.
      bool inRun = false;
      for (std::size_t c = 0; c < now.size() && c < last[r - 1].size(); ++c) {
        if (now[c] != last[r - 1][c]) {
          ++cells;
          ++bytes;
          if (!inRun)
            bytes += static_cast<int>(std::to_string(r).size() + std::to_string(c + 1).size()) + 4;
          inRun = true;
        } else {
          inRun = false;
        }
      }
      last[r - 1] = now;
    }
    if (before.term.title != lastTitle) {  // OSC 0 ; title BEL
      lastTitle = before.term.title;
      bytes += static_cast<int>(lastTitle.size()) + 5;
    }
    if (cells > 0) {
      changedCells.push_back(cells);
      minimumBytes.push_back(bytes);
    }
  });
  const double seconds = Wall() - start;
  auto report = [&](const char* name, Terminal& t, const Cost& c0, double peerCpu) {
    const Cost c = Sample(t);
    const double cpu = static_cast<double>(c.cpuUs - c0.cpuUs) / 1000;
    std::printf("  %-22s CPU %7.2f ms (%.4f %% of a core)", name, cpu, cpu / seconds / 10);
    if (peerCpu > 0) std::printf(", %.2f x tty-clock's", cpu / peerCpu);
    std::printf("; %.2f wake-ups/s; %.1f bytes/s; %d threads\n",
                static_cast<double>(c.wakes - c0.wakes) / seconds,
                static_cast<double>(c.bytes - c0.bytes) / seconds, t.Threads());
    return cpu;
  };
  double peerCpu = 0;
  if (peer) {
    const Cost c = Sample(peer->term);
    peerCpu = static_cast<double>(c.cpuUs - p0.cpuUs) / 1000;
  }
  report("before any alarm:", before.term, b0, peerCpu);
  report("after an alarm:", after.term, a0, peerCpu);
  std::printf("  (%d threads and helpers while the alarm sounded)\n", alarmThreads);
  if (peer) report("tty-clock -s:", peer->term, p0, 0);
  std::printf(
      "  bytes a tick: %.1f, beside the minimum for the changed cells and title: %.1f "
      "(%.1f cells)\n",
      static_cast<double>(before.term.output.size() - b0.bytes) / seconds, Median(minimumBytes),
      Median(changedCells));
  std::printf("  peak RSS before any alarm: %.2f MB; after: %.2f MB",
              PeakRssKb(before.term.Pid()) / 1024.0, PeakRssKb(after.term.Pid()) / 1024.0);
  if (peer) std::printf("; tty-clock: %.2f MB", PeakRssKb(peer->term.Pid()) / 1024.0);
  std::printf("\n");
}

void Startup() {
  std::vector<double> ours, theirs, oursRss, theirsRss;
  const std::string tasks =
      "Correspondence|127|30|45|y|n|y|Reply to the letters first\r\n"
      "Walk|127|20|20|Y|y|n\r\nReading|127|25|40|y|y|y|Notes in the margin\r\n";
  for (int run = 0; run < 11; ++run) {
    {
      TempDir dir;
      dir.Write("tasks.ini", tasks);
      Terminal t;
      const double started = Wall();
      t.Start({gBinary, "tasks.ini"}, {"DUTYBELL_SOUND=off"}, dir.Path(""));
      t.WaitForText("Hit a key to continue.");
      if (run > 0) ours.push_back((Wall() - started) * 1000);  // the first run warms the caches
      if (run > 0) oursRss.push_back(PeakRssKb(t.Pid()) / 1024.0);
      t.Type("\x03");
      t.Finish(3000);
    }
    if (gPeer.empty()) continue;
    Terminal t;
    const double started = Wall();
    t.Start({gPeer, "-s", "-c", "-f", "%H:%M:%S"}, {}, "/");
    t.WaitFor([&] {
      static const std::regex clock("[0-9]{2}:[0-9]{2}:[0-9]{2}");
      return std::regex_search(t.ScreenText(), clock);
    });
    if (run > 0) theirs.push_back((Wall() - started) * 1000);
    if (run > 0) theirsRss.push_back(PeakRssKb(t.Pid()) / 1024.0);
    t.Type("q");
    t.Finish(3000);
  }
  std::printf("startup: exec to the first frame, 10 runs each, in turn\n");
  std::printf("  Dutybell:  median %.2f ms, max %.2f ms; peak RSS %.2f MB\n", Median(ours),
              Max(ours), Median(oursRss));
  if (!gPeer.empty()) {
    std::printf("  tty-clock: median %.2f ms, max %.2f ms; peak RSS %.2f MB\n", Median(theirs),
                Max(theirs), Median(theirsRss));
  }
}

/// A field of /proc/PID/io, or -1.
long IoField(pid_t pid, const char* field) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value;
  while (io >> name >> value) {
    if (name == std::string(field) + ":") return value;
  }
  return -1;
}

/// Exec to exit of the program with these arguments, in milliseconds.
double ExecToExit(const std::vector<std::string>& args, const std::string& cwd,
                  const std::string& stateHome) {
  const double started = Wall();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return (Wall() - started) * 1000;
}

void Disk() {
  std::printf("disk: the day file over %.0f s of a run; --status beside cat\n", gSeconds);
  Dutybell run(kLongTask);
  if (!run.StartRun()) return std::puts("  Dutybell did not start"), void();
  const pid_t pid = run.term.Pid();
  const long disk0 = IoField(pid, "write_bytes"), calls0 = IoField(pid, "syscw");
  const long chars0 = IoField(pid, "wchar");
  const std::size_t shown0 = run.term.output.size();
  const double start = Wall();
  PumpAll({&run.term}, gSeconds * 1000);
  const double hours = (Wall() - start) / 3600;
  const long disk = IoField(pid, "write_bytes") - disk0, calls = IoField(pid, "syscw") - calls0;
  // What went to files: every byte written less what the terminal read.
  const double toFiles = static_cast<double>(IoField(pid, "wchar") - chars0) -
                         static_cast<double>(run.term.output.size() - shown0);
  std::string dayFile;
  const std::string state = run.Folder() + ".state";
  if (DIR* dir = opendir((state + "/dutybell").c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".day") {
        dayFile = state + "/dutybell/" + name;
      }
    }
    closedir(dir);
  }
  std::printf(
      "  %.0f bytes an hour handed to files, %.0f an hour reaching the disk (write_bytes); "
      "%.0f write calls an hour, the terminal's included\n",
      toFiles / hours, static_cast<double>(disk) / hours, static_cast<double>(calls) / hours);
  if (dayFile.empty()) return std::puts("  no day file"), void();
  std::vector<double> status, cat;
  for (int i = 0; i < 51; ++i) {
    const double s = ExecToExit({gBinary, "--status", "tasks.ini"}, run.Folder(), state);
    const double c = ExecToExit({"/bin/cat", dayFile}, run.Folder(), state);
    if (i == 0) continue;  // the first run warms the caches
    status.push_back(s);
    cat.push_back(c);
  }
  std::printf(
      "  --status exec to exit: median %.2f ms, max %.2f ms; cat of the day file: "
      "median %.2f ms, max %.2f ms (%.2f x)\n",
      Median(status), Max(status), Median(cat), Max(cat), Median(status) / Median(cat));
}

long ResidentKb(pid_t pid) {
  return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
}

/// The shared libraries the process has mapped, and those of them that belong to the audio
/// stack.
std::pair<std::set<std::string>, std::set<std::string>> Libraries(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> all, audio;
  std::string line;
  static const std::regex kAudio("SDL|asound|pulse|pipewire|jack|sndfile|X11|wayland|dbus");
  while (std::getline(in, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") == std::string::npos) continue;
    all.insert(path);
    if (std::regex_search(path, kAudio)) audio.insert(path);
  }
  return {all, audio};
}

// A session bus of the benchmark's own, so that the desktop's notification is really asked for
// at each time-up (no service owns the name: the call is refused at once, as on a desktop whose
// notification daemon is gone). "" when dbus-daemon cannot be started.
struct SessionBus {
  pid_t pid = -1;
  std::string address;
  std::string folder;
  SessionBus() {
    char dir[] = "/tmp/dutybell-bus-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    folder = dir;
    const std::string config = folder + "/bus.conf";
    std::ofstream(config)
        << "<busconfig><type>session</type><listen>unix:tmpdir=" << folder
        << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDERR_FILENO);
      close(out[0]);
      const std::string flag = "--config-file=" + config;
      execlp("dbus-daemon", "dbus-daemon", flag.c_str(), "--nofork", "--print-address=1",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char c = 0;
    pollfd wait = {out[0], POLLIN, 0};
    while (poll(&wait, 1, 3000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
    close(out[0]);
  }
  ~SessionBus() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
  }
};

double MsIntoSecond(double at) { return (at - static_cast<double>(static_cast<long>(at))) * 1000; }

void Alarm() {
  const int kKeys = 10;
  std::string tasks;
  for (int i = 1; i <= kKeys + 2; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Due-%02d|127|0|1|n|n|n\r\n", i);
    tasks += line;
  }
  tasks += kLongTask;
  SessionBus bus;
  Dutybell before(kLongTask);
  Dutybell ringing(tasks,
                   {"DUTYBELL_SOUND=auto", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                    "DBUS_SESSION_BUS_ADDRESS=" + bus.address});
  std::unique_ptr<Peer> peer;
  if (!gPeer.empty()) peer = std::make_unique<Peer>();
  if (!before.StartRun() || !ringing.StartRun()) return std::puts("alarm: did not start"), void();
  std::vector<Terminal*> terms = {&before.term, &ringing.term};
  if (peer) terms.push_back(&peer->term);
  PumpAll(terms, 1500);

  // Each tick's frame against the wall-clock second it belongs to.
  const double span = std::max(10.0, gSeconds / 6);
  std::map<Terminal*, std::vector<double>> late;
  std::map<Terminal*, std::string> last;
  const Cost quiet0 = Sample(before.term), ringing0 = Sample(ringing.term);
  const double spanStart = Wall();
  PumpAll(terms, span * 1000, [&](Terminal* t, double at) {
    const std::string shown = peer && t == &peer->term ? peer->Shown() : Trim(t->Row(15));
    if (shown.empty() || shown == last[t]) return;
    if (!last[t].empty()) late[t].push_back(MsIntoSecond(at));
    last[t] = shown;
  });
  const double spanSeconds = Wall() - spanStart;
  const Cost quiet1 = Sample(before.term), ringing1 = Sample(ringing.term);

  // What plays the sound meanwhile: a helper of its own, or the program itself.
  long helperKb = 0;
  std::size_t helperLibraries = 0;
  for (const Terminal::Child& child : ringing.term.Children()) {
    helperKb += ResidentKb(child.pid);
    helperLibraries += Libraries(child.pid).first.size();
  }
  const long ringingKb = ResidentKb(ringing.term.Pid());

  // A key 10 ms into a second, while that second's tones play.
  auto atOffset = [&](int ms) {
    for (;;) {
      const double frac = MsIntoSecond(Wall()) / 1000;
      const double wait = static_cast<double>(ms) / 1000 - frac;
      if (wait > 0) return PumpAll(terms, wait * 1000);
      PumpAll(terms, (1 - frac) * 1000);
    }
  };
  auto timeKey = [&](Dutybell& db, const char* key, const std::function<bool()>& shows) {
    const double sent = Wall();
    db.term.Type(key);
    if (!db.term.WaitFor(shows, 3000)) return -1.0;
    return (Wall() - sent) * 1000;
  };
  std::vector<double> space, pause;
  for (int i = 0; i < kKeys; ++i) {
    atOffset(10);
    char next[16];
    std::snprintf(next, sizeof next, "Due-%02d", i + 2);
    space.push_back(timeKey(ringing, " ", [&] { return Trim(ringing.GridRow(3)) == next; }));
    atOffset(10);
    const bool nowPaused = i % 2 == 0;
    pause.push_back(timeKey(before, "p", [&] {
      return Trim(before.GridRow(24)).rfind(nowPaused ? "un(P)ause" : "(P)ause", 0) == 0;
    }));
  }
  ringing.term.Type("  ");  // the last two: the long task, and the alarm is over
  ringing.term.WaitFor([&] { return Trim(ringing.GridRow(3)) == "Long"; }, 3000);
  PumpAll(terms, 8000);

  std::printf("alarm: ticks over %.0f s, then %d keys 10 ms into a second, then 8 s quiet\n", span,
              kKeys);
  auto report = [&](const char* name, Terminal& t, const std::vector<double>* keys) {
    const auto [all, audio] = Libraries(t.Pid());
    std::printf("  %-26s tick frame late by median %.1f ms, max %.1f ms", name, Median(late[&t]),
                Max(late[&t]));
    if (keys) std::printf("; key median %.2f ms, max %.2f ms", Median(*keys), Max(*keys));
    std::printf("; then RSS %.2f MB, %zu libraries, %zu of the audio stack\n",
                ResidentKb(t.Pid()) / 1024.0, all.size(), audio.size());
    for (const std::string& path : audio) std::printf("      %s\n", path.c_str());
  };
  std::printf("  while ringing: the program %.2f MB; its helpers %.2f MB with %zu libraries\n",
              ringingKb / 1024.0, helperKb / 1024.0, helperLibraries);
  auto perSecond = [&](const char* name, const Cost& from, const Cost& to) {
    std::printf("  %-26s %.2f wake-ups/s, %.0f bytes/s, CPU %.2f ms/s\n", name,
                static_cast<double>(to.wakes - from.wakes) / spanSeconds,
                static_cast<double>(to.bytes - from.bytes) / spanSeconds,
                static_cast<double>(to.cpuUs - from.cpuUs) / 1000 / spanSeconds);
  };
  perSecond("a task running:", quiet0, quiet1);
  perSecond("the alarm sounding:", ringing0, ringing1);
  std::printf("  the desktop's bus: %s\n",
              bus.address.empty() ? "none (dbus-daemon missing)" : bus.address.c_str());
  report("before any alarm (P):", before.term, &pause);
  report("while the alarm sounds (space):", ringing.term, &space);
  if (peer) report("tty-clock -s:", peer->term, nullptr);
}

// Esc typed to each run at the same moment, to the frame that says "Hit a key to continue.":
// what the run counted reaches the journal first.
void Ending() {
  const int kRounds = 10;
  TempDir shared;
  const std::string journal = "DUTYBELL_JOURNAL=" + shared.Path("journal.tsv");
  std::vector<double> alone, together;
  for (int round = 0; round < kRounds; ++round) {
    for (int count : {1, 2}) {
      std::vector<std::unique_ptr<Dutybell>> runs;
      for (int i = 0; i < count; ++i) {
        runs.push_back(std::make_unique<Dutybell>(
            kLongTask, std::vector<std::string>{"DUTYBELL_SOUND=off", journal}));
        if (!runs.back()->StartRun()) return std::puts("ending: did not start"), void();
      }
      std::vector<Terminal*> terms;
      for (auto& run : runs) terms.push_back(&run->term);
      PumpAll(terms, 300);
      const double sent = Wall();
      for (auto& run : runs) run->term.Type("\x1b");
      for (auto& run : runs) {
        run->term.WaitFor([&] { return Trim(run->GridRow(24)) == "Hit a key to continue."; }, 3000);
        (count == 1 ? alone : together).push_back((Wall() - sent) * 1000);
      }
    }
  }
  std::printf("ending: Esc to the final wait's frame, %d rounds\n", kRounds);
  std::printf("  one run alone:              median %.2f ms, max %.2f ms\n", Median(alone),
              Max(alone));
  std::printf("  two on one journal at once: median %.2f ms, max %.2f ms\n", Median(together),
              Max(together));
}

}  // namespace
}  // namespace dutybell

int main(int argc, char** argv) {
  using namespace dutybell;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--binary" && i + 1 < argc)
      gBinary = argv[++i];
    else if (arg == "--seconds" && i + 1 < argc)
      gSeconds = std::atof(argv[++i]);
    else if (arg == "--only" && i + 1 < argc)
      only = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: %s [--binary PATH] [--seconds N] [--only "
                   "pace|keys|idle|startup|alarm|ending|disk]\n",
                   argv[0]);
      return 2;
    }
  }
  gPeer = FindOnPath("tty-clock");
  if (gPeer.empty()) std::puts("tty-clock not found: Dutybell's figures alone");
  std::printf("binary: %s\n", gBinary.c_str());
  if (only.empty() || only == "pace") Pace();
  if (only.empty() || only == "keys") Keys();
  if (only.empty() || only == "idle") Idle();
  if (only.empty() || only == "startup") Startup();
  if (only.empty() || only == "alarm") Alarm();
  if (only.empty() || only == "ending") Ending();
  if (only.empty() || only == "disk") Disk();
  return 0;
}
