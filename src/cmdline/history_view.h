#ifndef DUTYBELL_CMDLINE_HISTORY_VIEW_H_
#define DUTYBELL_CMDLINE_HISTORY_VIEW_H_

#include <functional>
#include <string>
#include <string_view>

namespace dutybell {

class ByteSource;
struct JournalRecord;

/// Whether the parameter is one of the history's switches (--days, --from, --to, --format),
/// alone or as SWITCH=VALUE.
bool IsHistorySwitch(std::string_view param);
/// Whether the parameter is a history switch without its "=VALUE": its value is the next one.
bool TakesNextParam(std::string_view param);
/// True when --days, --from, --to or --format is given.
bool HistoryAsked();

/// --days N, --from DATE [--to DATE], or --week with --format: from the journal, read once,
/// each task's time worked on each day asked for, as a table that fits the window (days, else
/// weeks, else each task's total), CSV or JSON; then the program ends with exit code 0 (1 for a
/// value that means nothing, 3 when the journal cannot be read). --week with the table is
/// ShowWeek's.
[[noreturn]] void ShowHistory();

/// Reads the journal's lines in one pass, calling `take` with each record in order; a damaged
/// line is a warning on the error stream, a read error the end of the program (exit code 3).
void ReadJournalRecords(const std::string& path, ByteSource* file,
                        const std::function<void(const JournalRecord&)>& take);

}  // namespace dutybell

#endif  // DUTYBELL_CMDLINE_HISTORY_VIEW_H_
