/*
 * Runs the program under a scripted clock, keyboard and screen, so that a test decides when each
 * thing happens. Time is the counter `now`: it moves only when the program idles or waits for a
 * key, or when a test changes it. Output goes both into byte records and through the emulated
 * screen, from which snapshots are taken. File work goes to the real port-file functions, with
 * optional hooks that make reads fail or wrap appends. A test fills in the public fields first,
 * then calls RunScripted and looks at what was recorded.
 */
#include "tests/scripted_platform.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/port_files.h"
#include "platform/user_files.h"
#include "program/program.h"
#include "text/unicode.h"

namespace dutybell {

ScriptedPlatform::ScriptedPlatform() : screen(7) {}

void ScriptedPlatform::AddKeys(int64_t at, std::string_view text) {
  // No increment here: DecodeUtf8 moves `i` past each character, so one key is queued per code
  // point, all due at the same second.
  for (std::size_t i = 0; i < text.size();)
    keys.push_back({at, static_cast<int>(DecodeUtf8(text, &i))});
}

ScriptedPlatform::Snapshot ScriptedPlatform::Capture() const {
  Snapshot s{now, screen.Mode(), {}, {}, {}};
  for (int r = 1; r <= 25; ++r) {
    s.rows.push_back(screen.RowText(r));
    std::string a;
    for (int c = 1; c <= screen.Cols(); ++c) a.push_back(static_cast<char>(screen.AttrAt(c, r)));
    s.attrs.push_back(a);
  }
  // A width of 0 means no panel is shown, and `panel` then stays empty.
  for (int r = 0; sidePanel.width > 0 && r < SidePanel::kRows; ++r) {
    s.panel.push_back(SidePanelRow(sidePanel, r, sidePanel.width));
  }
  return s;
}

std::string SidePanelRow(const SidePanel& panel, int row, int shown) {
  std::string text;
  for (int c = 0; c < shown; ++c) {
    const TextCell& cell = panel.CellShown(row, c, shown);
    // The tail cell holds no character of its own, so a row with wide characters yields fewer
    // characters than `shown`.
    if (cell.Character == kWideTail) continue;  // a wide character once
    AppendUtf8(cell.Character, &text);
    if (cell.Mark != 0) AppendUtf8(cell.Mark, &text);
  }
  return text;
}

std::vector<unsigned> ScriptedPlatform::Tones() const {
  std::vector<unsigned> tones;
  for (const Sound& sound : sounds) {
    for (const ToneStep& step : sound.tones) tones.push_back(step.hertz);
  }
  return tones;
}

std::vector<ScriptedPlatform::ProgressShown> ScriptedPlatform::ProgressChanges() const {
  std::vector<ProgressShown> changes;
  for (const ProgressShown& shown : progress) {
    // Only neighbours are compared: A, A, B, A gives A, B, A.
    if (changes.empty() || !(changes.back() == shown)) changes.push_back(shown);
  }
  return changes;
}

void ScriptedPlatform::Write(std::string_view bytes) {
  output.append(bytes);
  streamed[static_cast<int>(stream)].append(bytes);
  screen.Write(bytes);
}

// Only the front key is looked at, so keys must be queued in order of time; an early one behind a
// late one waits for it.
bool ScriptedPlatform::KeyWaiting() { return !keys.empty() && keys.front().at <= now; }

int ScriptedPlatform::ReadKey() {
  // The hook runs before the queue is checked, so a key it adds can still be the one read.
  if (onReadKey) onReadKey(++keysRead);
  if (!KeyWaiting()) {
    waits.push_back(Capture());
    if (keys.empty()) return kEndOfInput;
    now = keys.front().at;  // time passes while the program waits
  }
  int code = keys.front().code;
  keys.pop_front();
  return code;
}

uint8_t ScriptedPlatform::CurrentSecond() {
  ++clockReads;
  // Taken before the hook runs, so a hook that moves `now` affects the next read, not this one.
  // With `startSecond` 58 and `now` 5 this gives 3.
  uint8_t second = static_cast<uint8_t>((startSecond + now) % 60);
  if (onClockRead) onClockRead(clockReads);
  return second;
}

bool ScriptedPlatform::IdleUntilKeyOrNextSecond(bool alsoAtHalfSecond) {
  // Without this limit, a program that waits for something the script never brings would loop
  // forever.
  if (++idleCount > idleLimit) throw std::runtime_error("the scripted run does not end");
  if (onIdle) onIdle();
  if (KeyWaiting()) return false;
  // The clock counts whole seconds: a half is in each one, once, before the second moves on.
  if (alsoAtHalfSecond && !atHalf) {
    atHalf = true;
    ++halfSeconds;
    return true;
  }
  atHalf = false;
  ++now;
  return false;
}

FileCheck ScriptedPlatform::CheckFile(std::string_view name, FileUse use) {
  return CheckPortFile(name, use);
}

namespace {

// A file whose reading fails part-way, as on a failing disk.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::unique_ptr<ByteSource> inner, long failAfter)
      : inner_(std::move(inner)), left_(failAfter) {}
  long Read(char* buffer, long size) override {
    if (left_ <= 0) return -1;
    // With `failAfter` 10 and reads of 8, the calls give 8 bytes, then 2, then -1.
    long n = inner_->Read(buffer, std::min(size, left_));
    if (n > 0) left_ -= n;
    return n;
  }
  std::string ErrorText() const override { return "Input/output error"; }

 private:
  std::unique_ptr<ByteSource> inner_;
  long left_;
};

}  // namespace

std::unique_ptr<ByteSource> ScriptedPlatform::OpenForReading(std::string_view name,
                                                             std::string* error) {
  std::unique_ptr<ByteSource> source = OpenPortFileForReading(name, error);
  if (source && readFailsAfter >= 0) {
    return std::make_unique<FailingSource>(std::move(source), readFailsAfter);
  }
  return source;
}

std::unique_ptr<AppendFile> ScriptedPlatform::OpenForAppend(std::string_view name,
                                                            FileCheck* check) {
  // Counts attempts, including those that open nothing.
  ++appendOpens;
  std::unique_ptr<AppendFile> file = OpenPortFileForAppend(name, check);
  if (file && wrapAppendFile) return wrapAppendFile(std::move(file));
  return file;
}

LockResult ScriptedPlatform::LockForAppend(AppendFile* file, const std::function<void()>& waiting,
                                           std::string* error) {
  // These sleeps take real time and leave `now` as it is.
  return WaitForAppendLock(
      *file, waiting,
      [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return true;
      },
      error);
}

std::string ScriptedPlatform::EnvironmentValue(std::string_view name) {
  const auto found = environment.find(std::string(name));
  return found == environment.end() ? "" : found->second;
}

bool ScriptedPlatform::AppendRecords(std::string_view name, std::string_view header,
                                     std::string_view records, std::string* error) {
  return AppendRecordsToPortFile(name, header, records, error);
}

LocalTime ScriptedPlatform::LocalDateTime() {
  LocalTime time = startTime;
  // Only the time of day wraps; the date stays that of `startTime`. From 10:00:00, a `now` of
  // 50400 gives 00:00:00 on the same date.
  const int64_t second = (time.hour * 60 + time.minute) * 60 + time.second + startSecond + now;
  time.hour = static_cast<int>(second / 3600 % 24);
  time.minute = static_cast<int>(second / 60 % 60);
  time.second = static_cast<int>(second % 60);
  return time;
}

int RunScripted(ScriptedPlatform& platform) {
  ResetProgramState();
  SetHost(&platform);
  try {
    return RunProgram();
  } catch (const ProgramEnded& ended) {
    return ended.code;
  }
}

long MemorySource::Read(char* buffer, long size) {
  // Seven bytes with a step of 3 come as 3, 3, 1, then 0 at the end.
  const long n = std::min({size, step_, static_cast<long>(bytes_.size() - at_)});
  std::copy_n(bytes_.data() + at_, n, buffer);
  at_ += static_cast<std::size_t>(n);
  return n;
}

TempDir::TempDir() {
  // A new folder of a name nobody holds yet: create_directory fails on one that exists.
  static std::mt19937_64 random(std::random_device{}());
  for (;;) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dutybell-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) {
      dir_ = path.generic_string();
      return;
    }
    // No error means the name was already taken, so the loop draws another.
    if (error) throw std::runtime_error("no temporary folder: " + error.message());
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away its own rights to the folder, which would keep remove_all from
  // emptying it.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::string path = Path(name);
  // Binary mode keeps CR LF and other bytes exactly as given; an existing file is replaced.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string TempDir::Read(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace dutybell
