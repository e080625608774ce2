// Key and mouse reading, the error beep and the yes/no questions of the
// practice modules.
//
// Every reader here takes whole keys: an extended key (function keys, cursor
// keys, Alt combinations) comes as one key word and never stands for the
// character of its scan code, so Shift-F6 (scan 59h, "Y") answers no
// question and types nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "patients/practice_screen.h"
#include "platform/pc/keys.h"

namespace patients {

// True when a key is waiting or, with a mouse driver, a button press; either
// stays for the next read.
bool KeyOrMouseWaiting();

// The next key, or with a mouse driver the next button press, waiting at idle
// between polls: a right-button click reads as Esc, any other click as Enter.
pc::KeyWord ReadKeyOrMouse();

// The next key from the keyboard: for an extended key `extended` is true and
// `key` its scan code, otherwise `key` is its character.
void ReadKeyExt(bool& extended, uint8_t& key);

// 440 Hz for 400 ms.
void ErrorBeep();

// Writes `prompt` on the message line, drops the keys typed ahead, then reads
// keys (ReadKeyOrMouse) until one whose character, with a to z upper-cased, is
// in `choices`; extended keys and clicks that give no such character are
// passed over. Clears the message line and returns the character. `choices`
// is not empty.
char AskChoice(std::string_view choices, std::string_view prompt,
               const PracticeColours& colours = PatientColours);
// AskChoice with Y and N and the prompt `text` + " (Y/N)"; true for Y.
bool AskYesNoLine(std::string_view text, const PracticeColours& colours = PatientColours);

}  // namespace patients
