#ifndef DUTYBELL_SCREEN_DAY_PLAN_H_
#define DUTYBELL_SCREEN_DAY_PLAN_H_

namespace dutybell {

struct SidePanel;

/// The day's plan as the column beside the grid shows it: a title, then every task of the day
/// in table order with a mark for the current one, its state and its time worked. The names
/// are the part a narrow column cuts.
void FillDayPlan(SidePanel* panel);
/// Hands the day's plan to the platform, which shows it where the window has room.
void DrawDayPlan();

}  // namespace dutybell

#endif  // DUTYBELL_SCREEN_DAY_PLAN_H_
