// POSIX alone: a file held open is renamed over there, as an editor's save does.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "devices/locked_append.h"
#include "platform/port_files.h"
#include "platform/user_files.h"
#include "tests/forwarding_file.h"
#include "tests/scripted_platform.h"

namespace dutybell {
namespace {

constexpr char kHeader[] = "date\ttask\n";

enum class Fault { kNone, kHalfWrite, kSync, kSavedOver };

/// The journal's file, with one fault: a write that stops half-way, a sync that fails, or an
/// editor's save right after the sync (a new file renamed over the name).
class FaultyFile : public ForwardingFile {
 public:
  FaultyFile(std::unique_ptr<AppendFile> file, Fault fault, std::string path)
      : ForwardingFile(std::move(file)), fault_(fault), path_(std::move(path)) {}
  bool WriteAtEnd(const char* d, std::size_t n, std::size_t* w) override {
    if (fault_ != Fault::kHalfWrite) return file_->WriteAtEnd(d, n, w);
    file_->WriteAtEnd(d, n / 2, w);
    return false;
  }
  bool Sync() override {
    if (fault_ == Fault::kSync) return false;
    if (!file_->Sync()) return false;
    if (fault_ == Fault::kSavedOver && !saved_) {
      saved_ = true;  // once: the put-back's own sync is no save
      std::rename(path_.c_str(), (path_ + "~").c_str());
      if (FILE* out = std::fopen(path_.c_str(), "wb")) {
        std::fputs("saved\tby hand", out);
        std::fclose(out);
      }
    }
    return true;
  }

 private:
  Fault fault_;
  std::string path_;
  bool saved_ = false;
};

// Every way the one append engine can fail, met by the journal's records: nothing is left of a
// failed append, and a file saved over meanwhile is put back and the records go to the new one.
TEST(TextAppendTest, EachFailureLeavesTheFileAsItWasAndAReplacedOneIsAppendedAgain) {
  struct Case {
    const char* what;
    Fault first;   // the fault of the file the first open gives
    Fault others;  // and of every later one
    bool appended;
    std::string file;    // the file named, after
    std::string backup;  // what was saved over, after ("" for none)
  } cases[] = {
      {"a write cut short", Fault::kHalfWrite, Fault::kNone, false, "old\n", ""},
      {"a failed sync", Fault::kSync, Fault::kNone, false, "old\n", ""},
      {"saved over once", Fault::kSavedOver, Fault::kNone, true, "saved\tby hand\nnew\n", "old\n"},
      {"saved over each time", Fault::kSavedOver, Fault::kSavedOver, false, "saved\tby hand",
       "saved\tby hand"},
  };
  for (const Case& c : cases) {
    TempDir files;
    const std::string path = files.Write("journal.tsv", "old\n");
    int opens = 0;
    const AppendOpener open = [&](std::string* error) -> std::unique_ptr<AppendFile> {
      FileCheck check;
      std::unique_ptr<AppendFile> file =
          LockForRecords(OpenPortFileForAppend(path, &check), check, error);
      if (!file) return nullptr;
      return std::make_unique<FaultyFile>(std::move(file), opens++ == 0 ? c.first : c.others, path);
    };
    std::string error;
    EXPECT_EQ(AppendRecordsTo(open, kHeader, "new\n", &error), c.appended) << c.what;
    EXPECT_EQ(TempDir::Read(path), c.file) << c.what;
    if (!c.backup.empty()) {
      EXPECT_EQ(TempDir::Read(path + "~"), c.backup) << c.what;
    }
    if (!c.appended) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace dutybell
