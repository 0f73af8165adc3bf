/*
 * Wraps an AppendFile that it owns and hands each call on with its arguments and result unchanged,
 * so a subclass that overrides one method leaves the others acting on the wrapped file.
 */
#ifndef DUTYBELL_TESTS_FORWARDING_FILE_H_
#define DUTYBELL_TESTS_FORWARDING_FILE_H_

#include <memory>
#include <string>
#include <utility>

#include "devices/locked_append.h"

namespace dutybell {

/// A real file for an append, each operation passed on: a test overrides the one it changes.
class ForwardingFile : public AppendFile {
 public:
  // Takes ownership; the file must not be null, as the methods use it unchecked.
  explicit ForwardingFile(std::unique_ptr<AppendFile> file) : file_(std::move(file)) {}
  LockAttempt TryLock() override { return file_->TryLock(); }
  bool Size(int64_t* size) override { return file_->Size(size); }
  bool ReadAt(int64_t o, char* d, std::size_t n) override { return file_->ReadAt(o, d, n); }
  bool WriteAt(int64_t o, const char* d, std::size_t n, std::size_t* w) override {
    return file_->WriteAt(o, d, n, w);
  }
  // Goes straight to the wrapped file's own WriteAtEnd, so overriding WriteAt alone does not
  // change it.
  bool WriteAtEnd(const char* d, std::size_t n, std::size_t* w) override {
    return file_->WriteAtEnd(d, n, w);
  }
  bool Truncate(int64_t size) override { return file_->Truncate(size); }
  bool Sync() override { return file_->Sync(); }
  bool StillNamed() override { return file_->StillNamed(); }
  std::string ErrorText() const override { return file_->ErrorText(); }

 protected:
  std::unique_ptr<AppendFile> file_;
};

}  // namespace dutybell

#endif  // DUTYBELL_TESTS_FORWARDING_FILE_H_
