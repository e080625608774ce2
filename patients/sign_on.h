// The provider sign-on: the screens that ask for the provider number (the
// first user's and every later start's), the welcome once the number is found
// on file, and two start-up chores: ARCHIVE.DAT made to exist, today's date
// taken.
//
// The number selects the working provider; it is no password and guards
// nothing. Access to the practice's data is the operating-system account's.
#pragma once

#include <string>

namespace patients {

// Today as "mm/dd/yy", twice: the accounting screen reuses the second.
extern std::string TodayText;
extern std::string PostingDateText;

// The unit's start: no provider signed on, MenuAction 7, MenuActionDetail 0.
void SignOnUnitInit();
// Creates ARCHIVE.DAT empty when it does not exist (a create or close that
// fails ends the program with the run-time error of its DOS error).
void EnsureArchiveFile();
// TodayText, PostingDateText, TodayDayNumber and EntryDayNumber from the
// clock.
void SetTodayStrings();

// Ask for the provider number until a digit 1 to 8 is typed, which becomes
// CurrentProvNum (with a blank after it).
void ProviderSignOn();
void FirstUserSignOn();
// "Welcome" with the ActiveProvider's name and title; returns after a key.
void WelcomeUser();

}  // namespace patients
