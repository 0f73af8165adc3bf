#include "screen/final_report.h"

#include "console/console.h"
#include "screen/timer_screen.h"
#include "tasks/task_table.h"

namespace dutybell {

void ShowFinalReport() {
  WriteLine("Statistics:");
  const RunTimeLines times = FormatRunTimes();
  WriteLine(times.elapsed);
  WriteLine(times.worked);
  WriteLine(times.wasted);
  WriteText(AllTasksDone() ? "A" : "Not a");
  WriteLine("ll tasks were completed!");
}

}  // namespace dutybell
