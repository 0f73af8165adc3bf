#ifndef DUTYBELL_TESTS_SCRIPTED_PLATFORM_H_
#define DUTYBELL_TESTS_SCRIPTED_PLATFORM_H_

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/text_screen.h"

namespace dutybell {

/// How the scripted platform ends a program: thrown from EndProgram, caught by RunScripted.
struct ProgramEnded {
  int code;
};

/// A platform for tests: an emulated screen, a clock the test sets, scripted keys, a record of
/// sounds, announcements, progress and titles, and real files.
class ScriptedPlatform : public Platform {
 public:
  struct Key {
    int64_t at;  // the second at which it arrives
    int code;
  };
  struct Sound {
    std::vector<ToneStep> tones;
    int64_t at;
  };
  struct Announcement {
    std::string taskName;
    int64_t at;
  };
  struct ProgressShown {
    Progress state;
    int percent;
    bool operator==(const ProgressShown& o) const {
      return state == o.state && percent == o.percent;
    }
  };
  struct Snapshot {
    int64_t at;
    uint8_t mode;
    std::vector<std::string> rows;   // 25 rows of characters
    std::vector<std::string> attrs;  // 25 rows of attributes
    std::vector<std::string> panel;  // the side panel's rows at its own width; none without one
  };

  ScriptedPlatform();

  // Script.
  void AddKey(int64_t at, int code) { keys.push_back({at, code}); }
  void AddKeys(int64_t at, std::string_view text);
  Snapshot Capture() const;
  /// Snapshots taken whenever the program waited for a key with none waiting.
  std::vector<Snapshot> waits;
  /// The tone frequencies sounded so far, in order.
  std::vector<unsigned> Tones() const;
  /// The progress shown, each change once.
  std::vector<ProgressShown> ProgressChanges() const;

  TextScreen screen;
  std::string output;                   // every byte written, in order
  std::array<std::string, 3> streamed;  // the same, by the stream it went to
  Stream stream = Stream::kConsole;
  std::string commandLine;
  bool keysTyped = true;        // false: the keys come as from a pipe
  std::string terminalProblem;  // what TakeTerminal gives
  std::string executablePath;
  uint8_t dayOfWeek = 3;  // Wednesday
  int64_t now = 0;        // seconds since the script began
  int startSecond = 0;    // the clock's seconds value at `now` 0
  int clockReads = 0;
  std::function<void(int readNumber)> onClockRead;
  std::function<void()> onIdle;
  std::function<void(int keyNumber)> onReadKey;  // before each key is read
  int keysRead = 0;
  long readFailsAfter = -1;  // >= 0: reading a file fails after that many bytes
  /// When set, each file opened for an append is handed over through it (a test's stand-in).
  std::function<std::unique_ptr<AppendFile>(std::unique_ptr<AppendFile>)> wrapAppendFile;
  int appendOpens = 0;
  std::deque<Key> keys;
  std::vector<Sound> sounds;
  std::vector<Announcement> announcements;
  std::vector<ProgressShown> progress;  // every call, repeats included
  std::vector<std::string> titles;
  SidePanel sidePanel;  // the last one shown, until a change of mode
  int sidePanelsShown = 0;
  /// The environment the program sees; the journal is off unless a test turns it on.
  std::map<std::string, std::string> environment = {{"DUTYBELL_JOURNAL", "off"}};
  std::string configFolder;  // "" as where the system names none
  std::string stateFolder;
  LocalTime startTime = {2026, 12, 23, 10, 0, 0};  // the Wednesday; `now` runs on from it
  bool endsHeld = false;
  bool endRequested = false;   // as a SIGTERM would mark it
  int64_t idleLimit = 400000;  // a run that goes on longer than this is a broken script
  int idleCount = 0;
  bool atHalf = false;  // the idle stands at the half of the second `now`
  int halfSeconds = 0;  // the halves the idle has stopped at

  // Platform.
  void Write(std::string_view bytes) override;
  void WriteGiven(std::string_view bytes) override { Write(bytes); }
  void SetStream(Stream s) override { stream = s; }
  std::string TakeTerminal(TerminalUse) override { return terminalProblem; }
  void ClearToEndOfRow() override { screen.ClearToEndOfRow(); }
  void GotoCell(uint8_t column, uint8_t row) override { screen.GotoCell(column, row); }
  void SetCursorVisible(bool visible) override { screen.SetCursorVisible(visible); }
  uint8_t Attribute() const override { return screen.Attribute(); }
  void SetAttribute(uint8_t attribute) override { screen.SetAttribute(attribute); }
  uint8_t TextMode() const override { return screen.Mode(); }
  void SetTextMode(uint8_t mode) override {
    screen.SetMode(mode);
    sidePanel.width = 0;
  }
  TextCell* VideoCells() override { return screen.Cells(); }
  void SetWindowTitle(std::string_view title) override { titles.emplace_back(title); }
  void ShowSidePanel(const SidePanel& panel) override {
    sidePanel = panel;
    ++sidePanelsShown;
  }
  bool KeysAreTyped() const override { return keysTyped; }
  bool KeyWaiting() override;
  int ReadKey() override;
  void SetInterruptHandler(std::function<void()>) override {}  // it never waits on a file
  uint8_t CurrentSecond() override;
  uint8_t DayOfWeek() override { return dayOfWeek; }
  bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) override;
  void SendFrame() override {}
  void PlayTones(std::span<const ToneStep> tones) override {
    sounds.push_back({{tones.begin(), tones.end()}, now});
  }
  void AnnounceTimeUp(std::string_view taskName) override {
    announcements.push_back({std::string(taskName), now});
  }
  void ShowProgress(Progress state, uint8_t percent) override {
    progress.push_back({state, percent});
  }
  FileCheck CheckFile(std::string_view name, FileUse use) override;
  std::unique_ptr<ByteSource> OpenForReading(std::string_view name, std::string* error) override;
  std::unique_ptr<AppendFile> OpenForAppend(std::string_view name, FileCheck* check) override;
  /// The lock's wait on the real clock, uninterrupted.
  LockResult LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                           std::string* error) override;
  std::string EnvironmentValue(std::string_view name) override;
  std::string UserFolderPath(UserFolder folder) override {
    return folder == UserFolder::kConfiguration ? configFolder : stateFolder;
  }
  bool AppendRecords(std::string_view name, std::string_view header, std::string_view records,
                     std::string* error) override;
  LocalTime LocalDateTime() override;
  void HoldEndRequests(bool hold) override { endsHeld = hold; }
  bool EndRequested() override { return endRequested; }
  /// `commandLine` as a shell splits unquoted words: at each blank. A test that gives an
  /// argument holding a blank parts the arguments with NULs instead.
  std::string_view CommandLine() const override {
    if (commandLine.find('\0') != std::string::npos) return commandLine;
    arguments_ = commandLine;
    for (char& c : arguments_) c = c == ' ' ? '\0' : c;
    return arguments_;
  }
  std::string ExecutablePath() override { return executablePath; }
  std::string OutputFailure() override { return ""; }
  [[noreturn]] void EndProgram(int code) override { throw ProgramEnded{code}; }

 private:
  mutable std::string arguments_;
};

/// The characters of a side panel's row (from 0) as a column `shown` cells wide shows them.
std::string SidePanelRow(const SidePanel& panel, int row, int shown);

/// Resets every global, installs the platform, runs the program to its end: the exit code.
int RunScripted(ScriptedPlatform& platform);

/// A fresh directory for one test's files, removed with it.
/// Bytes in memory read as a file, at most `step` at a time, so that reads may cut anywhere.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, long step = 1L << 30)
      : bytes_(std::move(bytes)), step_(step) {}
  long Read(char* buffer, long size) override;
  std::string ErrorText() const override { return ""; }
  bool SeekTo(uint64_t offset) override {
    if (offset > bytes_.size()) return false;
    at_ = static_cast<std::size_t>(offset);
    return true;
  }

 private:
  std::string bytes_;
  long step_;
  std::size_t at_ = 0;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(std::string_view name) const;
  std::string Write(std::string_view name, std::string_view bytes) const;
  static std::string Read(const std::string& path);

 private:
  std::string dir_;
};

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_SCRIPTED_PLATFORM_H_
