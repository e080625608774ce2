/*
 * Turns two lists of key bindings into packed byte tables that map one or two keystrokes to an
 * editor command. Each list goes through Pack, which writes its bindings as length-prefixed
 * entries, and the bytes are handed to a ui::PackedKeyTable together with a fixed table size. The
 * Make functions build a new table on each call, while MemoKeyTable and EditorKeyTable each keep
 * one shared table, built on first use. The two lists are separate, so a key meant for both has to
 * be entered twice.
 */
#include "editor/key_tables.h"

#include <initializer_list>
#include <vector>

#include "editor/commands.h"
#include "platform/ui/input.h"

namespace editor {
namespace {

using namespace pc::key;

// One line of a key list. The command is an int here but takes a single byte in the packed table,
// so its number must not exceed 255.
struct Binding {
  pc::KeyWord first;
  pc::KeyWord second;  // 0xFFFF: a single key
  int command;
};
// Must differ from any key word used as a second key, because Pack leaves the second key out when
// it meets this value.
constexpr pc::KeyWord kSingle = 0xFFFF;

// A control character as a key of a table: only its byte is stored.
constexpr pc::KeyWord Ctl(char letter) {
  // Works for capital letters: 'A' - '@' is 1 and 'Z' - '@' is 26, the ASCII control codes. A
  // small letter would give a printable character instead, as 'a' - '@' is 33.
  return static_cast<pc::KeyWord>(letter - '@');
}
constexpr pc::KeyWord Chr(char c) {
  // The step through uint8_t stops a char above 0x7F from being sign-extended. Where char is
  // signed, 0xFF would otherwise turn into 0xFFFF, which is kSingle.
  return static_cast<pc::KeyWord>(static_cast<uint8_t>(c));
}

// Writes each binding as a length byte, the key bytes and the command byte, in the order of the
// list. The length counts the key bytes and the command but not itself: Ctl('K'), Ctl('G') at one
// byte a key gives 3, 11, 7 and the command.
std::vector<uint8_t> Pack(std::initializer_list<Binding> bindings) {
  std::vector<uint8_t> bytes;
  for (const Binding& b : bindings) {
    // The keys are gathered apart from the table because the length goes in front of them and is
    // known only after AppendKeyBytes has run.
    std::vector<uint8_t> keys;
    ui::AppendKeyBytes(b.first, keys);
    if (b.second != kSingle) ui::AppendKeyBytes(b.second, keys);
    bytes.push_back(static_cast<uint8_t>(keys.size() + 1));
    bytes.insert(bytes.end(), keys.begin(), keys.end());
    bytes.push_back(static_cast<uint8_t>(b.command));
  }
  // A zero in the place of a length ends the table. No entry can be mistaken for it, as the length
  // of an entry is at least 1 for its command.
  bytes.push_back(0);
  return bytes;
}

}  // namespace

// The smaller set: movement, editing, wrapping and reformatting, without files, blocks, search or
// markers. Unlike the editor's table it binds Ctrl-Break and the right mouse button, both to
// kCmdQuit.
ui::PackedKeyTable MakeMemoKeyTable() {
  // Ctl('H'), Ctl('I') and Ctl('M') are the codes 8, 9 and 13, which the Backspace, Tab and Enter
  // keys send as well, so those keys need no entries of their own. The prefixes Ctrl-K, Ctrl-O and
  // Ctrl-Q are not bound alone, which leaves them free to start two-key commands.
  const std::vector<uint8_t> bytes = Pack({
      {kCtrlBreak, kSingle, kCmdQuit},
      {kF1, kSingle, kCmdHelp},
      {kHome, kSingle, kCmdLineStart},
      {kUp, kSingle, kCmdUp},
      {kPgUp, kSingle, kCmdPageUp},
      {kLeft, kSingle, kCmdLeft},
      {kRight, kSingle, kCmdRight},
      {kEnd, kSingle, kCmdLineEnd},
      {kDown, kSingle, kCmdDown},
      {kPgDn, kSingle, kCmdPageDown},
      {kIns, kSingle, kCmdToggleInsert},
      {kDel, kSingle, kCmdDeleteChar},
      {kCtrlLeft, kSingle, kCmdWordLeft},
      {kCtrlRight, kSingle, kCmdWordRight},
      {kCtrlEnd, kSingle, kCmdWindowBottom},
      {kCtrlPgDn, kSingle, kCmdTextEnd},
      {kCtrlHome, kSingle, kCmdWindowTop},
      {kCtrlPgUp, kSingle, kCmdTextStart},
      {Ctl('A'), kSingle, kCmdWordLeft},
      {Ctl('B'), kSingle, kCmdReformatParagraph},
      {Ctl('C'), kSingle, kCmdPageDown},
      {Ctl('D'), kSingle, kCmdRight},
      {Ctl('E'), kSingle, kCmdUp},
      {Ctl('F'), kSingle, kCmdWordRight},
      {Ctl('G'), kSingle, kCmdDeleteChar},
      {Ctl('H'), kSingle, kCmdBackspace},
      {Ctl('I'), kSingle, kCmdTab},
      {Ctl('M'), kSingle, kCmdEnter},
      {Ctl('N'), kSingle, kCmdInsertLine},
      {Ctl('P'), kSingle, kCmdLiteral},
      {Ctl('R'), kSingle, kCmdPageUp},
      {Ctl('S'), kSingle, kCmdLeft},
      {Ctl('T'), kSingle, kCmdDeleteWord},
      {Ctl('V'), kSingle, kCmdToggleInsert},
      {Ctl('W'), kSingle, kCmdScrollUp},
      {Ctl('X'), kSingle, kCmdDown},
      {Ctl('Y'), kSingle, kCmdDeleteLine},
      {Ctl('Z'), kSingle, kCmdScrollDown},
      {Chr(0x1B), kSingle, kCmdQuit},
      {Chr(0x7F), kSingle, kCmdBackspace},
      {Ctl('K'), Ctl('G'), kCmdReformatAll},
      {Ctl('O'), Ctl('I'), kCmdToggleIndent},
      {Ctl('O'), Ctl('W'), kCmdToggleWrap},
      {Ctl('Q'), Ctl('C'), kCmdTextEnd},
      {Ctl('Q'), Ctl('D'), kCmdLineEnd},
      {Ctl('Q'), Ctl('E'), kCmdWindowTop},
      {Ctl('Q'), Ctl('L'), kCmdRestoreLine},
      {Ctl('Q'), Ctl('R'), kCmdTextStart},
      {Ctl('Q'), Ctl('S'), kCmdLineStart},
      {Ctl('Q'), Ctl('X'), kCmdWindowBottom},
      {Ctl('Q'), Ctl('Y'), kCmdDeleteToLineEnd},
      {ui::kLeftButtonKey, kSingle, kCmdMouseClick},
      {ui::kRightButtonKey, kSingle, kCmdQuit},
      {kBothButtonsKey, kSingle, kCmdHelp},
  });
  // The size is a constant and not worked out from the bytes, so it has to be checked by hand when
  // bindings are added.
  return ui::PackedKeyTable(kMemoTableSize, bytes);
}

// Adds files, blocks, search, markers and settings to the commands for moving and editing. Some
// commands can be reached in two ways, such as kCmdSave by F2 and by Ctrl-K Ctrl-S, so a change to
// one binding leaves the other in force.
ui::PackedKeyTable MakeEditorKeyTable() {
  // The marker bindings count up from kCmdSetMarker0 and kCmdJumpToMarker0, so the commands for
  // markers 0 to 3 must keep consecutive numbers. Their second key is the plain digit, made with
  // Chr, while the other two-key commands end in a control character.
  const std::vector<uint8_t> bytes = Pack({
      {kF1, kSingle, kCmdHelp},
      {kF2, kSingle, kCmdSave},
      {kF3, kSingle, kCmdNewFile},
      {kF4, kSingle, kCmdClinicalNoteStamp},
      {kF7, kSingle, kCmdBlockBegin},
      {kF8, kSingle, kCmdBlockEnd},
      {kHome, kSingle, kCmdLineStart},
      {kUp, kSingle, kCmdUp},
      {kPgUp, kSingle, kCmdPageUp},
      {kLeft, kSingle, kCmdLeft},
      {kRight, kSingle, kCmdRight},
      {kEnd, kSingle, kCmdLineEnd},
      {kDown, kSingle, kCmdDown},
      {kPgDn, kSingle, kCmdPageDown},
      {kIns, kSingle, kCmdToggleInsert},
      {kDel, kSingle, kCmdDeleteChar},
      {kCtrlLeft, kSingle, kCmdWordLeft},
      {kCtrlRight, kSingle, kCmdWordRight},
      {kCtrlEnd, kSingle, kCmdWindowBottom},
      {kCtrlPgDn, kSingle, kCmdTextEnd},
      {kCtrlHome, kSingle, kCmdWindowTop},
      {kCtrlPgUp, kSingle, kCmdTextStart},
      {Chr(0x1B), kSingle, kCmdQuit},
      {Ctl('A'), kSingle, kCmdWordLeft},
      {Ctl('B'), kSingle, kCmdReformatParagraph},
      {Ctl('C'), kSingle, kCmdPageDown},
      {Ctl('D'), kSingle, kCmdRight},
      {Ctl('E'), kSingle, kCmdUp},
      {Ctl('F'), kSingle, kCmdWordRight},
      {Ctl('G'), kSingle, kCmdDeleteChar},
      {Ctl('H'), kSingle, kCmdBackspace},
      {Ctl('I'), kSingle, kCmdTab},
      {Ctl('L'), kSingle, kCmdFindNext},
      {Ctl('M'), kSingle, kCmdEnter},
      {Ctl('N'), kSingle, kCmdInsertLine},
      {Ctl('P'), kSingle, kCmdLiteral},
      {Ctl('R'), kSingle, kCmdPageUp},
      {Ctl('S'), kSingle, kCmdLeft},
      {Ctl('T'), kSingle, kCmdDeleteWord},
      {Ctl('V'), kSingle, kCmdToggleInsert},
      {Ctl('W'), kSingle, kCmdScrollUp},
      {Ctl('X'), kSingle, kCmdDown},
      {Ctl('Y'), kSingle, kCmdDeleteLine},
      {Ctl('Z'), kSingle, kCmdScrollDown},
      {Chr(0x7F), kSingle, kCmdBackspace},
      {Ctl('J'), Ctl('L'), kCmdGotoLine},
      {Ctl('K'), Ctl('B'), kCmdBlockBegin},
      {Ctl('K'), Ctl('C'), kCmdCopyBlock},
      {Ctl('K'), Ctl('D'), kCmdSaveAndNewFile},
      {Ctl('K'), Ctl('G'), kCmdReformatAll},
      {Ctl('K'), Ctl('H'), kCmdToggleBlock},
      {Ctl('K'), Ctl('I'), kCmdIndentBlock},
      {Ctl('K'), Ctl('K'), kCmdBlockEnd},
      {Ctl('K'), Ctl('M'), kCmdToggleMarkers},
      {Ctl('K'), Ctl('N'), kCmdSaveAs},
      {Ctl('K'), Ctl('P'), kCmdPrintBlock},
      {Ctl('K'), Ctl('Q'), kCmdExit},
      {Ctl('K'), Ctl('R'), kCmdReadBlock},
      {Ctl('K'), Ctl('S'), kCmdSave},
      {Ctl('K'), Ctl('T'), kCmdMarkWord},
      {Ctl('K'), Ctl('U'), kCmdUnindentBlock},
      {Ctl('K'), Ctl('V'), kCmdMoveBlock},
      {Ctl('K'), Ctl('W'), kCmdWriteBlock},
      {Ctl('K'), Ctl('X'), kCmdSaveAndExit},
      {Ctl('K'), Ctl('Y'), kCmdDeleteBlock},
      {Ctl('K'), Chr('0'), kCmdSetMarker0},
      {Ctl('K'), Chr('1'), kCmdSetMarker0 + 1},
      {Ctl('K'), Chr('2'), kCmdSetMarker0 + 2},
      {Ctl('K'), Chr('3'), kCmdSetMarker0 + 3},
      {Ctl('O'), Ctl('B'), kCmdSetIndentLevel},
      {Ctl('O'), Ctl('C'), kCmdCentreLine},
      {Ctl('O'), Ctl('F'), kCmdToggleSmartTabs},
      {Ctl('O'), Ctl('I'), kCmdToggleIndent},
      {Ctl('O'), Ctl('O'), kCmdToggleCase},
      {Ctl('O'), Ctl('R'), kCmdSetRightMargin},
      {Ctl('O'), Ctl('T'), kCmdSetTabSize},
      {Ctl('O'), Ctl('U'), kCmdUpperCase},
      {Ctl('O'), Ctl('V'), kCmdLowerCase},
      {Ctl('O'), Ctl('W'), kCmdToggleWrap},
      {Ctl('Q'), Ctl('A'), kCmdReplace},
      {Ctl('Q'), Ctl('B'), kCmdJumpToBlockBegin},
      {Ctl('Q'), Ctl('C'), kCmdTextEnd},
      {Ctl('Q'), Ctl('D'), kCmdLineEnd},
      {Ctl('Q'), Ctl('E'), kCmdWindowTop},
      {Ctl('Q'), Ctl('F'), kCmdFind},
      {Ctl('Q'), Ctl('K'), kCmdJumpToBlockEnd},
      {Ctl('Q'), Ctl('L'), kCmdRestoreLine},
      {Ctl('Q'), Ctl('P'), kCmdJumpToPrevious},
      {Ctl('Q'), Ctl('R'), kCmdTextStart},
      {Ctl('Q'), Ctl('S'), kCmdLineStart},
      {Ctl('Q'), Ctl('X'), kCmdWindowBottom},
      {Ctl('Q'), Ctl('Y'), kCmdDeleteToLineEnd},
      {Ctl('Q'), Chr('0'), kCmdJumpToMarker0},
      {Ctl('Q'), Chr('1'), kCmdJumpToMarker0 + 1},
      {Ctl('Q'), Chr('2'), kCmdJumpToMarker0 + 2},
      {Ctl('Q'), Chr('3'), kCmdJumpToMarker0 + 3},
      {ui::kLeftButtonKey, kSingle, kCmdMouseClick},
      {kBothButtonsKey, kSingle, kCmdHelp},
  });
  return ui::PackedKeyTable(kEditorTableSize, bytes);
}

ui::PackedKeyTable& MemoKeyTable() {
  // Built on the first call and kept until the program ends. Callers get a reference that is not
  // const, so a change made through it shows for everyone who asks later; MakeMemoKeyTable still
  // gives the bindings as listed here.
  static ui::PackedKeyTable table = MakeMemoKeyTable();
  return table;
}

ui::PackedKeyTable& EditorKeyTable() {
  // A table of its own, so changes to it do not reach the one from MemoKeyTable, even for keys
  // that both lists bind alike.
  static ui::PackedKeyTable table = MakeEditorKeyTable();
  return table;
}

}  // namespace editor
