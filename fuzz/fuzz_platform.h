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
    return std::make_unique<MemorySource>(file);
  }
};

}  // namespace dutybell

#endif  // DUTYBELL_FUZZ_FUZZ_PLATFORM_H_
