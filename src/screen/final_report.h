#ifndef DUTYBELL_SCREEN_FINAL_REPORT_H_
#define DUTYBELL_SCREEN_FINAL_REPORT_H_

namespace dutybell {

/// The run's statistics and whether every task was completed, in the restored text mode.
void ShowFinalReport();

}  // namespace dutybell

#endif  // DUTYBELL_SCREEN_FINAL_REPORT_H_
