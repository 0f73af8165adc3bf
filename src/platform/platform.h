#ifndef DUTYBELL_PLATFORM_PLATFORM_H_
#define DUTYBELL_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/locked_append.h"
#include "devices/side_panel.h"
#include "devices/tones.h"

namespace dutybell {

struct TextCell;

/// The bytes of one file, read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills at most `size` bytes; gives the count, 0 at the end, -1 on a read error.
  virtual long Read(char* buffer, long size) = 0;
  /// The system's reason for the last failed Read.
  virtual std::string ErrorText() const = 0;
  /// To the byte `offset` bytes from the first, where the source can go there (a FIFO cannot);
  /// true when it did.
  virtual bool SeekTo(uint64_t offset) {
    static_cast<void>(offset);
    return false;
  }
  /// The reads a whole file is best read in: few, each far larger than a line, and still well
  /// within the processor's cache.
  static constexpr long kLargeRead = 256 * 1024;
};

/// What the program is about to do with a file.
enum class FileUse : uint8_t { kRead, kAppend };

/// Whether a file can serve a use, and why not.
struct FileCheck {
  enum class Status : uint8_t { kUsable, kMissing, kUnusable };
  Status status = Status::kUsable;
  std::string reason;  // for kUnusable, as the system puts it
};

/// Where the start-up mode's line-oriented text goes: the console (the terminal the grid and the
/// dialogue use), or the standard output and error streams, which may be redirected.
enum class Stream : uint8_t { kConsole, kOutput, kErrors };

/// The program's own folders for the user, where the system keeps each kind.
enum class UserFolder : uint8_t { kConfiguration, kState };

/// A local date and time of day.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// A lock the process holds until it destroys this.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

/// How reading a small file of the program's own went.
enum class SmallFileRead : uint8_t { kRead, kMissing, kUnusable };

/// What a job takes the terminal for: keys (the dialogue), or keys and the grid (a run).
enum class TerminalUse : uint8_t { kKeys, kGrid };

/// ReadKey's result when standard input has ended.
inline constexpr int kEndOfInput = -1;

/// What the terminal's tab or the taskbar shows of the run, by the numbers terminals use for it.
enum class Progress : uint8_t { kCleared = 0, kRunning = 1, kAlarm = 2, kPaused = 4 };

/// Text modes of the emulated PC screen.
inline constexpr uint8_t kMode80x25 = 3;
inline constexpr uint8_t kMode40x25 = 1;
/// Rows of the screen in either mode.
inline constexpr uint8_t kScreenRows = 25;

/// Everything outside the process: what the old PC gave the program.
class Platform {
 public:
  virtual ~Platform() = default;

  // Text console: UTF-8 output at the cursor by the PC's rules (CR, LF, backspace; every other
  // character is a glyph, the other controls those of code page 437), clear to end of row,
  // cursor, colour attribute, text mode.
  virtual void Write(std::string_view bytes) = 0;
  /// Text the user gave (a file name), shown as given: its bytes in the locale's encoding, not
  /// read as the program's UTF-8; a control byte shows as '?'.
  virtual void WriteGiven(std::string_view bytes) = 0;
  /// Text that needs no translation, written as it stands: printable ASCII in lines that end
  /// with LineEnd(). A long listing made so goes out without being looked at again.
  virtual void WritePlain(std::string_view text) { Write(text); }
  /// Lines of a file as it was read, in UTF-8, each ended by LineEnd(): on a terminal as Write
  /// shows them (every control but tab as its glyph), on any other stream their bytes as they
  /// stand, so that a listing kept in a file is the file's own lines.
  virtual void WriteAsRead(std::string_view text) { Write(text); }
  /// What ends a line of the text written now: CR LF, or LF alone where the stream takes that.
  virtual std::string_view LineEnd() const { return "\r\n"; }
  virtual void ClearToEndOfRow() = 0;
  virtual void GotoCell(uint8_t column, uint8_t row) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual uint8_t Attribute() const = 0;
  virtual void SetAttribute(uint8_t attribute) = 0;
  virtual uint8_t TextMode() const = 0;
  /// Switches mode: clears the screen, homes the cursor, resets the colour to the start-up one.
  virtual void SetTextMode(uint8_t mode) = 0;
  /// The 1000 cells of the 40 x 25 mode (see text_screen.h), row by row.
  virtual TextCell* VideoCells() = 0;
  virtual void SetWindowTitle(std::string_view title) = 0;
  /// In the 40 x 25 mode, the column to show beside the grid where the window has room for it;
  /// kept until the next call or a change of mode.
  virtual void ShowSidePanel(const SidePanel& panel) = 0;
  /// Where the start-up mode's text goes from now on; the console at start.
  virtual void SetStream(Stream stream) = 0;
  /// Takes the terminal for a job that needs it (a job that needs neither keys nor the grid
  /// never calls this, and the terminal's modes stay as they were found). Gives "", or one line
  /// saying why no terminal can serve that use.
  virtual std::string TakeTerminal(TerminalUse use) = 0;

  // Keyboard.
  /// The keys are typed by a person (a terminal or a console), not read from a pipe or a file.
  virtual bool KeysAreTyped() const { return true; }
  virtual bool KeyWaiting() = 0;
  /// Waits for a key: its character (a Unicode code point; 0 for keys without one), or
  /// kEndOfInput.
  virtual int ReadKey() = 0;
  /// Called when Ctrl-C is typed while the platform waits on something other than a key (a
  /// task file that is slow to come); keys typed meanwhile are passed over.
  virtual void SetInterruptHandler(std::function<void()> handler) = 0;

  // Clock and date.
  virtual uint8_t CurrentSecond() = 0;
  /// 0 for Sunday to 6 for Saturday.
  virtual uint8_t DayOfWeek() = 0;
  /// Waits until a key is waiting or the clock's seconds value may have changed; with
  /// `alsoAtHalfSecond`, also until the half of the second in which it was called, when that is
  /// still to come. True when it returned for the half second.
  virtual bool IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) = 0;
  /// Sends what has been drawn now, as the idle wait does before it waits: for work after a
  /// pass that must not hold the pass's frame back.
  virtual void SendFrame() = 0;

  // The alarm: the program says when, the platform how.
  /// Hands the tones to the sound device as one short sound and returns at once; in bell mode,
  /// or with no device, the terminal bell.
  virtual void PlayTones(std::span<const ToneStep> tones) = 0;
  /// A task's time has come up: a notification from the terminal, the user's own command, the
  /// taskbar; whatever of these the environment asks for. Never waits.
  virtual void AnnounceTimeUp(std::string_view taskName) = 0;
  /// The current task's progress for the terminal's tab or the taskbar; a repeat costs nothing.
  virtual void ShowProgress(Progress state, uint8_t percent) = 0;

  // Files.
  /// Whether the file exists and can be used so: read (a regular file or a FIFO) or appended
  /// to (a regular file that may be written).
  virtual FileCheck CheckFile(std::string_view name, FileUse use) = 0;
  /// Null on failure, with the reason in `error`.
  virtual std::unique_ptr<ByteSource> OpenForReading(std::string_view name, std::string* error) = 0;
  /// The regular file opened for an append, not yet locked; null when it cannot serve one, with
  /// `check` saying why.
  virtual std::unique_ptr<AppendFile> OpenForAppend(std::string_view name, FileCheck* check) = 0;
  /// Takes the file's lock (WaitForAppendLock): `waiting` is called once when another program
  /// holds it. Ctrl-C, SIGINT, SIGTERM and SIGHUP end the wait at once (kInterrupted).
  virtual LockResult LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                                   std::string* error) = 0;

  // The user's folders, the journal, the date.
  /// The environment variable's value as UTF-8, or "" when it is not set.
  virtual std::string EnvironmentValue(std::string_view name) = 0;
  /// The program's folder of that kind for this user (its place named by the system's usual
  /// variables, or below the home folder); "" when the system names none.
  virtual std::string UserFolderPath(UserFolder folder) = 0;
  /// Appends `records` to the named file under its lock, in one write, `header` first when the
  /// file is new or empty; the file and its missing folders are made first. On failure the file
  /// is left as it was and `error` says why.
  virtual bool AppendRecords(std::string_view name, std::string_view header,
                             std::string_view records, std::string* error) = 0;
  virtual LocalTime LocalDateTime() = 0;
  /// The width in columns of the terminal that standard output shows, or 0 when it is no
  /// terminal (or its width is not known).
  virtual int OutputColumns() { return 0; }

  // The day kept on disk: the state folder's own files, real files on every platform. Each
  // port defines these once, for its platform and the test platforms alike; only the
  // replacement is virtual, so that a test can make a disk that fails.
  /// Takes the exclusive lock of the file at `path` (made when missing, its folders too) and
  /// writes `note` into it. Null when another process holds it, `holder` then giving that
  /// one's note (empty on failure, `error` then saying why). Two that try at the same instant:
  /// one gets it.
  std::unique_ptr<HeldLock> TakeLock(std::string_view path, std::string_view note,
                                     std::string* holder, std::string* error);
  /// Whether some process holds the lock at `path`, and its note; takes nothing for long.
  bool LockHeld(std::string_view path, std::string* note);
  /// A regular file's bytes, at most 1 MiB; a link, a FIFO, a folder or anything else is
  /// unusable, never opened for reading, with `reason` saying what it is.
  SmallFileRead ReadSmallFile(std::string_view path, std::string* bytes, std::string* reason);
  /// Replaces the file by one of `bytes`, written beside it (as `path` + ".new") and put in its
  /// place in one step, so that no reader ever sees half of it; with `sync`, on the disk before
  /// this returns. The earlier file may be left under the other name.
  virtual bool ReplaceSmallFile(std::string_view path, std::string_view bytes, bool sync,
                                std::string* error);
  /// The names in the folder; none when it cannot be read.
  std::vector<std::string> FolderEntries(std::string_view folder);
  bool RemoveFile(std::string_view path);
  /// The file's absolute path with its links resolved, or as given when it cannot be.
  std::string ResolvedPath(std::string_view name);
  long ProcessId();

  // Ending on request (SIGTERM, SIGHUP, the console's window closed).
  /// While held, a request to end only marks itself: EndRequested gives true, the wait for a
  /// key or the next second returns, and the next EndProgram ends the program as the request
  /// would have (by the signal itself on POSIX). Not held (the start), a request ends the
  /// program at once.
  virtual void HoldEndRequests(bool hold) = 0;
  virtual bool EndRequested() = 0;

  // Process.
  /// The arguments after the program's name, as one text: each apart from the next by a NUL.
  virtual std::string_view CommandLine() const = 0;
  /// The absolute path of the running program's file, or "" when the system cannot tell.
  virtual std::string ExecutablePath() = 0;
  /// Writes out what is waiting; then why some output could not be written, or "".
  virtual std::string OutputFailure() = 0;
  /// Restores the terminal and ends the program.
  [[noreturn]] virtual void EndProgram(int code) = 0;
};

/// The platform the program runs on; main() or a test installs it.
Platform& Host();
void SetHost(Platform* host);

/// The real platform of this build (each port defines it) for the program's arguments.
std::unique_ptr<Platform> MakePlatform(int argc, char** argv);

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_PLATFORM_H_
