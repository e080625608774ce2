// ZEB4's main menu, its help line and the main routine that runs them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/colours.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace shell {

// The shell's colour set, shared by the menu, the help line and the shell's
// windows. Pair 1 is the window text, pair 31 the mouse pointer.
extern const ui::ColourSet kShellColours;

// One instance each for the whole run; made by BuildMainMenu, InitHelpLine
// and RunMainMenu, disposed of when the main loop ends.
extern std::unique_ptr<ui::Menu> MainMenu;
extern std::unique_ptr<ui::Window> HelpLineWindow;
// W1: columns 2-79, rows 2-24, its frame the screen's border; drawn under
// every feature so that the menu screen comes back when the feature ends.
extern std::unique_ptr<ui::Window> MainWindow;
// W3: columns 30-55, rows 10-12; holds the HCFA-1500 layout question.
extern std::unique_ptr<ui::Window> ChoiceWindow;

// Builds the whole menu tree into `menu`. Returns the construction status
// when the menu cannot be made, else the menu's first error after all items
// were added (8 when an item could not be allocated), 0 on success.
uint16_t BuildMainMenu(std::unique_ptr<ui::Menu>& menu);

// Makes the one-row help line on screen row 25. Returns 0 or the
// construction status.
uint16_t InitHelpLine(std::unique_ptr<ui::Window>& window);

// The menu's item-change hook: writes the help text of `item` (none for
// nullptr) across the whole help line, so the previous text never shows.
void ShowItemHelp(const ui::MenuItem* item);

// Runs one selected item key by the dispatch table; keys not in the table do
// nothing.
void DispatchItem(int key);

// ZEB4's main routine: sign-on, the menu screen, and the main loop until
// "Return to Exit".
void RunMainMenu();

}  // namespace shell
