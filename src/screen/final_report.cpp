#include "screen/final_report.h"

#include "engine/task_table.h"
#include "screen/console.h"
#include "screen/timer_screen.h"
#include "text/short_string.h"

namespace dutybell {

void ShowFinalReport() {
  WriteLine("Statistics:");
  String255 line("Total time elapsed: ");
  line.Append(FormatDuration(ElapsedSeconds));
  WriteLine(line);
  int32_t worked = TotalSecondsWorked();
  line.Assign("Time spent on tasks: ");
  line.Append(FormatDuration(worked));
  WriteLine(line);
  line.Assign("Time \"wasted\": ");
  line.Append(FormatDuration(ElapsedSeconds - worked));
  WriteLine(line);
  WriteText(AllTasksDone() ? "A" : "Not a");
  WriteLine("ll tasks were completed!");
}

}  // namespace dutybell
