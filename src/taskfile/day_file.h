#ifndef DUTYBELL_TASKFILE_DAY_FILE_H_
#define DUTYBELL_TASKFILE_DAY_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace dutybell {

// The day kept on disk while a run goes on: a small file in the state folder for each task file
// and date, replaced whole after each command and every 10 counted seconds, so that a kill
// loses seconds and never the day; a lock beside it lets one run at a time time a task file.

/// The first line of every day file this program writes.
inline constexpr std::string_view kDayFileVersionLine = "# dutybell day 1";

void ResetDayFile();

/// Before the terminal is taken for a run: takes the task file's lock, or says that another run
/// holds it and ends the program with kExitFailed; then hands the seconds of the day's earlier
/// runs that the journal does not hold yet to it, and removes the files of past days.
void HoldTheDay();
/// The tasks loaded for today, as the loader keeps each due line.
void NoteDueLine(std::string_view line);
/// Below the summary's rule: the offer to resume the day, or why there is none, then the key
/// wait (none with --resume, which ends the program with kExitFailed when nothing resumes).
void AskAboutTheDay();
/// As the timer starts: the table as the earlier run left it when the day resumes; the day
/// written.
void StartTheDay();
/// After each pass of the main loop: the day written when a command came or 10 seconds were
/// counted since it last was.
void KeepTheDay(bool commanded);
/// As the run ends, once the journal has its lines (`journaled`) or not: the last write, synced.
void EndTheDay(bool journaled);
/// What went wrong with the day file, one line each, for after the report.
std::vector<std::string> DayFileNotes();

/// --status: one line on the day being timed now (of the task file named, when `file` is not
/// empty), as text or as JSON; ends the program with 0, or 1 when no run is going.
[[noreturn]] void ShowStatus(std::string_view file, bool json);

/// The day file's bytes for the table as it stands.
std::string DayFileText();

}  // namespace dutybell

#endif  // DUTYBELL_TASKFILE_DAY_FILE_H_
