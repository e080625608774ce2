/*
 * Turns mouse clicks into Esc and Enter so that callers deal with one kind of input, and builds
 * the questions on that reader: AskYesNoLine calls AskChoice, which loops on ReadKeyOrMouse.
 */
#include "patients/practice_input.h"

#include <string>

#include "platform/pc/keyboard.h"
#include "platform/pc/sound.h"
#include "platform/ui/input.h"

namespace patients {

bool KeyOrMouseWaiting() {
  return ui::KeyOrButtonWaiting(true);
}

pc::KeyWord ReadKeyOrMouse() {
  const pc::KeyWord k = ui::ReadKeyOrButton(true);
  if (k == ui::kRightButtonKey) return pc::key::kEsc;
  if (k == ui::kLeftButtonKey) return pc::key::kEnter;
  return k;
}

void ReadKeyExt(bool& extended, uint8_t& key) {
  const pc::KeyWord k = pc::ReadKey();
  extended = pc::IsExtended(k);
  key = extended ? pc::KeyScan(k) : pc::KeyChar(k);
}

void ErrorBeep() {
  pc::Tone(440, 400);
}

char AskChoice(std::string_view choices, std::string_view prompt, const PracticeColours& colours) {
  ShowBottomLine(prompt, colours);
  // Flushed once the prompt is up, so that a key typed before the question showed cannot answer
  // it.
  pc::FlushKeys();
  for (;;) {
    const pc::KeyWord k = ReadKeyOrMouse();
    if (pc::IsExtended(k)) continue;
    char c = static_cast<char>(pc::KeyChar(k));
    // Only the key is upper-cased, so a lower-case letter in `choices` could never match.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (choices.find(c) != std::string_view::npos) {
      ShowBottomLine("", colours);
      return c;
    }
  }
}

bool AskYesNoLine(std::string_view text, const PracticeColours& colours) {
  return AskChoice("YN", std::string(text) + " (Y/N)", colours) == 'Y';
}

}  // namespace patients
