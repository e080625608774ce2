/*
 * Builds the installer's entry form and holds the strings it edits. The form's three fields work
 * on FromDrive, ToDrive and SubDirName by address, so these have to outlive it. The installer
 * builds the form, then sets the defaults, runs it and reads the answers from the same strings.
 */
#include "installer/install_screen.h"

#include "platform/pc/sound.h"
#include "platform/ui/frame.h"

namespace installer {

std::string FromDrive;
std::string ToDrive;
std::string SubDirName;
std::unique_ptr<ui::EntryScreen> InstallScreen;

namespace {

// The entry screen's colour set: (colour, mono) for each of its 31 slots.
constexpr ui::ColourSet kInstallColours = {{
    {0x1E, 0x0F}, {0x1E, 0x0F}, {0x13, 0x07}, {0x3F, 0x70}, {0x08, 0x0F}, {0x4F, 0x70},
    {0x17, 0x07}, {0x17, 0x07}, {0x17, 0x07}, {0x1E, 0x07}, {0x31, 0x0F}, {0x17, 0x07},
    {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x0F}, {0x3F, 0x70}, {0x1E, 0x0F},
    {0x31, 0x0F}, {0x1E, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
    {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x3F, 0x70},
    {0x4F, 0x70},
}};

constexpr uint32_t kWindowOptions = ui::kWindowFramed | ui::kWindowClear | ui::kWindowShadow;
// Options of every field; the second and third fields also take kLaterFields.
// Bits 4000h and 40h are kept by the toolkit without effect.
constexpr uint32_t kAllFields = ui::kFieldRequired | ui::kFieldNumLock | 0x00004000;
constexpr uint32_t kLaterFields = ui::kFieldClearFirst | 0x00000040;

}  // namespace

// Returns the form's error code, where 0 means success; the installer gives up on any other value.
int BuildInstallScreen() {
  InstallScreen =
      std::make_unique<ui::EntryScreen>(ui::Area(18, 8, 61, 15), kInstallColours, kWindowOptions);
  ui::EntryScreen& s = *InstallScreen;
  s.SetFrameChars(ui::kDefaultFrame);
  s.AddHeader(" ZEB Version 4.0 Install Program ", ui::EntryScreen::Edge::kTop, {0x4E, 0x70});
  s.AddHeader(" Press ESC when COMPLETE ", ui::EntryScreen::Edge::kBottom, {0x4E, 0x71});
  s.SetWrap(true);
  s.SetPreEditHook(InstallPreEditHook);
  s.SetPostEditHook(InstallPostEditHook);
  s.SetErrorHook(InstallErrorHook);
  s.SetHelpHook(InstallHelpHook);
  s.FieldOptionsOn(kAllFields);
  s.FieldOptionsOff(kLaterFields);
  s.AddStringField("Install From Drive: ", 2, 5, "A", 2, 26, &FromDrive);
  // Options apply to the fields added after them, so the order of these calls matters.
  s.FieldOptionsOn(kLaterFields);
  s.AddStringField("Install  To  Drive: ", 4, 5, "A", 4, 26, &ToDrive);
  // This prompt is 19 characters long and the others 20, so the value starts at column 25 instead
  // of 26 to keep the same gap.
  s.AddStringField("Subdirectory Name: ", 6, 5, "AAAAAAAA", 6, 25, &SubDirName);
  return s.Error();
}

void InstallPreEditHook() {}

void InstallPostEditHook() {}

// Also called directly by the installer when it refuses a subdirectory name.
void InstallErrorHook() {
  pc::Tone(700, 100);
}

void InstallHelpHook() {}

}  // namespace installer
