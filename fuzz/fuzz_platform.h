#ifndef DUTYBELL_FUZZ_FUZZ_PLATFORM_H_
#define DUTYBELL_FUZZ_FUZZ_PLATFORM_H_

#include <cstring>
#include <memory>
#include <string>

#include "tests/scripted_platform.h"

namespace dutybell {

/// The scripted platform with a task file in memory and no record of output, for fuzzing.
class FuzzPlatform : public ScriptedPlatform {
 public:
  std::string file;

  void Write(std::string_view bytes) override {
    if (screen.Mode() == 1) screen.Write(bytes);
  }
  FileCheck CheckFile(std::string_view, FileUse) override { return {}; }
  std::unique_ptr<ByteSource> OpenForReading(std::string_view, std::string*) override {
    return std::make_unique<Memory>(file);
  }

 private:
  class Memory : public ByteSource {
   public:
    explicit Memory(const std::string& bytes) : bytes_(bytes) {}
    long Read(char* buffer, long size) override {
      long n = std::min<long>(size, static_cast<long>(bytes_.size() - at_));
      std::memcpy(buffer, bytes_.data() + at_, static_cast<std::size_t>(n));
      at_ += static_cast<std::size_t>(n);
      return n;
    }
    std::string ErrorText() const override { return ""; }

   private:
    const std::string& bytes_;
    std::size_t at_ = 0;
  };
};

}  // namespace dutybell

#endif  // DUTYBELL_FUZZ_FUZZ_PLATFORM_H_
