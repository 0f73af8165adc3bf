// In-process costs: one pass of the main loop, with and without a tick, and loading task files.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "cmdline/command_line.h"
#include "console/console.h"
#include "program/program.h"
#include "taskfile/task_file.h"
#include "tasks/task_table.h"
#include "tests/scripted_platform.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting allocations replaces the global operators; GCC takes the pairing of this new with
// the free below for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace dutybell {
namespace {

// The scripted platform without its record of output. The 40 x 25 grid is written as the real
// one is; the normal screen is a stream the terminal scrolls, so nothing is emulated there.
class BenchPlatform : public ScriptedPlatform {
 public:
  void Write(std::string_view bytes) override {
    if (screen.Mode() == 1) {
      screen.Write(bytes);
    } else {
      streamed += bytes.size();
    }
  }
  std::size_t streamed = 0;
  void SetWindowTitle(std::string_view) override {}
};

void PrepareRun(BenchPlatform& platform) {
  ResetProgramState();
  SetHost(&platform);
  EnterNarrowMode();
  ClearVideoMemory();
  TaskCount = 32;
  for (int i = 0; i < 32; ++i) {
    TaskRecord& t = TaskTable[i];
    t.Name = "A task with a long name of 38 chars..";
    t.MinMinutes = 600;
    t.MaxMinutes = 900;
    t.CanPause = t.CanSkip = t.CanDefer = t.CanExtend = true;
    t.SecondsLeft = MinutesToSeconds(600);
    t.Comment =
        WrapText("Words of a comment that wraps over a few lines of the panel, as most do.", 40);
  }
}

void BM_PassWithoutTick(benchmark::State& state) {
  BenchPlatform platform;
  PrepareRun(platform);
  MainLoopPass();  // the first pass ticks
  long before = allocations.load();
  for (auto _ : state) MainLoopPass();
  state.counters["allocs/pass"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PassWithoutTick);

void BM_PassWithTick(benchmark::State& state) {
  BenchPlatform platform;
  PrepareRun(platform);
  long before = allocations.load();
  for (auto _ : state) {
    ++platform.now;  // the seconds value moves on before every pass
    MainLoopPass();
  }
  state.counters["allocs/pass"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PassWithTick);

/// The texts of a generated file: plain ASCII, a UTF-8 file's names in Polish and Japanese, a
/// DOS file's in code page 437.
struct Sample {
  const char* label;
  const char* name;
  const char* comment;
};
constexpr Sample kSamples[] = {
    {"ascii", "Task number ", "Read the notes first"},
    {"utf8", "Zadanie \u2013 \u4f1a\u8b70 \u017b\u00f3\u0142w ",
     "Przeczytaj notatki \u2013 \u8cc7\u6599\u3092\u8aad\u3080 \U0001F514"},
    {"cp437", "Aufgabe f\x81r J\x81rgen \xb3 ", "Caf\x82 \x84rger \xb3 Notizen lesen"},
};

/// A generated task file of `lines` lines: one comment line in ten, tasks due on one day each.
std::string GeneratedFile(int lines, const Sample& sample) {
  static TempDir dir;
  const std::string file = std::string("generated-") + sample.label + "-" + std::to_string(lines);
  std::string path = dir.Path(file + ".ini");
  if (!TempDir::Read(path).empty()) return path;
  {
    std::string bytes;
    bytes.reserve(90u * static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
      if (i % 10 == 0) {
        bytes += "# a comment line\r\n";
      } else {
        bytes += sample.name + std::to_string(i) + "|" + std::to_string(1 << (i % 7)) +
                 "|25|40|y|n|y|" + sample.comment + "\r\n";
      }
    }
    dir.Write(file + ".ini", bytes);
  }
  return path;
}

void BM_LoadTaskFile(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool checkOnly = state.range(1) != 0;
  const Sample& sample = kSamples[state.range(2)];
  const std::string path = GeneratedFile(lines, sample);
  for (auto _ : state) {
    BenchPlatform platform;
    platform.commandLine = path + (checkOnly ? " /c" : "");
    platform.AddKey(0, 'x');
    platform.AddKey(1, 'x');
    ResetProgramState();
    SetHost(&platform);
    ProcessSwitches();
    ChooseTaskFileName();
    LoadTaskFile();
    benchmark::DoNotOptimize(TaskCount);
  }
  state.SetItemsProcessed(state.iterations() * lines);  // items: lines read
  state.SetLabel(std::string(checkOnly ? "check-only " : "normal ") + sample.label);
}
BENCHMARK(BM_LoadTaskFile)
    ->ArgsProduct({{100000, 1000000}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dutybell

BENCHMARK_MAIN();
