#include "taskfile/task_summary.h"

#include "console/console.h"
#include "platform/platform.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"

namespace dutybell {

void ShowTaskSummary() {
  SetColor(14);
  String255 line("There are currently ");
  line.Append(IntToStr(TaskCount));
  line.Append(" tasks loaded:");
  WriteLine(line);
  for (int i = 0; i < TaskCount; ++i) {
    const TaskRecord& task = TaskTable[i];
    SetColor(i % 2 == 0 ? 15 : 11);
    if (TaskCount < kScreenRows / 3) DrawRule();
    line.Assign(task.Name);
    line.Append(": ");
    line.Append(IntToStr(task.MinMinutes));
    line.Append("min-");
    line.Append(IntToStr(task.MaxMinutes));
    line.Append("max.");
    WriteLine(line);
    if (task.CanPause || task.CanSkip || task.CanDefer || task.CanExtend) {
      WriteText("Can ");
      if (task.CanPause) WriteText("pause, ");
      if (task.CanSkip) WriteText("skip, ");
      if (task.CanDefer) WriteText("defer, ");
      if (task.CanExtend) WriteText("extend, ");
      WriteText("\b\b.");
      EndLine();
    }
  }
  SetColor(7);
}

}  // namespace dutybell
