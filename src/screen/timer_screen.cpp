#include "screen/timer_screen.h"

#include "console/console.h"
#include "platform/platform.h"
#include "screen/day_plan.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {

bool AlarmBlinkBlank;

void ResetTimerScreen() { AlarmBlinkBlank = false; }

namespace {

const ShortString<1> kBar("\u2502");  // code page 437's 179, the bar between actions
constexpr uint8_t kCommentTop = 9;
constexpr uint8_t kCommentBottom = 13;

void AppendTwoDigits(ShortString<16>* text, int32_t value) {
  if (value < 10) text->Append('0');
  text->Append(IntToStr(value));
}

void DrawWindowTitle() {
  if (QuitRequested) {
    // The run is over: neither its task nor its alarm is news any more.
    Host().SetWindowTitle("Dutybell");
    return;
  }
  const TaskRecord& task = TaskTable[CurrentTask];
  String255 title(task.Name);
  if (!title.Empty()) title.Append(" - ");
  if (task.Paused) {
    title.Append("paused - ");
  }
  if (TimeIsUp(task)) {
    title.Append("time is up");
  } else {
    title.Append(FormatDuration(task.SecondsLeft));
    title.Append(" left");
  }
  title.Append(" - Dutybell");
  Host().SetWindowTitle(title);
}

// The tab's or taskbar's view of the run: the current task's worked share of its minimum while
// it runs, and whether it is paused or its alarm sounds.
void DrawProgress() {
  if (TaskCount == 0) return;
  const TaskRecord& task = TaskTable[CurrentTask];
  const int32_t minimum = MinutesToSeconds(task.MinMinutes);
  int32_t percent = 100;
  if (minimum > 0 && !TimeIsUp(task) && task.SecondsWorked < minimum) {
    percent = static_cast<int32_t>(static_cast<int64_t>(task.SecondsWorked) * 100 / minimum);
  }
  const Progress state = task.Paused      ? Progress::kPaused
                         : TimeIsUp(task) ? Progress::kAlarm
                                          : Progress::kRunning;
  Host().ShowProgress(state, static_cast<uint8_t>(percent));
}

// While the alarm sounds the time left blinks in yellow, the blanks around it as they were;
// in the blink's blank half the whole row is blank.
void WriteTimeLeft(std::string_view text, bool alarm) {
  if (!alarm) {
    WriteCentered(text);
    return;
  }
  if (AlarmBlinkBlank) {
    // Blanks in the blinking colour: the row is still the alarm's, and a short window that
    // leaves out blank rows keeps it in its place.
    SetColor(142);
    WriteLineClear("");
    SetColor(7);
    return;
  }
  const std::size_t pad = text.size() < ScreenCols ? ScreenCols / 2 - text.size() / 2 : 0;
  if (pad > 0) WriteRepeated(static_cast<uint8_t>(pad - 1), " ");
  SetColor(142);
  WriteText(text);
  SetColor(7);
  WriteLineClear("");
}

}  // namespace

bool AlarmSounds(const TaskRecord& task) {
  return TimeIsUp(task) && !task.Paused && TaskCount > 0 && !QuitRequested;
}

ShortString<16> FormatDuration(int32_t seconds) {
  ShortString<16> text;
  AppendTwoDigits(&text, seconds / 3600);
  text.Append(':');
  AppendTwoDigits(&text, (seconds / 60) % 60);
  text.Append(':');
  AppendTwoDigits(&text, seconds % 60);
  return text;
}

RunTimeLines FormatRunTimes() {
  const int32_t worked = TotalSecondsWorked();
  RunTimeLines lines{"Total time elapsed: ", "Time spent on tasks: ", "Time \"wasted\": "};
  lines.elapsed.Append(FormatDuration(ElapsedSeconds));
  lines.worked.Append(FormatDuration(worked));
  lines.wasted.Append(FormatDuration(ElapsedSeconds - worked));
  return lines;
}

void DrawCurrentTask() {
  const TaskRecord& task = TaskTable[CurrentTask];
  GotoCell(1, 1);
  WriteCentered("The current task is:");
  EndLine();
  SetColor(15);
  // At most as wide as a name of 38 narrow letters, so that its row never wraps: a name of wide
  // ones is cut there, between two characters.
  WriteCentered(FitToCells(task.Name, 38));
  SetColor(7);
  EndLine();
  String255 line("...which has ");
  line.Append(FormatDuration(task.SecondsLeft));
  line.Append(" remaining.");
  WriteTimeLeft(line, AlarmSounds(task));
  line.Assign("You have worked ");
  line.Append(FormatDuration(task.SecondsWorked));
  line.Append(" on this task.");
  WriteCentered(line);
  const int32_t open = task.MaxMinutes - task.MinMinutes - task.ExtraMinutes;
  if (task.CanExtend && open > 0) {
    line.Assign("You can extend this for ");
    line.Append(IntToStr(open));
    line.Append(" more minutes");
    if (open == 1) line.Truncate(line.Length() - 1);
  } else {
    line.Assign(task.CanExtend ? "This task cannot be extended further."
                               : "This task cannot be extended.");
    SetColor(11);
  }
  WriteCentered(line);
  SetColor(7);
  // A line of 1000 minutes or more runs on into row 8, whose rest its clear blanks; after a
  // line that fits row 7, row 8 is blanked here, so that no such end stays under a later task.
  if (line.Length() < ScreenCols) WriteLineClear("");
  if (!task.Comment.Empty()) {
    SetColor(8);
    // The comment's filler blanks only what its words leave of a row up to the last pair that
    // fits: every row of it is blanked whole first, so that nothing of an earlier task's
    // comment, a wide character's half included, stays beside a shorter one.
    for (uint8_t row = kCommentTop; row <= kCommentBottom; ++row) {
      GotoCell(1, row);
      WriteLineClear("");
    }
    GotoCell(1, kCommentTop);
    WriteText(task.Comment);
    SetColor(7);
  }
}

void DrawStatistics() {
  GotoCell(1, 14);
  SetColor(14);
  WriteLine("Statistics:");
  SetColor(7);
  const RunTimeLines times = FormatRunTimes();
  WriteLineClear(times.elapsed);
  WriteLineClear(times.worked);
  WriteLineClear(times.wasted);
  int32_t minLeft = 0;
  int32_t maxLeft = 0;
  for (int i = 0; i < TaskCount; ++i) {
    if (TaskTable[i].Done) continue;
    minLeft += MinutesToSeconds(TaskTable[i].MinMinutes);
    maxLeft += MinutesToSeconds(TaskTable[i].MaxMinutes);
  }
  SetColor(14);
  WriteText("\r\nApproximations:");
  EndLine();
  SetColor(7);
  String255 line("Minimum tasktime remaining: ");
  line.Append(FormatDuration(minLeft));
  WriteLineClear(line);
  line.Assign("Maximum tasktime remaining: ");
  line.Append(FormatDuration(maxLeft));
  WriteLineClear(line);
}

void DrawActionBar() {
  const TaskRecord& task = TaskTable[CurrentTask];
  GotoCell(1, 23);
  WriteLine("Actions:  ");
  if (TimeIsUp(task)) {
    if (!ExtensionExhausted(task)) {
      ShortString<30> prompt("<SPACE> = Acknowledge");
      prompt.Append(kBar);
      prompt.Append("(E)xtend");
      WriteLineClear(prompt);
    } else {
      WriteLineClear("<SPACE> = Acknowledge");
    }
    return;
  }
  ShortString<80> actions;
  if (task.CanPause) {
    actions.Append(task.Paused ? "un(P)ause" : "  (P)ause");
    actions.Append(kBar);
  }
  if (task.CanSkip) {
    actions.Append("(S)kip");
    actions.Append(kBar);
  }
  if (task.CanDefer) {
    actions.Append("(D)efer");
    actions.Append(kBar);
  }
  if (ExtensionAvailable(task)) {
    actions.Append("(E)xtend");
    actions.Append(kBar);
  }
  if (!actions.Empty()) actions.Truncate(actions.Length() - 1);
  if (task.Paused) SetColor(135);
  WriteLineClear(actions);
  SetColor(7);
}

void DrawTaskPanels() {
  DrawCurrentTask();
  DrawStatistics();
  DrawDayPlan();
  DrawWindowTitle();
  DrawProgress();
}

}  // namespace dutybell
