#ifndef DUTYBELL_TASKFILE_TASK_SUMMARY_H_
#define DUTYBELL_TASKFILE_TASK_SUMMARY_H_

namespace dutybell {

/// The heading with the number of loaded tasks, then each task's minutes and allowed actions.
void ShowTaskSummary();

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_TASK_SUMMARY_H_
