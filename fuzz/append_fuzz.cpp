// The append dialogue on any answers and any existing file, with one of the append's file
// operations failing (or none): the file is either left as it was or holds every earlier byte
// (but a cut end-of-file mark) and then the new task, which a reload reads as its last task.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/port_files.h"
#include "program/program.h"
#include "taskfile/line_reader.h"
#include "taskfile/text_encoding.h"
#include "tests/forwarding_file.h"
#include "tests/scripted_platform.h"

using namespace dutybell;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

/// The real file, but its `failAt`-th operation fails (a write after writing half of its bytes).
class FailingFile : public ForwardingFile {
 public:
  FailingFile(std::unique_ptr<AppendFile> file, int failAt)
      : ForwardingFile(std::move(file)), failAt_(failAt) {}
  bool Size(int64_t* size) override { return !Fails() && file_->Size(size); }
  bool ReadAt(int64_t o, char* d, std::size_t n) override {
    return !Fails() && file_->ReadAt(o, d, n);
  }
  bool WriteAt(int64_t o, const char* d, std::size_t n, std::size_t* w) override {
    if (Fails()) return file_->WriteAt(o, d, n / 2, w) && false;
    return file_->WriteAt(o, d, n, w);
  }
  bool WriteAtEnd(const char* d, std::size_t n, std::size_t* w) override {
    if (Fails()) return file_->WriteAtEnd(d, n / 2, w) && false;
    return file_->WriteAtEnd(d, n, w);
  }
  bool Truncate(int64_t size) override { return !Fails() && file_->Truncate(size); }
  bool Sync() override { return !Fails() && file_->Sync(); }
  std::string ErrorText() const override { return "injected"; }

 private:
  bool Fails() { return ++count_ == failAt_; }
  int failAt_;
  int count_ = 0;
};

class Quiet : public ScriptedPlatform {
 public:
  Quiet() {
    wrapAppendFile = [this](std::unique_ptr<AppendFile> file) -> std::unique_ptr<AppendFile> {
      return std::make_unique<FailingFile>(std::move(file), failAt);
    };
  }
  void Write(std::string_view bytes) override { output.append(bytes); }
  int failAt = 0;  // 0: none fails
};

/// The encoding the dialogue finds in a file of these bytes.
TextEncoding EncodingOf(const std::string& bytes) {
  MemorySource memory(bytes);
  JudgedText judged(&memory);
  char buffer[4096];
  while (judged.Read(buffer, sizeof buffer) > 0) {
  }
  return judged.Encoding();
}

/// The file's lines as the loader reads them: as UTF-8 text, whatever the file's encoding.
std::vector<std::string> ReadLines(const std::string& path) {
  std::string error;
  auto source = OpenPortFileForReading(path, &error);
  JudgedText judged(source.get());
  LineReader reader(&judged);
  std::vector<std::string> lines;
  String255 line;
  while (reader.ReadLine(&line) == LineReader::Result::kLine) lines.push_back(line.ToString());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int failAt = data[0] % 16;  // the first byte: which file operation fails
  ++data;
  --size;
  std::size_t split = data[0] < size ? data[0] : size;
  std::string before(reinterpret_cast<const char*>(data + 1), split > 0 ? split - 1 : 0);
  std::string answers(reinterpret_cast<const char*>(data + split), size - split);
  static TempDir dir;
  const std::string path = dir.Write("tasks.ini", before);

  Quiet platform;
  platform.failAt = failAt;
  platform.commandLine = "/a " + path;
  platform.AddKeys(0, answers);
  int code = RunScripted(platform);
  const std::string after = TempDir::Read(path);
  if (code != kExitAppended) {
    Check(code == kExitFailed);
    Check(after == before);
    return 0;
  }
  // Every earlier byte, up to a mark among the last 128 that was cut.
  std::size_t keep = before.size();
  std::size_t tail = before.size() > 128 ? before.size() - 128 : 0;
  std::size_t mark = before.find('\x1a', tail);
  if (mark != std::string::npos) keep = mark;
  Check(before.find('\x1a') == std::string::npos || before.find('\x1a') >= tail);
  Check(after.compare(0, keep, before, 0, keep) == 0);
  // The task line as the dialogue showed it: the line before "Done.", after the heading with
  // the file's name. (Typed answers cannot hold a line end, but may hold the heading's words.)
  const std::string done = "\r\nDone.\r\n";
  const std::string& out = platform.output;
  Check(out.size() > done.size() && out.compare(out.size() - done.size(), done.size(), done) == 0);
  const std::size_t lineEnd = out.size() - done.size();
  const std::size_t lineStart = out.rfind("\r\n", lineEnd - 1) + 2;
  const std::string taskLine = out.substr(lineStart, lineEnd - lineStart);
  const std::string heading = "\r\nAdding this task to " + path + ":";
  Check(lineStart >= heading.size() + 2 &&
        out.compare(lineStart - 2 - heading.size(), heading.size(), heading) == 0);
  std::vector<std::string> lines = ReadLines(path);
  Check(lines.size() >= 3);
  Check(lines[lines.size() - 1].empty());
  // Written in the file's encoding (code page 437 in a DOS file, UTF-8 in any other), the
  // line reads back as the dialogue showed it.
  Check(lines[lines.size() - 2] == taskLine);
  // A DOS file stays one; any other stays valid UTF-8.
  Check((EncodingOf(after) == TextEncoding::kDos) == (EncodingOf(before) == TextEncoding::kDos));
  Check(lines[lines.size() - 3].rfind("# ", 0) == 0);
  return 0;
}
