#include "screen/day_plan.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"
#include "screen/timer_screen.h"
#include "tasks/task_table.h"
#include "text/text_utils.h"
#include "text/unicode.h"

namespace dutybell {
namespace {

constexpr std::string_view kTitle = "Today's plan:";
constexpr uint8_t kCurrentMark = 16;  // a right-pointing triangle
constexpr int kStateCols = 7;         // "skipped", the longest state
constexpr int kNameColumn = 2;        // after the mark and a blank
// The first two rows hold the title and a blank; the grid's last row stays blank, as the timer
// screen leaves it, so that a 24-row window shows every task.
constexpr int kFirstTaskRow = 2;
constexpr int kLastRow = SidePanel::kRows - 2;

// The grid's colours: the titles' yellow, the current task's white, the light grey of the rest,
// the comments' dark grey for what is over, and the extension notes' light cyan for a pause.
constexpr uint8_t kTitleColour = 14;
constexpr uint8_t kCurrentColour = 15;
constexpr uint8_t kOpenColour = 7;
constexpr uint8_t kOverColour = 8;
constexpr uint8_t kPausedColour = 11;

// Writes into one row of the panel, which it blanks first.
class RowWriter {
 public:
  RowWriter(SidePanel::Row* row, int width) : row_(row), width_(width) {
    std::fill_n(row_->cells, width, TextCell{' ', 0, kOpenColour});
  }
  void Put(int column, char32_t character, uint8_t attribute) {
    if (column < 0 || column >= width_) return;
    row_->cells[column] = TextCell{character, 0, attribute};
  }
  /// UTF-8 text from `column`, as the grid takes it: a wide character in two cells (a blank
  /// where the row has one cell left), a mark on the character before it.
  void Text(int column, std::string_view text, uint8_t attribute) {
    for (std::size_t at = 0; at < text.size();) {
      if (static_cast<uint8_t>(text[at]) < 0x80) {  // ASCII, a cell a byte
        Put(column++, static_cast<char32_t>(text[at++]), attribute);
        continue;
      }
      const char32_t character = DecodeUtf8(text, &at);
      switch (KindOf(character)) {
        case CharKind::kInvisible:
          break;
        case CharKind::kMark:
          if (column > 0 && column <= width_ && character <= 0xFFFF) {
            TextCell& before = row_->cells[column - 1].Character == kWideTail && column > 1
                                   ? row_->cells[column - 2]
                                   : row_->cells[column - 1];
            if (before.Mark == 0) before.Mark = static_cast<char16_t>(character);
          }
          break;
        case CharKind::kWide:
          if (column + 1 < width_) {
            Put(column++, character, attribute);
            Put(column++, kWideTail, attribute);
          } else {
            Put(column++, ' ', attribute);
          }
          break;
        case CharKind::kNarrow:
          Put(column++, character, attribute);
          break;
      }
    }
  }

 private:
  SidePanel::Row* row_;
  int width_;
};

std::string_view StateText(uint8_t slot) {
  const TaskRecord& task = TaskTable[slot];
  if (task.Done) return task.Skipped ? "skipped" : "done";
  return task.Paused ? "paused" : "";
}

// Which tasks the rows show: all of them when they fit; otherwise a stretch that holds the
// current one, with a row above and below that counts the tasks left out.
struct Stretch {
  int first;
  int count;
};

Stretch TasksShown() {
  const int room = kLastRow - kFirstTaskRow + 1;
  if (TaskCount <= room) return {0, TaskCount};
  const int count = room - 1;  // the last row counts the tasks after the stretch
  const int first = std::clamp(CurrentTask - count / 2, 0, TaskCount - count);
  return {first, count};
}

void WriteMore(SidePanel::Row* row, int width, int tasks) {
  RowWriter writer(row, width);
  String255 text("  ... ");
  text.Append(IntToStr(tasks));
  text.Append(" more");
  writer.Text(0, text, kOverColour);
}

}  // namespace

void FillDayPlan(SidePanel* panel) {
  const int tasks = std::min<int>(TaskCount, kTaskSlots);
  panel->width = 0;
  if (tasks == 0) return;
  int nameCols = 0;
  int timeCols = 0;
  for (int slot = 0; slot < tasks; ++slot) {
    nameCols = std::max(nameCols, TextWidth(TaskTable[slot].Name));  // in cells
    timeCols = std::max(timeCols,
                        static_cast<int>(FormatDuration(TaskTable[slot].SecondsWorked).Length()));
  }
  // mark, blank, name, blank, state, blank, time
  const int keep = 1 + kStateCols + 1 + timeCols;
  // A name of wide characters may need more than the panel has: it is cut to what is left.
  const int width = std::min<int>(SidePanel::kMaxCols, std::max(static_cast<int>(kTitle.size()),
                                                                kNameColumn + nameCols + keep));
  panel->width = static_cast<uint8_t>(width);
  RowWriter(&panel->rows[0], width).Text(0, kTitle, kTitleColour);
  panel->rows[0].keep = 0;
  const Stretch stretch = TasksShown();
  for (int r = 1; r < SidePanel::kRows; ++r) {
    panel->rows[r].keep = 0;
    // The tasks' rows are blanked as they are written.
    if (r < kFirstTaskRow || r >= kFirstTaskRow + stretch.count) RowWriter(&panel->rows[r], width);
  }
  if (stretch.first > 0) WriteMore(&panel->rows[kFirstTaskRow - 1], width, stretch.first);
  const int after = tasks - stretch.first - stretch.count;
  if (after > 0) WriteMore(&panel->rows[kLastRow], width, after);
  for (int i = 0; i < stretch.count; ++i) {
    const uint8_t slot = static_cast<uint8_t>(stretch.first + i);
    const TaskRecord& task = TaskTable[slot];
    SidePanel::Row* row = &panel->rows[kFirstTaskRow + i];
    row->keep = static_cast<uint8_t>(keep);
    RowWriter writer(row, width);
    const bool current = slot == CurrentTask && !task.Done;
    const uint8_t colour = current ? kCurrentColour : task.Done ? kOverColour : kOpenColour;
    if (current) writer.Put(0, kCurrentMark, colour);
    writer.Text(kNameColumn, FitToCells(task.Name, width - kNameColumn - keep), colour);
    const std::string_view state = StateText(slot);
    const int stateEnd = width - timeCols - 1;
    writer.Text(stateEnd - static_cast<int>(state.size()), state,
                task.Paused && !task.Done ? kPausedColour : colour);
    const ShortString<16> worked = FormatDuration(task.SecondsWorked);
    writer.Text(width - static_cast<int>(worked.Length()), worked, colour);
  }
}

void DrawDayPlan() {
  SidePanel panel;
  FillDayPlan(&panel);
  Host().ShowSidePanel(panel);
}

}  // namespace dutybell
