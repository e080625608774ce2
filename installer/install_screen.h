// The installer's form: the drive to install from, the drive to install to
// and the subdirectory, on an entry screen in the middle of the screen.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/entry_screen.h"

namespace installer {

// The form's variables (1, 1 and 8 characters at most).
extern std::string FromDrive;
extern std::string ToDrive;
extern std::string SubDirName;

extern std::unique_ptr<ui::EntryScreen> InstallScreen;

// Builds InstallScreen on the three variables; returns the toolkit's error
// code, 0 on success.
int BuildInstallScreen();

void InstallPreEditHook();
void InstallPostEditHook();
// The bell: 700 Hz for 100 ms, and no text.
void InstallErrorHook();
void InstallHelpHook();

}  // namespace installer
