#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/text_screen.h"
#include "tasks/exit_codes.h"
#include "text/short_string.h"
#include "text/unicode.h"

namespace dutybell {

// Their start-up values are set by ResetConsole, which the program calls first.
InterruptKey InterruptMeaning;
uint8_t ScreenCols;
std::optional<uint8_t> SavedMode;

void ResetConsole() {
  InterruptMeaning = InterruptKey::kEndsProgram;
  ScreenCols = 80;
  SavedMode.reset();
}

void StartConsole() {
  Host().SetInterruptHandler([] {
    if (InterruptMeaning == InterruptKey::kEndsProgram) EndProgram(kExitInterrupted);
  });
}

int ReadKey() {
  const int key = Host().ReadKey();
  if (key != kKeyCtrlC) return key;
  switch (InterruptMeaning) {
    case InterruptKey::kEndsProgram:
      EndProgram(kExitInterrupted);
    case InterruptKey::kActsAsEscape:
      return kKeyEscape;
    case InterruptKey::kIsAKey:
      break;
  }
  return key;
}

char32_t GetKey() {
  int key = ReadKey();
  return key == kEndOfInput ? 0 : static_cast<char32_t>(key);
}

bool KeyWaiting() { return Host().KeyWaiting(); }

void GotoCell(uint8_t column, uint8_t row) { Host().GotoCell(column, row); }

void WriteRepeated(uint8_t count, std::string_view character) {
  char run[256 * 4];  // a character takes four bytes at the most
  if (character.size() > 4) character = character.substr(0, 4);
  std::size_t n = 0;
  for (int i = 0; i <= count; ++i, n += character.size()) {
    std::memcpy(run + n, character.data(), character.size());
  }
  Host().Write(std::string_view(run, n));
}

void WriteText(std::string_view text) { Host().Write(text); }

void WriteGiven(std::string_view text) { Host().WriteGiven(text); }

void EndLine() { Host().Write("\r\n"); }

void WriteLine(std::string_view text) {
  Host().Write(text);
  EndLine();
}

void WriteLineClear(std::string_view text) {
  Host().Write(text);
  Host().ClearToEndOfRow();
  EndLine();
}

void WriteCentered(std::string_view text) {
  const int width = TextWidth(text);  // in cells, as the row holds it
  String255 line;
  if (width < ScreenCols) {
    const int pad = ScreenCols / 2 - width / 2;
    for (int i = 0; i < pad; ++i) line.Append(' ');
  }
  line.Append(text);
  WriteLineClear(line);
}

void TakeTerminal(TerminalUse use) {
  const std::string problem = Host().TakeTerminal(use);
  if (!problem.empty()) FatalError(problem);
}

void EnterNarrowMode() {
  TakeTerminal(TerminalUse::kGrid);
  SavedMode = Host().TextMode();
  Host().SetTextMode(kMode40x25);
  ScreenCols = 40;
  Host().SetCursorVisible(false);
}

void RestoreTextMode() {
  if (!SavedMode) return;
  Host().SetTextMode(*SavedMode);
  Host().SetCursorVisible(true);
}

uint8_t CurrentSecond() { return Host().CurrentSecond(); }

void SoundAlarm() {
  // The PC speaker's three tones, handed over as one sound: the loop goes on while it plays.
  static constexpr ToneStep kAlarmTones[] = {{1760, 33}, {880, 33}, {440, 33}};
  Host().PlayTones(kAlarmTones);
}

// Code page 437's 196, the horizontal rule.
void DrawRule() { WriteRepeated(static_cast<uint8_t>(ScreenCols - 1), "\u2500"); }

void ClearVideoMemory() { std::fill_n(Host().VideoCells(), 1000, TextCell{0, 0, 0}); }

void SetColor(uint8_t color) {
  if (color & 0xF0) color = static_cast<uint8_t>(color % 16 + 128);
  uint8_t attribute = Host().Attribute();
  attribute = static_cast<uint8_t>((attribute & 0x70) | (color & 0x8F));
  Host().SetAttribute(attribute);
}

char32_t WaitForKey() {
  WriteLineClear("Hit a key to continue.");
  while (KeyWaiting()) GetKey();
  return GetKey();
}

void EndProgram(int code) {
  const std::string failure = Host().OutputFailure();
  if (!failure.empty() && (code == kExitFinished || code == kExitUsage)) {
    Host().SetStream(Stream::kErrors);
    WriteLine("dutybell: the output could not be written: " + failure);
    code = kExitFailed;
  }
  Host().EndProgram(code);
  std::abort();  // a platform's EndProgram does not come back
}

void FatalError(std::initializer_list<MessagePiece> pieces) {
  RestoreTextMode();
  Host().SetStream(Stream::kErrors);
  for (const MessagePiece& piece : pieces) {
    if (piece.given) {
      WriteGiven(piece.text);
    } else {
      WriteText(piece.text);
    }
  }
  EndLine();
  EndProgram(kExitFailed);
}

void FatalError(std::string_view message) { FatalError({{message}}); }

}  // namespace dutybell
