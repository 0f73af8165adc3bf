#ifndef DUTYBELL_PLATFORM_TERMINAL_RENDERER_H_
#define DUTYBELL_PLATFORM_TERMINAL_RENDERER_H_

#include <cstdint>
#include <string>

#include "devices/grid_placement.h"
#include "devices/side_panel.h"

namespace dutybell {

/// Shows the 40 x 25 cell grid on a terminal: centred in the window, only the cells that changed
/// since the last frame, PC colours as the 16 ANSI colours, characters as UTF-8 (a wide one once,
/// over its cell and the next). Where the window
/// has room (SidePanel::ShownCols), the side panel stands beside the grid, the two centred
/// together as one block.
class Renderer {
 public:
  static constexpr int kCols = 40;
  static constexpr int kRows = 25;

  /// `utf8`: the terminal shows UTF-8; otherwise glyphs are drawn as ASCII look-alikes.
  explicit Renderer(bool noColor = false, bool utf8 = true) : noColor_(noColor), utf8_(utf8) {}

  void SetWindowSize(int cols, int rows);
  /// The next frame repaints everything (a new screen, a resize, a resume).
  void Invalidate() { valid_ = false; }
  /// Appends to `out` what brings the terminal from the last frame to `cells` (1000) and,
  /// where there is room, `panel` beside them.
  void Render(const TextCell* cells, std::string* out, const SidePanel& panel = SidePanel());
  /// The SGR sequence of a PC attribute (public for the stream output of the normal screen).
  static void AppendAttribute(uint8_t attribute, bool noColor, bool withBackground,
                              std::string* out);

 private:
  bool noColor_;
  bool utf8_;
  bool valid_ = false;
  ShownLayout layout_;
  int windowCols_ = 80;
  int windowRows_ = 25;
  TextCell shown_[kCols * kRows] = {};
  TextCell panelShown_[kRows * SidePanel::kMaxCols] = {};
};

}  // namespace dutybell

#endif  // DUTYBELL_PLATFORM_TERMINAL_RENDERER_H_
