// ZEB4's menu screen, driven through the headless machine as a user would:
// hot keys, arrows, Enter, Esc and mouse clicks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/keys.h"
#include "platform/pc/mouse.h"
#include "shell/entry_points.h"
#include "shell/globals.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "tests/shell/golden.h"
#include "tests/shell/shell_machine.h"

namespace shell_test {
namespace {

constexpr size_t kSignOnCalls = 4;  // archive, today, sign-on, look-up

std::string Glyphs(const std::string& cp437) {
  return pc::Cp437ToUtf8(cp437);
}

std::string Pad(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The calls made after the sign-on.
std::vector<std::string> CallsAfterSignOn() {
  const auto& calls = Calls();
  if (calls.size() < kSignOnCalls) return {};
  return {calls.begin() + static_cast<long>(kSignOnCalls), calls.end()};
}

TEST_F(ShellScenario, FirstScreen) {
  machine_.MarkShot();
  LeaveFromBar();
  Run();
  ASSERT_EQ(machine_.Shots().size(), 1u);
  const Shot& shot = machine_.Shots()[0];
  // What holds whatever the golden says: the bar's double frame on rows 1-3,
  // columns 1-77, with its shadow beside and under it; the background
  // everywhere else above the help line; the help line of the highlighted
  // "Accounting" on row 25.
  const std::string shade(3, '\xB2');
  EXPECT_EQ(shot.Row(1), Glyphs("\xC9" + std::string(75, '\xCD') + "\xBB" + shade));
  EXPECT_EQ(shot.Row(3).substr(0, Glyphs("\xC8").size()), Glyphs("\xC8"));
  EXPECT_NE(shot.Row(2).find("Accounting"), std::string::npos);
  EXPECT_EQ(shot.Attr(1, 78), 0x0F);
  EXPECT_EQ(shot.Attr(2, 78), 0x08);  // the shadow keeps the shade, dimmed
  EXPECT_EQ(shot.Attr(4, 3), 0x08);
  EXPECT_EQ(shot.Attr(4, 2), 0x0F);
  for (int row = 5; row <= 24; ++row) {
    EXPECT_EQ(shot.Row(row), Glyphs(std::string(80, '\xB2'))) << row;
    EXPECT_EQ(shot.Attr(row, 1), 0x0F);
  }
  EXPECT_EQ(shot.Row(25), Pad("View and update Patient Accounts here"));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(shot.Attr(25, col), 0x1E) << col;
  EXPECT_EQ(CheckGolden("first_screen", shot.Golden()), "");
}

// Each submenu opened by the hot keys of its path, from the bar.
TEST_F(ShellScenario, EverySubmenuByItsHotKeys) {
  struct Case {
    const char* golden;
    const char* keys;
  };
  const Case cases[] = {
      {"accounting", "a"},
      {"view_patient_accounts", "av"},
      {"post_patient_accounts", "ap"},
      {"enter_treatment_dates", "ae"},
      {"make_activity_summary", "am"},
      {"communications", "c"},
      {"notes", "n"},
      {"patients", "p"},
      {"printing", "r"},
      {"insurance_billings", "ri"},
      {"standard_form", "ris"},
      {"claim_custom_form", "ric"},
      {"generate_statement", "rg"},
      {"super_bill", "rgs"},
      {"statement_custom_form", "rgc"},
      {"mailing_labels", "rm"},
      {"phone_index_cards", "rp"},
      {"ez_office_forms", "re"},
      {"financial_reports", "rf"},
      {"quarterly_report", "rfq"},
      {"therapists", "t"},
      {"utils", "u"},
      {"system_security", "us"},
      {"exit", "x"},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    machine_.MarkShot();
    for (size_t i = 0; i < std::string(c.keys).size(); ++i) Key(pc::key::kEsc);
  }
  LeaveFromBar();
  Run();
  ASSERT_EQ(machine_.Shots().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(CheckGolden(std::string("submenu_") + cases[i].golden, machine_.Shots()[i].Golden()),
              "");
  }
}

TEST_F(ShellScenario, HelpLineFollowsTheHighlight) {
  struct Case {
    const char* keys;
    pc::KeyWord then;  // one more key, 0 for none
    const char* help;
  };
  const Case cases[] = {
      {"", 0, "View and update Patient Accounts here"},
      {"", pc::key::kRight,
       "Telecommunications - Electronic billing coming soon in ZEB Version 4.1"},
      {"a", 0, "Allows you to View last TEN Patient Transactions"},
      {"av", pc::key::kDown,
       "View All ACTIVE Accounts - Use \"A\" switch on Page 5 of Patient File"},
      {"am", 0, ""},  // "Individual Accounts" of the activity summary has none
      {"ri", 0, ""},  // "Standard Form"
      {"p", pc::key::kEnd, "Use this function to get Size, Mode, and Workstation Information"},
      {"r", pc::key::kEnd,
       "When prompted, enter the filename of patient to print - Turn Printer ON"},
      {"rf", pc::key::kDown,
       "Remember to \"activate\" the INCLUDE IN REPORTS switch in the patient file"},
      {"u", pc::key::kDown, "Access your Operating System - Press Return/Enter to Access"},
      {"t", 0, ""},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    if (c.then) Key(c.then);
    machine_.MarkShot();
    for (size_t i = 0; i < std::string(c.keys).size(); ++i) Key(pc::key::kEsc);
    if (c.then == pc::key::kRight) Key(pc::key::kLeft);
  }
  LeaveFromBar();
  Run();
  ASSERT_EQ(machine_.Shots().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(machine_.Shots()[i].Row(25), Pad(cases[i].help)) << cases[i].keys;
  }
}

TEST_F(ShellScenario, LongHelpTextIsCutAtTheRightEdge) {
  ASSERT_EQ(shell::InitHelpLine(shell::HelpLineWindow), 0);
  ui::MenuItem item;
  item.help = std::string(79, 'x') + "yz";
  shell::ShowItemHelp(&item);
  EXPECT_EQ(machine_.Row(25), std::string(79, 'x') + "y");
  shell::ShowItemHelp(nullptr);
  EXPECT_EQ(machine_.Row(25), std::string(80, ' '));
  shell::HelpLineWindow.reset();
}

TEST_F(ShellScenario, EscOnTheBarOnlyRedraws) {
  machine_.MarkShot();
  Key(pc::key::kEsc);
  machine_.MarkShot();
  Key(pc::key::kEsc);
  machine_.MarkShot();
  LeaveFromBar();
  Run();
  ASSERT_EQ(machine_.Shots().size(), 3u);
  EXPECT_EQ(DiffScreens(machine_.Shots()[0].Golden(), machine_.Shots()[1].Golden()), "");
  EXPECT_EQ(DiffScreens(machine_.Shots()[0].Golden(), machine_.Shots()[2].Golden()), "");
  EXPECT_TRUE(CallsAfterSignOn().empty());
}

TEST_F(ShellScenario, ClickOnABarItemOpensIt) {
  machine_.SetMousePresent(true);
  ASSERT_TRUE(pc::MouseReset());
  machine_.MarkShot();
  machine_.PushClick(2, 40);  // on "Patients"
  machine_.PushWait(1);
  machine_.MarkShot();
  Key(pc::key::kEsc);
  LeaveFromBar();
  Run();
  ASSERT_EQ(machine_.Shots().size(), 2u);
  const Shot& shot = machine_.Shots()[1];
  // The soft pointer stays where the click was: the character 04h in 4Fh.
  EXPECT_EQ(shot.Row(2).find(Glyphs("\x04")), shot.Row(2).find("Pat") + 3);
  EXPECT_EQ(shot.Attr(2, 40), 0x4F);
  EXPECT_NE(shot.Row(6).find("Add New Patient"), std::string::npos);
  EXPECT_NE(shot.Row(14).find("Database Info"), std::string::npos);
  EXPECT_EQ(shot.Row(25),
            Pad("Add New Patient - First Print Out INTAKE FORM from Printing/EZ Office Forms"));
}

// --- sign-on ------------------------------------------------------------------

TEST_F(ShellScenario, SignOnPaths) {
  struct Case {
    const char* name;
    const char* provider_file;  // nullptr for none
    bool on_file;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> start = {"EnsureArchiveFile [plain]", "SetTodayStrings [plain]"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = start;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"first user", nullptr, false, with({"FirstUserSignOn [plain]", "TherapistMenu 2 [plain]"})},
      {"on file", "PROVIDER.DAT", true,
       with({"ProviderSignOn [plain]", "TherapistSignOn [plain]"})},
      {"lower-case name", "provider.dat", true,
       with({"ProviderSignOn [plain]", "TherapistSignOn [plain]"})},
      {"not on file", "PROVIDER.DAT", false,
       with({"ProviderSignOn [plain]", "TherapistSignOn [plain]", "TherapistMenu 2 [plain]"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFirstUser();
    if (c.provider_file) std::ofstream(practice_ / c.provider_file).put('\0');
    shell::Modules.TherapistSignOn = c.on_file ? +[] {
      Calls().push_back("TherapistSignOn [plain]");
      shell::ProviderVerified = true;
    }
                                               : +[] { Calls().push_back("TherapistSignOn [plain]"); };
    Calls().clear();
    shell::MenuAction = -1;
    shell::ProviderFileFound.clear();
    LeaveFromBar();
    Run();
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_TRUE(shell::ProviderVerified || !c.on_file);
    EXPECT_EQ(shell::ProviderFileFound, c.provider_file ? "PROVIDER.DAT" : "");
    EXPECT_EQ(shell::MenuAction, c.calls.back().starts_with("TherapistMenu") ? 2 : -1);
    std::filesystem::remove(practice_ / "provider.dat");
  }
}

// --- dispatch -----------------------------------------------------------------

// Every item key, reached by the hot keys of its path: what is called (and on
// which screen), and the globals afterwards (-1 and nullopt: left as they
// were). Items that open a submenu call nothing.
TEST_F(ShellScenario, DispatchOfEveryItemKey) {
  struct Case {
    int key;
    const char* keys;  // the path; its last key picks the item
    bool opens;        // the item opens a submenu
    std::vector<std::string> calls;
    int menu_action = -1;
    int detail = -1;
    std::optional<bool> account_view_run = std::nullopt;
    const char* then = "";  // keys the feature reads
    int layout = -1;
  };
  const std::string pdb = "PatientDatabase [W1]";
  const std::string pdb_cleared = "PatientDatabase [W1 cleared]";
  const Case cases[] = {
      {1, "a", true, {}},
      {2, "av", true, {}},
      {3, "avi", false, {pdb_cleared}, 4, 95, false},
      {4, "avl", false, {pdb_cleared}, 24, -1, true},
      {5, "ava", false, {pdb_cleared}, 25, -1, true},
      {6, "ap", true, {}},
      {7, "api", false, {pdb}, 4, 10},
      {8, "apl", false, {pdb}, 22},
      {9, "apa", false, {}},
      {10, "ae", true, {}},
      {11, "aei", false, {pdb}, 4, 5},
      {12, "ael", false, {pdb}, 23},
      {13, "aea", false, {}},
      {14, "am", true, {}},
      {15, "ami", false, {}},
      {16, "aml", false, {}},
      {17, "ama", false, {}},
      {18, "c", true, {}},
      {19, "ct", false, {}},
      {20, "ce", false, {"RunSwapped ZEBLINK.EXE /C JUNK.SWP [plain]"}},
      {21, "cc", false, {}},
      {22, "n", true, {}},
      {23, "np", false, {"RunNoteKeeper [menu]"}},
      {24, "p", true, {}},
      {25, "pA", false, {pdb}, 2},
      {26, "pd", false, {pdb}, 3},
      {27, "pm", false, {pdb}, 1},
      {28, "ps", false, {pdb}, 4, 11},
      {29, "pa", false, {pdb}, 4, 13},
      {30, "pe", false, {}},
      {31, "ph", false, {}},
      {32, "pr", false, {pdb}, 0},
      {33, "pi", false, {pdb}, 9},
      {34, "r", true, {}},
      {35, "ri", true, {}},
      {36, "ris", true, {}},
      {37, "rism", false, {pdb}, 8},
      {38, "risi", false, {pdb}, 4, 87},
      {39, "rih", false, {}},
      {40, "ric", true, {}},
      {41, "ricm", false, {}},
      {42, "rica", false, {}},
      {43, "rif", false, {pdb}, 88, -1, std::nullopt, "1", 1},
      {44, "rg", true, {}},
      {45, "rgs", true, {}},
      {46, "rgsm", false, {pdb}, 89},
      {47, "rgsi", false, {pdb}, 4, 90},
      {48, "rgc", true, {}},
      {49, "rgcm", false, {}},
      {50, "rgca", false, {}},
      {51, "rm", true, {}},
      {52, "rme", false, {}},
      {53, "rmi", false, {}},
      {54, "rmm", false, {}},
      {55, "rp", true, {}},
      {56, "rpe", false, {}},
      {57, "rpi", false, {}},
      {58, "rpm", false, {}},
      {59, "re", true, {}},
      {60, "rep", false, {"PrintIntakeForm [menu]"}},
      {61, "ree", false, {"PrintReleaseForm [menu]"}},
      {62, "rer", false, {}},
      {63, "rea", false, {}},
      {64, "reb", false, {}},
      {65, "rf", true, {}},
      {66, "rfi", false, {}},
      {67, "rfw", false, {}},
      {68, "rfm", false, {}},
      {69, "rfq", true, {}},
      {70, "rfq1", false, {}},
      {71, "rfq2", false, {}},
      {72, "rfq3", false, {}},
      {73, "rfq4", false, {}},
      {74, "rfa", false, {}},
      {75, "ra", false, {}},
      {76, "t", true, {}},
      {78, "td", false, {"TherapistMenu 3 [W1]"}, 3},
      {79, "tm", false, {"TherapistMenu 1 [W1]"}, 1},
      {80, "tr", false, {"TherapistMenu 0 [W1]"}, 0},
      {81, "u", true, {}},
      {82, "ud", false, {}},
      {83, "ur", false, {}},
      {84, "us", true, {}},
      {85, "usp", false, {}},
      {86, "usa", false, {}},
      {87, "x", true, {}},
      {88, "xr", false, {}},
  };
  ASSERT_EQ(std::size(cases), 87u);
  setenv("COMSPEC", "/bin/true", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key));
    Calls().clear();
    shell::MenuAction = -1;
    shell::MenuActionDetail = -1;
    shell::AccountViewRun = c.account_view_run ? !*c.account_view_run : true;
    shell::ClaimFormLayout = -1;
    shell::AlignmentDone = true;
    Keys(c.keys);
    Keys(c.then);
    if (c.key != 88) {
      size_t open = std::string(c.keys).size() - (c.opens ? 0 : 1);
      for (size_t i = 0; i < open; ++i) Key(pc::key::kEsc);
      LeaveFromBar();
    }
    Run();
    EXPECT_EQ(CallsAfterSignOn(), c.calls);
    EXPECT_EQ(shell::MenuAction, c.menu_action);
    EXPECT_EQ(shell::MenuActionDetail, c.detail);
    EXPECT_EQ(shell::AccountViewRun, c.account_view_run.value_or(true));
    EXPECT_EQ(shell::ClaimFormLayout, c.layout);
    EXPECT_EQ(shell::AlignmentDone, c.key != 43);
    EXPECT_EQ(machine_.PendingSteps(), 0u);
  }
  unsetenv("COMSPEC");
}

TEST_F(ShellScenario, ChampusNoticeShowsForFourSeconds) {
  Keys("rih");
  Key(pc::key::kEsc);
  Key(pc::key::kEsc);
  LeaveFromBar();
  Run();
  // The only wait besides the windows' 10 ms explosion stages.
  std::vector<Shot> waits;
  for (const Shot& s : machine_.DelayShots()) {
    if (s.delay_ms != 10) waits.push_back(s);
  }
  ASSERT_EQ(waits.size(), 1u);
  const Shot& shot = waits[0];
  EXPECT_EQ(shot.delay_ms, 4000);
  EXPECT_EQ(shot.Row(2), Glyphs("\xB3") +
                             Pad("CHAMPUS Printing Option NOT yet enabled...").substr(0, 78) +
                             Glyphs("\xB3"));
  EXPECT_EQ(shot.Row(3), Glyphs("\xB3") + std::string(78, ' ') + Glyphs("\xB3"));
}

// The layout question takes whole keys: only "1", "2" and Esc end it; an
// extended key whose scan code is "1", "2" or Esc (Alt-N, Alt-M, Alt-[ and
// Alt-]) is ignored like any other key.
TEST_F(ShellScenario, HcfaLayoutQuestion) {
  struct Case {
    std::vector<pc::KeyWord> keys;
    int layout;
  };
  const Case cases[] = {
      {{'1'}, 1},
      {{'2'}, 2},
      {{pc::key::kEsc}, 0},
      {{pc::key::kAltN, pc::key::kAltM, 0x1A00, 0x1B00, 'x', pc::key::kEnter, '2'}, 2},
      {{pc::key::kF1, '9', pc::key::kEsc}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    Calls().clear();
    shell::MenuAction = -1;
    shell::ClaimFormLayout = -1;
    Keys("rif");
    machine_.MarkShot();
    for (pc::KeyWord k : c.keys) Key(k);
    Key(pc::key::kEsc);
    Key(pc::key::kEsc);
    LeaveFromBar();
    Run();
    EXPECT_EQ(shell::ClaimFormLayout, c.layout);
    std::vector<std::string> calls;
    if (c.layout != 0) calls.push_back("PatientDatabase [W1]");
    EXPECT_EQ(CallsAfterSignOn(), calls);
    EXPECT_EQ(shell::MenuAction, c.layout ? 88 : -1);
  }
  EXPECT_EQ(CheckGolden("hcfa_question", machine_.Shots().at(0).Golden()), "");
}

// Drop to DOS runs the command processor with no arguments and the reminder
// ahead of the user's PROMPT; the menu screen comes back whole.
TEST_F(ShellScenario, DropToDosRunsTheCommandProcessor) {
  const std::filesystem::path stub = practice_ / "comspec.sh";
  std::ofstream(stub) << "#!/bin/sh\n"
                         "{ echo \"$#:$*\"; printf '%s|' \"$PROMPT\"; } >\"$0.record\"\n";
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  setenv("COMSPEC", stub.c_str(), 1);
  setenv("PROMPT", "$P$G", 1);
  // Esc on the bar repaints the whole bar first: the toolkit draws a newly
  // highlighted bar item over its neighbour's blank, a repaint draws the
  // items in order, and the two differ in one cell.
  Keys("u");
  Key(pc::key::kEsc);
  Key(pc::key::kEsc);
  Key(pc::key::kDown);
  Key(pc::key::kDown);
  machine_.MarkShot();
  Key(pc::key::kEnter);
  machine_.MarkShot();
  Key(pc::key::kEsc);
  LeaveFromBar();
  Run();
  unsetenv("COMSPEC");
  unsetenv("PROMPT");

  std::ifstream in(stub.string() + ".record");
  std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(record, "0:\nType EXIT to return to ZEB 4.0\r\n$P$G|");
  EXPECT_EQ(shell::DosPromptText, "Type EXIT to return to ZEB 4.0\r\n$P$G");
  ASSERT_EQ(machine_.ChildShots().size(), 1u);
  EXPECT_EQ(machine_.ChildShots()[0].Row(1), Pad("Dropping to DOS..."));
  EXPECT_EQ(machine_.ChildShots()[0].Attr(1, 1), 0x0F);
  EXPECT_EQ(machine_.ChildShots()[0].Row(2), Pad(""));
  ASSERT_EQ(machine_.Shots().size(), 2u);
  EXPECT_EQ(DiffScreens(machine_.Shots()[0].Golden(), machine_.Shots()[1].Golden()), "");
  EXPECT_TRUE(CallsAfterSignOn().empty());
}

// A command processor that cannot start is named on the screen that said
// "Dropping to DOS...", until a key brings the menu back.
TEST_F(ShellScenario, DropToDosNamesACommandProcessorThatCannotStart) {
  setenv("COMSPEC", "/surely/not/a/shell", 1);
  Keys("u");
  Key(pc::key::kEsc);
  Key(pc::key::kEsc);
  Key(pc::key::kDown);
  Key(pc::key::kDown);
  Key(pc::key::kEnter);
  machine_.MarkShot();
  Keys(" ");
  Key(pc::key::kEsc);
  LeaveFromBar();
  Run();
  unsetenv("COMSPEC");
  ASSERT_EQ(machine_.Shots().size(), 1u);
  const Shot& shot = machine_.Shots()[0];
  EXPECT_EQ(shot.Row(1), Pad("Dropping to DOS..."));
  EXPECT_EQ(shot.Row(2), Pad("Unable to start the command processor /surely/not/a/shell - DOS "
                             "Error = 2"));
  EXPECT_EQ(shot.Row(3), Pad("Press any key to return to ZEB 4.0"));
  EXPECT_EQ(machine_.PendingSteps(), 0u);
}

// The terminal program's start failures show their code for five seconds;
// a start shows nothing more.
TEST_F(ShellScenario, TerminalProgramStartFailure) {
  struct Case {
    int code;
    const char* message;  // nullptr for none
  };
  const Case cases[] = {
      {0, nullptr},
      {-5, "Error in Loading Telecommunications - DOS Error = -5"},
      {2, "Error in Loading Telecommunications - DOS Error = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    static int code;
    code = c.code;
    shell::Modules.RunSwapped = [](std::string_view, bool, std::string_view) { return code; };
    size_t waits_before = machine_.DelayShots().size();
    Keys("ce");
    Key(pc::key::kEsc);
    LeaveFromBar();
    Run();
    std::vector<Shot> waits;
    for (size_t i = waits_before; i < machine_.DelayShots().size(); ++i) {
      if (machine_.DelayShots()[i].delay_ms != 10) waits.push_back(machine_.DelayShots()[i]);
    }
    if (c.message == nullptr) {
      EXPECT_TRUE(waits.empty());
      continue;
    }
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].delay_ms, 5000);
    EXPECT_EQ(waits[0].Row(1), Pad("Loading Communications Program..."));
    EXPECT_EQ(waits[0].Row(2), Pad(c.message));
  }
}

using ProgramMainDeathTest = ShellScenario;

// The whole program: the modules come up in their order, the main routine
// starts with MenuAction 7 and MenuActionDetail 0, and "Return to Exit" ends
// it with exit code 0.
TEST_F(ProgramMainDeathTest, StartsInOrderAndReturnToExitEndsWithCodeZero) {
  shell::Modules.SignOnInit = [] { std::fprintf(stderr, "sign-on init;"); };
  shell::Modules.SwapUnitInit = [] { std::fprintf(stderr, "swap init;"); };
  shell::Modules.EnsureArchiveFile = [] {
    std::fprintf(stderr, "main routine with %d/%d;", shell::MenuAction, shell::MenuActionDetail);
  };
  Keys("xr");
  machine_.ScriptDone();
  EXPECT_EXIT(shell::ProgramMain(), ::testing::ExitedWithCode(0),
              "^sign-on init;swap init;main routine with 7/0;$");
}

}  // namespace
}  // namespace shell_test
