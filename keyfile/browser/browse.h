// The index browser: one key of an open keyed file as a scrolling list of 4
// to 20 screen rows, one entry (key, record) a row, between a low and a high
// key. The caller supplies the routines that make a row's text from its
// record and draw a row, and optionally a filter that hides entries and an
// action routine for the commands 18..27. BrowseIndex returns when the user
// picks an entry or quits; callers run it in a loop, passing back the row,
// offset, key and record it left them, so that the browse resumes where it
// stopped.
//
// The browser keeps the rows it shows in a range view of its own
// (browse_view.h) and touches the file only when the view moves past its
// edges or on request; this part holds the commands, the drawing and the
// key reading, and browse_mouse.cpp the mouse and the scroll bar. Its
// settings are module variables that callers set before a call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "keyfile/browser/browse_view.h"
#include "keyfile/keyfile.h"
#include "platform/pc/keys.h"
#include "platform/ui/keytable.h"

namespace keyfile {

// Commands of the command table.
inline constexpr uint8_t kBrowseNone = 0;
inline constexpr uint8_t kBrowsePrintable = 1;  // an unbound printable key
inline constexpr uint8_t kBrowseSelect = 2;
inline constexpr uint8_t kBrowseQuit = 3;
inline constexpr uint8_t kBrowseFirst = 4;
inline constexpr uint8_t kBrowseLast = 5;
inline constexpr uint8_t kBrowseLeft = 6;
inline constexpr uint8_t kBrowseRight = 7;
inline constexpr uint8_t kBrowseUp = 8;
inline constexpr uint8_t kBrowseDown = 9;
inline constexpr uint8_t kBrowsePageUp = 10;
inline constexpr uint8_t kBrowsePageDown = 11;
inline constexpr uint8_t kBrowseReread = 12;
inline constexpr uint8_t kBrowseHelpCommand = 13;
inline constexpr uint8_t kBrowseRefresh = 14;
inline constexpr uint8_t kBrowseClick = 15;
inline constexpr uint8_t kBrowseOffsetEnd = 16;
inline constexpr uint8_t kBrowseOffsetStart = 17;
inline constexpr uint8_t kBrowseFirstAction = 18;
inline constexpr uint8_t kBrowseLastAction = 27;
inline constexpr uint8_t kBrowseFirstReturn = 28;
inline constexpr uint8_t kBrowseLastReturn = 37;

// Draws the row on screen row first_row + row_number - 1, starting `offset`
// characters into its line; it may lower the offset.
using BrowseRowProc = std::function<void(BrowserRow& row, int16_t k, int row_number, int first_row,
                                         bool highlight, int& offset)>;
// Commands 18..27 with the highlighted entry's record read. A non-zero result
// ends BrowseIndex with it; otherwise `command` runs next (0 waits for a key).
using BrowseActionProc = std::function<void(FileBlock* fb, std::span<uint8_t> record, RecordRef ref,
                                            const KeyString& key, int16_t k, uint8_t& command,
                                            int& result, uint16_t length)>;
using BrowseHelpProc = std::function<void(uint8_t caller, FileBlock* fb, uint16_t context)>;
// True when the rows should be re-read (command 12 instead of a key).
using BrowseIdleProc = std::function<bool(FileBlock* fb, int16_t k)>;
// A click outside the list and the bar, at screen column and row (from 1);
// it may set `command` to any browser command (left at 15 it means nothing).
using BrowseClickProc = std::function<void(uint8_t col, uint8_t row, uint8_t& command)>;

// Settings (and those of the view, browse_view.h).
extern uint16_t BrowseScrollAmount;  // rows of Up on row 1 / Down on the last row; 0: half
extern std::function<pc::KeyWord()> BrowseKeyReader;
extern BrowseHelpProc BrowseHelp;
extern uint16_t BrowseHelpContext;
extern BrowseIdleProc BrowseIdleHook;  // asked before each key read for a locked block
extern uint16_t BrowseIdleTicks;       // ticks between two polls of WaitForFileChange
// The command table (200 bytes).
extern ui::PackedKeyTable BrowseCommandTable;

// Mouse and scroll-bar settings.
extern bool BrowseMouseOn;
extern bool BrowseBarShown;
extern bool BrowseBarAuto;  // bar top and cells from the list's place at each call
extern uint8_t BrowseBarTop;
extern uint8_t BrowseBarCells;
extern uint8_t BrowseBarColumn;
extern uint8_t BrowseBarAttr;
extern uint8_t BrowseBarFill;
extern bool BrowseBarRelative;    // the bar spans the range (true) or the whole key
extern uint8_t BrowseArrowPages;  // a click on an arrow steps a row (0) or a page (1)
extern uint8_t BrowseClickColumns[2];
extern uint16_t BrowsePositionScale;
extern BrowseClickProc BrowseClickHook;

inline constexpr uint8_t kBarUpArrow = 0x18, kBarDownArrow = 0x19, kBarThumb = 0xB2;

// Browses key k of fb between low and high in `rows` screen rows (clamped to
// 4..20) from screen row `first_row`. On entry `key` and `ref` name the entry
// to start at, `row` the list row where it should stand (0: the top),
// `offset` the horizontal offset and `command` the first command (0: read a
// key). Returns 0 (a return command on a live record, or quit), 1 (nothing to
// show) or 2 (an engine error, in IsamError), or an action's result. On
// return `row` holds the highlighted row, `command` the command that ended
// the browse, key and ref the highlighted entry and, after a return command,
// `record` its record (and `length` its length for variable records).
int BrowseIndex(FileBlock* fb, bool variable_records, int16_t k, const KeyString& low,
                const KeyString& high, int first_row, int rows, int& row, int& offset,
                std::span<uint8_t> record, uint16_t& length, RecordRef& ref, KeyString& key,
                uint8_t& command, const BrowseActionProc& action, const BrowseLineProc& line,
                const BrowseRowProc& draw);

// Binds one or two key words to a command in the command table (the rules of
// PackedKeyTable::Add).
bool AddBrowseKey(uint8_t command, uint8_t key_count, pc::KeyWord first, pc::KeyWord second);

// The idle hook the program installs: false as soon as a key (or, with the
// mouse on, a button) is waiting; true when PollFileChange reports a change
// (2) at one of its polls, every BrowseIdleTicks ticks.
bool WaitForFileChange(FileBlock* fb, int16_t k);

// With a mouse driver: key reads through the toolkit's key-or-button reader
// and the mouse on. Without one it changes nothing.
void EnableBrowseMouse();

// The module's start: no help, the plain stepping set, the BIOS key reader.
void BrowserUnitInit();

}  // namespace keyfile
