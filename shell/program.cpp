#include "shell/program.h"

#include "editor/key_tables.h"
#include "editor/note_keeper.h"
#include "keyfile/browser/browse.h"
#include "keyfile/keyfile.h"
#include "platform/pc/backend.h"
#include "platform/pc/mouse.h"
#include "platform/pc/printer.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "shell/entry_points.h"
#include "shell/globals.h"
#include "shell/main_menu.h"

namespace shell {

// Each step brings up one module, in the order later steps rely on. Steps of
// modules that need nothing at start here (string case tables, the frame,
// window, field and list modules, whose command processors are built with
// their objects) have no code.
void ProgramMain() {
  // Overlays: the units that were once loaded on demand from the overlay
  // data of the program file (note keeper, therapist unit, statement and
  // office forms, transactions view and claim forms) are linked into the
  // program and stay resident. So no overlay file is opened or searched for,
  // no overlay pages go to EMS, and the run-time errors 208 (overlay file not
  // found) and 209 (overlay read error) cannot occur.

  // The screen module: the display (the terminal, or the headless backend
  // for tests) taken over, given back by Halt on every way out. The
  // toolkit's Ctrl-Break check stays off until a module switches it on.
  pc::TheBackend();

  // The mouse module: a present mouse may move over the whole screen, and
  // the driver is reset again when the program ends.
  if (pc::MouseReset()) {
    pc::SetMouseWindow(pc::Rect{});
    pc::InstallExitProc([] { pc::MouseReset(); });
  }

  // The keyed-file engine: its exit step closes every keyed file left open,
  // however the program ends.
  keyfile::StartKeyedFileEngine();

  // The index browser: no help routine, plain stepping, the BIOS key reader.
  keyfile::BrowserUnitInit();

  // The printer device LPT1: made here, opened at the first byte printed,
  // so a session that prints nothing leaves no empty print job behind.
  pc::ThePrinter();

  // The sign-on unit: no provider signed on yet.
  Modules.SignOnInit();
  MenuAction = 7;
  MenuActionDetail = 0;

  // The edit buffer and the notes editor: their command processors on the
  // memo and the editor key tables; the note keeper behind its menu item.
  editor::MemoKeyTable();
  editor::EditorKeyTable();
  Modules.RunNoteKeeper = editor::RunNoteKeeper;

  // The swap executor: cleared, with its exit procedure chained.
  Modules.SwapUnitInit();

  RunMainMenu();
  pc::Halt(0);
}

}  // namespace shell
