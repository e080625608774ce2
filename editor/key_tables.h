// The two key tables of the editor: the edit buffer's "opmemo key array"
// (used only by a bare edit buffer) and the notes editor's "opeditor key
// array", in the packed form of the toolkit's command processors.
#pragma once

#include "platform/ui/keytable.h"

namespace editor {

inline constexpr size_t kMemoTableSize = 250;
inline constexpr size_t kEditorTableSize = 407;

// Mouse keys of the tables.
inline constexpr pc::KeyWord kBothButtonsKey = 0xED00;

// The tables of the program, built at start-up (steps 24 and 25).
ui::PackedKeyTable& MemoKeyTable();
ui::PackedKeyTable& EditorKeyTable();

// Fresh copies, as the program starts with them.
ui::PackedKeyTable MakeMemoKeyTable();
ui::PackedKeyTable MakeEditorKeyTable();

}  // namespace editor
