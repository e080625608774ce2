// Character classes and letter case of the notes text (code page 437).
#pragma once

#include <cstdint>

namespace editor {

// Not one of the word delimiters: Tab, blank, ! " # $ ' ( ) * + , - . / : ;
// < = > ? [ \ ] ^ { }.
bool IsWordChar(uint8_t ch);

// Letter case as the code page 437 country table gives it: the ASCII
// letters and the accented pairs that have both forms. Bytes below 21h
// never change.
uint8_t UpCase(uint8_t ch);
uint8_t LoCase(uint8_t ch);

}  // namespace editor
