#include "shell/main_menu.h"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/pc/command_processor.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_find.h"
#include "platform/pc/environment.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "platform/ui/frame.h"
#include "platform/ui/pointer.h"
#include "shell/dispatch.h"
#include "shell/dos_shell.h"
#include "shell/entry_points.h"
#include "shell/globals.h"
#include "shell/menu_tree.h"

namespace shell {

// clang-format off
const ui::ColourSet kShellColours = {{
    {0x1B, 0x07}, {0x1E, 0x0F}, {0x1B, 0x07}, {0x3F, 0x70}, {0x08, 0x0F}, {0x4F, 0x70},
    {0x30, 0x07}, {0x30, 0x07}, {0x30, 0x07}, {0x1E, 0x07}, {0x31, 0x0F}, {0x17, 0x07},
    {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x0F}, {0x5F, 0x70}, {0x31, 0x0F},
    {0x31, 0x0F}, {0x31, 0x0F}, {0x5F, 0x70}, {0x17, 0x07}, {0x1E, 0x0F}, {0x1F, 0x0F},
    {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x5F, 0x70},
    {0x4F, 0x70},
}};
// clang-format on

std::unique_ptr<ui::Menu> MainMenu;
std::unique_ptr<ui::Window> HelpLineWindow;
std::unique_ptr<ui::Window> MainWindow;
std::unique_ptr<ui::Window> ChoiceWindow;

namespace {

// Window options of every menu window: framed, cleared when drawn, shadowed,
// exploding. Menu options switched on and off after construction.
constexpr uint32_t kMenuWindowOptions = 0x100B;
constexpr uint16_t kMenuOptionsOn = 0xEF;
constexpr uint16_t kMenuOptionsOff = 0x810;
constexpr uint32_t kHelpLineOptions = 0x0002;
constexpr uint32_t kShellWindowOptions = 0x0001;
constexpr int kStageMs = 10;
constexpr int kExitMenuKey = 87;

constexpr uint8_t kWhiteOnBlack = 0x0F;
constexpr uint8_t kBackgroundChar = 0xB2;

// Both windows of every menu get the same explosion and shadow.
void DressMenuWindow(ui::Window& window) {
  window.SetExplode(true, kStageMs);
  window.SetShadow(true);
}

// The plain screen as a text window: text written at the cursor, line ends
// moving it to the start of the next row.
void WriteText(std::string_view text, uint8_t attr) {
  pc::Screen& s = pc::TheScreen();
  s.Write(s.CursorRow(), s.CursorCol(), text, attr);
  int col = s.CursorCol() + static_cast<int>(text.size());
  s.SetCursor(s.CursorRow(), col > pc::kScreenCols ? pc::kScreenCols : col);
}

void EndLine() {
  pc::Screen& s = pc::TheScreen();
  s.SetCursor(s.CursorRow() < pc::kScreenRows ? s.CursorRow() + 1 : s.CursorRow(), 1);
}

// A set-up failure: the message on the plain screen at the cursor, and, since
// the terminal is given back when the program ends, on standard output once
// it is; then the program ends with `code`.
[[noreturn]] void SetupFailure(const std::string& message, int code) {
  WriteText(message, kWhiteOnBlack);
  EndLine();
  pc::RunExitProcs();
  if (pc::Backend* backend = pc::InstalledBackend()) backend->Shutdown();
  std::printf("%s\n", message.c_str());
  pc::Halt(code);
}

// The whole screen as the text window in white on black, cleared, with
// `line` on its first row: the start of the features that hand the screen
// to another program.
void PlainScreen(std::string_view line) {
  pc::Screen& s = pc::TheScreen();
  s.Clear(kWhiteOnBlack);
  s.SetCursor(1, 1);
  WriteText(line, kWhiteOnBlack);
  EndLine();
}

// Every match of the search sets ProviderFileFound; without one it keeps its
// value (empty at start).
void FindProviderFile() {
  pc::SearchRec rec;
  for (uint16_t error = pc::DosFindFirst("PROVIDER.DAT", pc::kAttrArchive, rec); error == 0;
       error = pc::DosFindNext(rec)) {
    ProviderFileFound = rec.name;
  }
}

void ChampusNotice() {
  MainWindow->Clear();
  MainWindow->WriteAt(1, 1, "CHAMPUS Printing Option NOT yet enabled...");
  pc::Delay(4000);
}

// The layout question reads whole keys: an extended key (an Alt or function
// key) has no character and is ignored like any other key, so its scan code
// can never pass for "1", "2" or Esc.
void HcfaLayout() {
  ChoiceWindow->Draw();
  ChoiceWindow->Clear();
  ClaimFormLayout = 0;
  ChoiceWindow->WriteAt(1, 1, "   1 = Old HCFA-1500");
  ChoiceWindow->WriteAt(2, 1, "   2 = New HCFA 12/90");
  constexpr std::string_view kAsk = "   Press 1 or 2 -> ";
  ChoiceWindow->WriteAt(3, 1, kAsk);
  const pc::Rect& area = ChoiceWindow->Area();
  pc::TheScreen().SetCursor(area.top + 2, area.left + static_cast<int>(kAsk.size()));
  for (;;) {
    pc::KeyWord k = pc::ReadKey();
    if (pc::IsExtended(k)) continue;
    uint8_t ch = pc::KeyChar(k);
    if (ch == '1') ClaimFormLayout = 1;
    if (ch == '2') ClaimFormLayout = 2;
    if (ch == '1' || ch == '2' || ch == 0x1B) break;
  }
  ChoiceWindow->Erase();
  if (ClaimFormLayout == 0) return;
  MainWindow->Draw();
  AlignmentDone = false;
  MenuAction = 88;
  Modules.PatientDatabase();
  MainWindow->Erase();
}

void TerminalProgram() {
  PlainScreen("Loading Communications Program...");
  int code = Modules.RunSwapped("ZEBLINK.EXE", true, "JUNK.SWP");
  if (code != 0) {
    WriteText("Error in Loading Telecommunications - DOS Error = " + std::to_string(code),
              kWhiteOnBlack);
    EndLine();
    pc::Delay(5000);
  }
}

void DropToDos() {
  PlainScreen("Dropping to DOS...");
  DosPromptText = MakeDosPrompt(pc::GetEnv("PROMPT"));
  // A command processor that cannot start would otherwise bring the user
  // back to the menu with no word of why.
  if (uint16_t error = RunDosShell(DosPromptText); error != 0) {
    std::string text = "Unable to start the command processor ";
    text += pc::CommandProcessorPath();
    text += " - DOS Error = ";
    text += std::to_string(error);
    WriteText(text, kWhiteOnBlack);
    EndLine();
    WriteText("Press any key to return to ZEB 4.0", kWhiteOnBlack);
    pc::ReadKey();
  }
}

}  // namespace

uint16_t BuildMainMenu(std::unique_ptr<ui::Menu>& menu) {
  menu.reset(new (std::nothrow)
                 ui::Menu(ui::Area(2, 2, 76, 2), true, kShellColours, kMenuWindowOptions));
  if (!menu) return ui::kErrorNoMemory;
  if (menu->Status() != 0) return static_cast<uint16_t>(menu->Status());
  menu->OptionsOn(kMenuOptionsOn);
  menu->OptionsOff(kMenuOptionsOff);
  menu->SetFrameChars(ui::kDoubleFrame);
  DressMenuWindow(menu->Bar());

  // The window each depth of the tree adds its items to: the bar, then the
  // submenu opened last at each level.
  std::vector<ui::MenuWindow*> windows = {&menu->Bar()};
  for (const MenuTreeItem& t : MainMenuTree()) {
    windows.resize(t.depth + 1);
    ui::MenuItem* item =
        menu->AddItem(*windows[t.depth], t.caption, t.position, t.hot_position, t.key, t.help);
    if (item == nullptr || !t.submenu.Present()) continue;
    const SubmenuWindow& w = t.submenu;
    ui::MenuWindow* sub = menu->AddSubmenu(*item, ui::Area(w.left, w.top, w.right, w.bottom));
    if (sub == nullptr) continue;
    DressMenuWindow(*sub);
    if (t.key == kExitMenuKey) sub->SetTextColours({0x04, 0x07});
    windows.push_back(sub);
  }
  return static_cast<uint16_t>(menu->Error());
}

uint16_t InitHelpLine(std::unique_ptr<ui::Window>& window) {
  window.reset(new (std::nothrow) ui::Window(ui::Area(1, 25, pc::kScreenCols, 25), kShellColours,
                                             kHelpLineOptions));
  if (!window) return ui::kErrorNoMemory;
  if (window->Status() != 0) return static_cast<uint16_t>(window->Status());
  window->SetTextColours({0x1E, 0x07});
  return 0;
}

void ShowItemHelp(const ui::MenuItem* item) {
  std::string text = item ? item->help : std::string();
  int width = HelpLineWindow->Area().Cols();
  if (static_cast<int>(text.size()) < width) text.resize(width, ' ');
  HelpLineWindow->WriteAt(1, 1, text);
}

void DispatchItem(int key) {
  const DispatchEntry* entry = FindDispatch(key);
  if (entry == nullptr) return;
  if (entry->window != FeatureWindow::kNone) {
    MainWindow->Draw();
    if (entry->window == FeatureWindow::kMainCleared) MainWindow->Clear();
  }
  if (entry->account_view_run) AccountViewRun = *entry->account_view_run;
  if (entry->menu_action) MenuAction = *entry->menu_action;
  if (entry->menu_action_detail) MenuActionDetail = *entry->menu_action_detail;

  switch (entry->feature) {
    case Feature::kPatientModule:
      Modules.PatientDatabase();
      break;
    case Feature::kTherapistModule:
      Modules.TherapistMenu();
      break;
    case Feature::kTerminalProgram:
      TerminalProgram();
      break;
    case Feature::kNoteKeeper:
      Modules.RunNoteKeeper();
      break;
    case Feature::kIntakeForm:
      Modules.PrintIntakeForm();
      break;
    case Feature::kReleaseForm:
      Modules.PrintReleaseForm();
      break;
    case Feature::kChampusNotice:
      ChampusNotice();
      break;
    case Feature::kHcfaLayout:
      HcfaLayout();
      break;
    case Feature::kDropToDos:
      DropToDos();
      break;
    case Feature::kReturnToExit:
      QuitRequested = true;
      break;
  }
  if (entry->window != FeatureWindow::kNone) MainWindow->Erase();
}

void RunMainMenu() {
  QuitRequested = false;
  ProviderVerified = false;
  Modules.EnsureArchiveFile();
  Modules.SetTodayStrings();

  // Sign-on: the first user of a practice without a provider file adds the
  // first therapist; the menu follows whatever was done there.
  FindProviderFile();
  if (ProviderFileFound != "PROVIDER.DAT") {
    Modules.FirstUserSignOn();
    MenuAction = 2;
    Modules.TherapistMenu();
    ProviderVerified = true;
  } else {
    Modules.ProviderSignOn();
    Modules.TherapistSignOn();
    if (!ProviderVerified) {
      MenuAction = 2;
      Modules.TherapistMenu();
    }
  }

  pc::Screen& screen = pc::TheScreen();
  screen.Clear(kWhiteOnBlack);
  screen.Fill(pc::Rect{}, pc::Cell{kBackgroundChar, kWhiteOnBlack});

  MainWindow.reset(new (std::nothrow)
                       ui::Window(ui::Area(2, 2, 79, 24), kShellColours, kShellWindowOptions));
  ChoiceWindow.reset(new (std::nothrow)
                         ui::Window(ui::Area(30, 10, 55, 12), kShellColours, kShellWindowOptions));
  for (const auto* w : {MainWindow.get(), ChoiceWindow.get()}) {
    int status = w ? w->Status() : ui::kErrorNoMemory;
    if (status != 0) {
      SetupFailure("Window W1 Error - Main Module - Error = " + std::to_string(status), 0);
    }
  }
  if (uint16_t code = BuildMainMenu(MainMenu); code != 0) {
    SetupFailure("Error initializing menu: " + std::to_string(code), 1);
  }
  if (uint16_t code = InitHelpLine(HelpLineWindow); code != 0) {
    SetupFailure("Error initializing help line: " + std::to_string(code), 1);
  }
  MainMenu->SetItemChangeHook(ShowItemHelp);
  if (pc::MousePresent()) {
    ui::SetSoftPointer(kShellColours, 0x04);
    pc::ShowMouse();
    MainMenu->CommandOptionsOn(ui::kCommandMouse);
  }
  HelpLineWindow->Draw();

  while (!QuitRequested) {
    MainMenu->Draw();
    // Esc on the bar ends Process too; the menu cannot be left that way, so
    // anything but a selection only redraws it.
    if (MainMenu->Process() != ui::kCmdSelect) continue;
    DispatchItem(MainMenu->MenuChoice());
  }

  MainMenu->Erase();
  HelpLineWindow->Erase();
  pc::HideMouse();
  HelpLineWindow.reset();
  ChoiceWindow.reset();
  MainWindow.reset();
  MainMenu.reset();
  screen.Clear(kWhiteOnBlack);
  screen.SetCursor(1, 1);
}

}  // namespace shell
